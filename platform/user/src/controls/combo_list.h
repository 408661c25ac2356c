#pragma once
// What a combo box asks of its dropped list (a "ComboLBox"): private messages
// between the two classes, never sent by anyone else.
#include "common.h"

namespace user::detail {

// The item under a point of the list's client area; -1 over a scroll bar or past the items.
constexpr UINT kListItemAt = WM_USER + 0x7F0;
// The item the pointer rests on is shown highlighted (-1: the selection is).
constexpr UINT kListSetHot = WM_USER + 0x7F1;
// A mouse message (wParam) at a point of the list (lParam) that the list's scroll
// bar may take; answers TRUE when it did.
constexpr UINT kListBarMouse = WM_USER + 0x7F2;
// The highlighted item: the one the pointer rests on, else the selection.
constexpr UINT kListGetHot = WM_USER + 0x7F3;

}  // namespace user::detail
