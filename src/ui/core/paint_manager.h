#pragma once
// PaintManager: runs the control tree of one window: layout, painting,
// mouse and keyboard input, focus, control timers and notifications.
// UI thread of its window only.
//
// Typical use in a window's UIMSG_CREATE:
//   pm_.Init(this);
//   DialogBuilder builder;
//   pm_.AttachDialog(builder.Create("box.xml", nullptr, &pm_));
//   pm_.AddNotifier(this);
// and in HandleMessage: `if (pm_.MessageHandler(msg, w, l, res)) return res;`
//
// "windowinit" is sent (sender: the root) the first time the window is shown
// after a tree was attached.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/core/backend.h"
#include "ui/core/messages.h"
#include "ui/core/notify.h"
#include "ui/core/types.h"

namespace ui {

class Control;
class Container;
class WebBrowser;
class WindowWnd;
enum class EventType;

class PaintManager {
 public:
  PaintManager();
  ~PaintManager();
  PaintManager(const PaintManager&) = delete;
  PaintManager& operator=(const PaintManager&) = delete;

  void Init(WindowWnd* wnd);
  WindowWnd* GetWindow() const { return wnd_; }
  // Takes ownership of the tree (the previous one is destroyed). A null
  // root (a layout that could not be built) gives an empty window.
  bool AttachDialog(Control* root);
  Control* GetRoot() const { return root_; }

  // Notifications.
  void AddNotifier(INotifyUI* n);
  void RemoveNotifier(INotifyUI* n);
  // Synchronous unless `async`: a posted notification is delivered from the
  // window's message loop, after the current message has been handled; it is
  // dropped if its sender is destroyed first.
  void SendNotify(Control* sender, std::string_view type, MsgParamW w = 0, MsgParamL l = 0,
                  bool async = false);
  void SendNotify(NotifyMsg& msg, bool async = false);

  // Lookup. FindControl by name returns the first control of that name in
  // tree order; by point, the deepest visible mouse-enabled control there.
  Control* FindControl(std::string_view name);
  // The named control when it is a T (FindControlAs<ButtonUI>("btn_connect")),
  // else nullptr.
  template <typename T>
  T* FindControlAs(std::string_view name) {
    return dynamic_cast<T*>(FindControl(name));
  }
  Control* FindControl(Point clientPoint);
  Control* FindSubControlByName(Control* parent, std::string_view name);
  Control* FindSubControlByPoint(Control* parent, Point clientPoint);

  // Control timers: the control receives "timer" notifications (wParam: id).
  bool SetTimer(Control* control, unsigned id, unsigned ms);
  bool KillTimer(Control* control, unsigned id);
  void KillTimer(Control* control);
  // The window timer behind a control timer (0 when not set); for back ends and tests.
  uintptr_t GetWindowTimerId(const Control* control, unsigned id) const;

  // Focus and keyboard. Tab and Shift+Tab first send "tab" (sender: the
  // focused control); if the handler did not move the focus, it moves to the
  // next or previous focusable control in tree order.
  Control* GetFocus() const { return focus_; }
  void SetFocus(Control* control);
  bool SetNextTabControl(bool forward = true);

  // Window facts from the layout's <Window> element.
  Rect GetSizeBox() const { return size_box_; }
  void SetSizeBox(const Rect& r) { size_box_ = r; }
  Rect GetCaptionRect() const { return caption_; }
  void SetCaptionRect(const Rect& r) { caption_ = r; }
  Size GetRoundCorner() const { return round_corner_; }
  void SetRoundCorner(int cx, int cy) { round_corner_ = {cx, cy}; }
  Size GetMinInfo() const { return min_info_; }
  void SetMinInfo(int cx, int cy) { min_info_ = {cx, cy}; }
  Size GetMaxInfo() const { return max_info_; }
  void SetMaxInfo(int cx, int cy) { max_info_ = {cx, cy}; }
  Size GetInitSize() const { return init_size_; }
  // Also resizes the window when one is attached.
  void SetInitSize(int cx, int cy);

  // Fonts ("font" attribute = index) and per-class default attributes.
  void AddFont(int id, const FontSpec& font);
  const FontSpec& GetFont(int id) const;
  void AddDefaultAttributeList(std::string_view controlClass, std::string_view list);
  const std::string* GetDefaultAttributeList(std::string_view controlClass) const;

  // The window's message handler: true when the message was handled, with
  // the answer in `result`.
  bool MessageHandler(uint32_t msg, MsgParamW w, MsgParamL l, MsgResult& result);

  // Lays the tree out now if anything changed since the last pass.
  void UpdateLayout();
  // The tree's layout changed: lay out again and repaint the whole window.
  void NeedUpdate();
  // Asks the window for a repaint of `r` (client coordinates).
  void Invalidate(const Rect& r);
  // Draws the whole tree onto `canvas` (what UIMSG_PAINT does).
  void Paint(Canvas& canvas);

  // Bookkeeping called by controls.
  void OnControlAdded(Control* control);
  void OnControlRemoved(Control* control);  // forgets every reference into the subtree
  void OnNameChanged() { names_dirty_ = true; }
  void DelayedDelete(Control* control);
  // Web browsers of this window, so their native views follow page changes.
  void OnBrowserAttached(WebBrowser* browser);
  void OnBrowserDetached(WebBrowser* browser);
  // Options of one group in this window.
  std::vector<Control*> GetOptionGroup(std::string_view group);

 private:
  friend class WindowWnd;  // clears wnd_ when the window goes first
  struct TimerEntry {
    Control* control;
    unsigned id;
    uintptr_t windowTimer;
  };

  void RebuildNames();
  void Deliver(NotifyMsg& msg);
  void DrainAsync();
  void FlushDeletes();
  bool RouteMouse(EventType type, Point p, uint32_t key, int wheel);
  bool Bubble(Control* start, struct UIEvent& event);
  void SetHot(Control* c, Point p);
  // The pointer shape and tool tip of the control under the pointer.
  void ShowPointerHints(Control* c);
  bool HandleKey(uint32_t vk);
  void CollectFocusable(Control* c, std::vector<Control*>& out);
  void SendWindowInit();

  WindowWnd* wnd_ = nullptr;
  Control* root_ = nullptr;
  Control* focus_ = nullptr;
  Control* hot_ = nullptr;
  Control* captured_ = nullptr;
  std::vector<INotifyUI*> notifiers_;
  std::deque<NotifyMsg> async_;
  std::vector<Control*> deletes_;
  std::vector<TimerEntry> timers_;
  std::vector<WebBrowser*> browsers_;
  std::unordered_map<std::string, Control*> names_;
  std::map<int, FontSpec> fonts_;
  std::map<std::string, std::string, std::less<>> defaults_;
  FontSpec default_font_;
  Rect size_box_;
  Rect caption_;
  Size round_corner_;
  Size min_info_;
  Size max_info_;
  Size init_size_;
  uintptr_t next_timer_ = 0x40000000;
  int depth_ = 0;
  bool names_dirty_ = true;
  bool need_layout_ = true;
  bool init_sent_ = false;
  bool async_posted_ = false;
  bool text_input_ = false;  // the host's input method is on for the focus
};

}  // namespace ui
