#pragma once
// The small COM objects of this library: each implements one interface and
// keeps its own reference count, starting at one (the creator's).
#include "com/object.h"

namespace user::detail {

template <class Interface, GUID kInterfaceId>
using ComObject = com::Object<Interface, kInterfaceId>;

}  // namespace user::detail
