#pragma once
// Window messages, hit-test answers, key codes, styles and show commands of
// the UI library. The numbers equal the Win32 ones so the Win32 back end can
// pass messages through unchanged; the names carry a UI prefix because the
// Win32 headers define the plain names as macros. Constants only; any thread.
#include <cstdint>

#include "ui/core/types.h"

namespace ui {

using MsgParamW = uintptr_t;
using MsgParamL = intptr_t;
using MsgResult = intptr_t;

enum : uint32_t {
  UIMSG_CREATE = 0x0001,
  UIMSG_DESTROY = 0x0002,
  UIMSG_MOVE = 0x0003,
  UIMSG_SIZE = 0x0005,         // wParam: UISIZE_*; lParam: MakePointParam(width, height)
  UIMSG_ACTIVATE = 0x0006,     // wParam: 0 inactive, 1 active
  UIMSG_SETFOCUS = 0x0007,     // wParam: WindowWnd* losing the focus or 0
  UIMSG_KILLFOCUS = 0x0008,    // wParam: WindowWnd* getting the focus or 0
  UIMSG_PAINT = 0x000F,
  UIMSG_CLOSE = 0x0010,        // wParam: result handed to ShowModal
  UIMSG_QUIT = 0x0012,
  UIMSG_SHOWWINDOW = 0x0018,   // wParam: 1 shown, 0 hidden
  UIMSG_SETCURSOR = 0x0020,
  UIMSG_NCDESTROY = 0x0082,
  UIMSG_NCCALCSIZE = 0x0083,
  UIMSG_NCHITTEST = 0x0084,    // lParam: MakePointParam(screen point); answer UIHT_*
  UIMSG_NCPAINT = 0x0085,
  UIMSG_NCACTIVATE = 0x0086,   // wParam: 1 becoming active, 0 deactivated
  UIMSG_KEYDOWN = 0x0100,      // wParam: UIVK_* code
  UIMSG_KEYUP = 0x0101,
  UIMSG_COMMAND = 0x0111,      // wParam: menu item id
  UIMSG_SYSCOMMAND = 0x0112,   // wParam: UISC_*
  UIMSG_TIMER = 0x0113,        // wParam: timer id
  UIMSG_MOUSEMOVE = 0x0200,    // lParam: MakePointParam(client point)
  UIMSG_LBUTTONDOWN = 0x0201,
  UIMSG_LBUTTONUP = 0x0202,
  UIMSG_LBUTTONDBLCLK = 0x0203,
  UIMSG_RBUTTONDOWN = 0x0204,
  UIMSG_RBUTTONUP = 0x0205,
  UIMSG_MOUSEWHEEL = 0x020A,   // wParam high word: signed delta; lParam: screen point
  UIMSG_IME_STARTCOMPOSITION = 0x010D,
  UIMSG_IME_ENDCOMPOSITION = 0x010E,
  UIMSG_IME_COMPOSITION = 0x010F,  // lParam: const std::string* (pre-edit text)
  UIMSG_MOUSELEAVE = 0x02A3,
  UIMSG_USER = 0x0400,
  UIMSG_APP = 0x8000,
  // Library-private messages (in the application range, well above what the
  // program's own windows use).
  UIMSG_TEXTINPUT = 0xBF00,    // lParam: const std::string* (UTF-8, typed or IME result)
  UIMSG_ASYNCNOTIFY = 0xBF01,  // drains a paint manager's posted notifications
};

// UIMSG_SIZE wParam.
enum : uint32_t { UISIZE_RESTORED = 0, UISIZE_MINIMIZED = 1, UISIZE_MAXIMIZED = 2 };

// UIMSG_SYSCOMMAND wParam.
enum : uint32_t { UISC_SIZE = 0xF000, UISC_MOVE = 0xF010, UISC_MINIMIZE = 0xF020,
                  UISC_MAXIMIZE = 0xF030, UISC_CLOSE = 0xF060, UISC_RESTORE = 0xF120 };

// Hit-test answers.
enum : int {
  UIHT_NOWHERE = 0,
  UIHT_CLIENT = 1,
  UIHT_CAPTION = 2,
  UIHT_LEFT = 10,
  UIHT_RIGHT = 11,
  UIHT_TOP = 12,
  UIHT_TOPLEFT = 13,
  UIHT_TOPRIGHT = 14,
  UIHT_BOTTOM = 15,
  UIHT_BOTTOMLEFT = 16,
  UIHT_BOTTOMRIGHT = 17,
};

// Key codes.
enum : uint32_t {
  UIVK_BACK = 0x08,
  UIVK_TAB = 0x09,
  UIVK_RETURN = 0x0D,
  UIVK_SHIFT = 0x10,
  UIVK_CONTROL = 0x11,
  UIVK_ESCAPE = 0x1B,
  UIVK_SPACE = 0x20,
  UIVK_PRIOR = 0x21,
  UIVK_NEXT = 0x22,
  UIVK_END = 0x23,
  UIVK_HOME = 0x24,
  UIVK_LEFT = 0x25,
  UIVK_UP = 0x26,
  UIVK_RIGHT = 0x27,
  UIVK_DOWN = 0x28,
  UIVK_DELETE = 0x2E,
};

// Window styles (GWL_STYLE / GWL_EXSTYLE bits) and class styles.
enum : uint32_t {
  UIWS_OVERLAPPED = 0x00000000,
  UIWS_MAXIMIZEBOX = 0x00010000,
  UIWS_MINIMIZEBOX = 0x00020000,
  UIWS_THICKFRAME = 0x00040000,
  UIWS_SYSMENU = 0x00080000,
  UIWS_CAPTION = 0x00C00000,
  UIWS_CLIPCHILDREN = 0x02000000,
  UIWS_CLIPSIBLINGS = 0x04000000,
  UIWS_VISIBLE = 0x10000000,
  UIWS_POPUP = 0x80000000,
  UIWS_OVERLAPPEDWINDOW = 0x00CF0000,
  UIWS_EX_TOPMOST = 0x00000008,
  UIWS_EX_TOOLWINDOW = 0x00000080,
  UIWS_EX_LAYERED = 0x00080000,
  UICS_DBLCLKS = 0x0008,
};

// Show commands.
enum : int {
  UISW_HIDE = 0,
  UISW_SHOWNORMAL = 1,
  UISW_SHOWMINIMIZED = 2,
  UISW_SHOWMAXIMIZED = 3,
  UISW_SHOWNOACTIVATE = 4,
  UISW_SHOW = 5,
  UISW_MINIMIZE = 6,
  UISW_RESTORE = 9,
};

// "Use the default" for a window coordinate at creation.
inline constexpr int UI_USEDEFAULT = static_cast<int>(0x80000000);

// Point packed into an lParam as two signed 16-bit halves (x low, y high).
inline MsgParamL MakePointParam(int x, int y) {
  return static_cast<MsgParamL>((static_cast<uint32_t>(static_cast<uint16_t>(x))) |
                                (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}
inline MsgParamL MakePointParam(Point p) { return MakePointParam(p.x, p.y); }
inline Point PointFromParam(MsgParamL l) {
  return {static_cast<int16_t>(static_cast<uint16_t>(l & 0xFFFF)),
          static_cast<int16_t>(static_cast<uint16_t>((l >> 16) & 0xFFFF))};
}
// Wheel delta of UIMSG_MOUSEWHEEL (one notch is 120).
inline int WheelDeltaFromParam(MsgParamW w) {
  return static_cast<int16_t>(static_cast<uint16_t>((w >> 16) & 0xFFFF));
}
inline MsgParamW MakeWheelParam(int delta) {
  return static_cast<MsgParamW>(static_cast<uint16_t>(delta)) << 16;
}

}  // namespace ui
