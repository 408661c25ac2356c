#pragma once
// What the library's files share among themselves.
namespace com::detail {
// True while some thread of the process has COM initialised.
bool ComInitializedInProcess();
}  // namespace com::detail
