#pragma once
// The X connection under Qt, for what Qt leaves unsaid to the X server.
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace user::detail {

// The application's X connection; null on other platforms (offscreen, Wayland).
xcb_connection_t* XcbConnection();

// A reply of the X server, freed with free().
template <class T>
using XcbReply = std::unique_ptr<T, decltype(&free)>;

}  // namespace user::detail
