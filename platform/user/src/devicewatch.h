#pragma once
// The watcher of optical drives' media, started with the window system.
namespace user::detail {
void StartDeviceWatch();  // on the GUI thread
}  // namespace user::detail
