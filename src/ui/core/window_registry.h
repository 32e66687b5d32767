#pragma once
// Live windows of the process, so a message for a window that is already
// gone is dropped instead of reaching freed memory. Internal to the UI
// library; any thread (one mutex).
#include <thread>
#include <vector>

namespace ui {

class WindowWnd;

void RegisterWindow(WindowWnd* wnd, std::thread::id thread);
void UnregisterWindow(WindowWnd* wnd);
// The thread of a live window; false when the window is gone.
bool LookupWindow(const WindowWnd* wnd, std::thread::id& thread);
// Live windows in creation order.
std::vector<WindowWnd*> LiveWindows();

}  // namespace ui
