// The tray on Win32: Shell_NotifyIconW through a hidden message window of
// the tray's own, which forwards clicks to the library window, shows the
// menu on a right click (TrackPopupMenu) and adds the icon again when
// Explorer restarts (TaskbarCreated). UI thread of the window.
#include "ui/backend/win32/win32_backend_win.h"

#include <shellapi.h>

#include <cwchar>

#include "ui/core/window_wnd.h"

namespace ui {
namespace {

// Message the shell sends to the tray's hidden window for mouse activity over the icon; Proc
// matches it and reads the mouse message from the low word of the lparam.
constexpr UINT kCallback = WM_APP + 1;
constexpr wchar_t kClass[] = L"VolanTrayWnd";

// Owns one notification icon, its hidden window and its icon handle; the window's GWLP_USERDATA
// points back at the object so the static Proc can reach it.
class Win32Tray : public TrayIcon {
 public:
  Win32Tray(Win32Backend& backend, WindowWnd& wnd, uint32_t callbackMsg)
      : backend_(backend), wnd_(wnd), callback_(callbackMsg) {
    // Registered once per process; a class that is already registered counts as success. When
    // registration fails, hwnd_ stays null, so Add and every Modify do nothing and the tray stays
    // inert.
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = &Win32Tray::Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = kClass;
      return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
    if (!registered) return;
    // A top-level hidden window (not message-only): TaskbarCreated is
    // broadcast to top-level windows only.
    hwnd_ = CreateWindowExW(0, kClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
    // data_ is kept whole for the icon's lifetime: Add resends its icon and tip after an Explorer
    // restart, and each Modify reuses it with only the changed flags.
    data_.cbSize = sizeof(data_);
    data_.hWnd = hwnd_;
    data_.uID = 127;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data_.uCallbackMessage = kCallback;
    data_.hIcon = Load(16);
    Add();
  }
  ~Win32Tray() override {
    if (added_) Shell_NotifyIconW(NIM_DELETE, &data_);
    if (hwnd_) {
      // Cleared before DestroyWindow so that Proc sees a null self for the messages sent during
      // destruction and never touches the object being destroyed.
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      DestroyWindow(hwnd_);
    }
    if (data_.hIcon) DestroyIcon(data_.hIcon);
  }
  void SetIcon(int resourceId) override {
    HICON icon = Load(resourceId);
    if (!icon) return;
    // Only a successfully loaded icon replaces the old one, which data_ owns and which is freed
    // here; a bad id leaves the tray unchanged.
    if (data_.hIcon) DestroyIcon(data_.hIcon);
    data_.hIcon = icon;
    Modify(NIF_ICON);
  }
  void SetToolTip(const std::string& text) override {
    Copy(data_.szTip, sizeof(data_.szTip) / sizeof(wchar_t), text);
    Modify(NIF_TIP);
  }
  void ShowBalloon(const std::string& title, const std::string& text) override {
    Copy(data_.szInfoTitle, sizeof(data_.szInfoTitle) / sizeof(wchar_t), title);
    Copy(data_.szInfo, sizeof(data_.szInfo) / sizeof(wchar_t), text);
    data_.dwInfoFlags = NIIF_INFO;
    // NIF_INFO alone shows the balloon; the icon and tip are not resent.
    Modify(NIF_INFO);
  }
  void HideBalloon() override {
    // Empty texts sent with NIF_INFO remove the balloon that is showing.
    data_.szInfo[0] = L'\0';
    data_.szInfoTitle[0] = L'\0';
    Modify(NIF_INFO);
  }
  void SetMenu(const MenuItems& items) override { items_ = items; }

  bool Added() const { return added_; }
  HWND Hwnd() const { return hwnd_; }

 private:
  static void Copy(wchar_t* dst, size_t cap, const std::string& s) {
    const std::wstring w = Widen(s);
    // Truncates to leave room for the terminator: a 200-character text copied into a 128-slot
    // field keeps 127 characters plus the NUL.
    const size_t n = std::min(w.size(), cap - 1);
    wmemcpy(dst, w.data(), n);
    dst[n] = L'\0';
  }
  static HICON Load(int id) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                         GetSystemMetrics(SM_CXSMICON),
                                         GetSystemMetrics(SM_CYSMICON), 0));
  }
  void Add() {
    if (!hwnd_) return;
    // Modify leaves uFlags holding only its last flags, so the full add set is put in for NIM_ADD
    // and the caller's value is restored afterwards.
    const UINT flags = data_.uFlags;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    added_ = Shell_NotifyIconW(NIM_ADD, &data_) != FALSE;
    data_.uFlags = flags;
  }
  void Modify(UINT flags) {
    // An icon the shell refused to add earlier is retried before each change.
    if (!added_) Add();
    if (!added_) return;
    data_.uFlags = flags;
    Shell_NotifyIconW(NIM_MODIFY, &data_);
  }
  void ShowMenu() {
    if (items_.empty()) return;
    HMENU menu = CreatePopupMenu();
    for (const auto& [id, label] : items_)
      AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(id), Widen(label).c_str());
    POINT p{};
    GetCursorPos(&p);
    // Foreground first, or the menu stays open after a click elsewhere.
    SetForegroundWindow(hwnd_);
    // TPM_RETURNCMD makes TrackPopupMenu return the chosen id instead of sending WM_COMMAND, and 0
    // when the menu is dismissed, so only positive item ids are ever reported.
    const int chosen = static_cast<int>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, p.x, p.y, 0, hwnd_, nullptr));
    // This harmless posted message forces the task switch the shell needs, so the menu does not
    // close at once the next time it is shown.
    PostMessageW(hwnd_, WM_NULL, 0, 0);
    DestroyMenu(menu);
    // Posted: the choice is handled after the menu is gone.
    if (chosen > 0)
      backend_.Post(wnd_, callback_, static_cast<MsgParamW>(chosen), UIMSG_COMMAND);
  }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NCCREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(l);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Tray*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Every mouse message over the icon is posted to the library window with wparam 0 and the
    // mouse message as lparam; menu choices carry the chosen id with UIMSG_COMMAND instead, which
    // keeps the two kinds apart.
    if (self && msg == kCallback) {
      const UINT mouse = static_cast<UINT>(LOWORD(l));
      self->backend_.Post(self->wnd_, self->callback_, 0, static_cast<MsgParamL>(mouse));
      if (mouse == WM_RBUTTONUP) self->ShowMenu();
      return 0;
    }
    if (self && msg == self->taskbar_created_) {
      // Explorer restarted: the icon is gone from the new tray.
      self->added_ = false;
      self->Add();
      return 0;
    }
    return DefWindowProcW(hwnd, msg, w, l);
  }

  Win32Backend& backend_;
  WindowWnd& wnd_;
  uint32_t callback_;
  // Id from RegisterWindowMessageW; the system gives the same id for the same name in every
  // process, which lets the shell's broadcast match it.
  UINT taskbar_created_ = 0;
  HWND hwnd_ = nullptr;
  NOTIFYICONDATAW data_{};
  bool added_ = false;
  MenuItems items_;
};

}  // namespace

// Creates the tray for one library window; callbackMsg is the message id posted to that window for
// clicks and menu choices.
std::unique_ptr<TrayIcon> MakeWin32Tray(Win32Backend& backend, WindowWnd& wnd, uint32_t callbackMsg) {
  return std::make_unique<Win32Tray>(backend, wnd, callbackMsg);
}

}  // namespace ui
