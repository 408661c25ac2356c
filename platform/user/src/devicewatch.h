#pragma once
// The watcher of optical drives' media, started with the window system.
namespace user_impl {
void StartDeviceWatch();  // on the GUI thread
}  // namespace user_impl
