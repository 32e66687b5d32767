/*
 * Implements HeadlessDriver, the test API over the headless back end. On first use it installs a
 * HeadlessBackend if none is current. It simulates input by dispatching library messages straight
 * to windows, fires timers, pumps queued work, and reads back what the hosts, views and trays
 * recorded. Before each dispatch, the input helpers check again that the window is still
 * registered, because a handler may destroy it. Paint runs a paint pass into a RecordingCanvas,
 * which turns each drawing call into a clipped PaintOp.
 */
#include <algorithm>

#include "ui/core/backend.h"
#include "ui/core/container.h"
#include "ui/core/control.h"
#include "ui/backend/headless/headless.h"
#include "ui/backend/headless/headless_backend.h"
#include "ui/core/paint_manager.h"
#include "ui/controls/web_browser.h"
#include "ui/core/window_registry.h"
#include "ui/core/window_wnd.h"

namespace ui {
namespace {

// When CurrentHeadless returns nullptr, installs a new HeadlessBackend through SetBackend and
// looks it up again, so every driver call works on the one current instance.
HeadlessBackend& Headless() {
  HeadlessBackend* b = CurrentHeadless();
  if (!b) {
    SetBackend(std::make_unique<HeadlessBackend>());
    b = CurrentHeadless();
  }
  return *b;
}

// A window counts as alive while the window registry still finds it; the thread id it fills in is
// not used. A null pointer is never alive.
bool Alive(const WindowWnd* wnd) {
  std::thread::id t;
  return wnd && LookupWindow(wnd, t);
}

// True when a and b are the same, or one is an ancestor of the other through GetParent. For
// example, a hit on a label inside a button counts as a hit on the button.
bool Related(const Control* a, const Control* b) {
  for (const Control* c = a; c; c = c->GetParent()) {
    if (c == b) return true;
  }
  for (const Control* c = b; c; c = c->GetParent()) {
    if (c == a) return true;
  }
  return false;
}

// Records what a paint pass draws.
class RecordingCanvas : public Canvas {
 public:
  explicit RecordingCanvas(const PaintManager& pm) : pm_(pm) {}
  void FillRect(const Rect& r, Color c) override { Add({PaintOp::Fill, Clip(r), c, {}, 0, -1}); }
  void DrawRectOutline(const Rect& r, int, Color c) override {
    Add({PaintOp::Outline, Clip(r), c, {}, 0, -1});
  }
  void DrawBitmap(const BitmapDraw& d) override {
    PaintOp op{PaintOp::Image, Clip(d.dest), 0, d.file ? *d.file : std::string(), 0, -1};
    op.source = d.source;
    op.alpha = d.alpha;
    Add(std::move(op));
  }
  // Example: "hello" at size 16 measures 40 by 16. Multibyte UTF-8 characters count once per byte.
  Size MeasureText(const std::string& utf8, const FontSpec& font) override {
    // A fixed-pitch guess: half the font size per byte, the size tall.
    return {static_cast<int>(utf8.size()) * font.size / 2, font.size};
  }
  void DrawString(const Rect& r, const std::string& utf8, const FontSpec& font, Color c,
                  uint32_t align) override {
    int id = -1;
    // Finds which of the paint manager's first 64 fonts this is, comparing addresses rather than
    // values, so a copied FontSpec gets id -1.
    for (int i = 0; i < 64; ++i) {
      if (&pm_.GetFont(i) == &font) {
        id = i;
        break;
      }
    }
    Add({PaintOp::String, Clip(r), c, utf8, align, id});
  }
  void PushClip(const Rect& r) override {
    // Each pushed clip is intersected with the current one, so nested clips can only shrink.
    // PopClip on an empty stack is ignored.
    clips_.push_back(clips_.empty() ? r : clips_.back().Intersect(r));
  }
  void PopClip() override {
    if (!clips_.empty()) clips_.pop_back();
  }
  std::vector<PaintOp> ops;

 private:
  // Stored rectangles are cut to the innermost clip. One clipped away entirely becomes empty, and
  // Add then drops the op.
  Rect Clip(const Rect& r) const { return clips_.empty() ? r : clips_.back().Intersect(r); }
  void Add(PaintOp op) {
    if (!op.rect.IsEmpty()) ops.push_back(std::move(op));
  }
  const PaintManager& pm_;
  std::vector<Rect> clips_;
};

}  // namespace

// Each new driver resets the shared back end state, so one test's windows, keys and timers do not
// leak into the next.
HeadlessDriver::HeadlessDriver() { Headless().Reset(); }

void HeadlessDriver::SetWorkAreas(std::vector<Rect> areas) {
  Headless().SetWorkAreas(std::move(areas));
}

std::vector<WindowWnd*> HeadlessDriver::Windows() const { return LiveWindows(); }

// Returns the first live window, in LiveWindows order, whose host has that class name, or nullptr
// if none matches.
WindowWnd* HeadlessDriver::FindWindowByClass(std::string_view className) const {
  for (WindowWnd* w : LiveWindows()) {
    HeadlessHost* h = Headless().HostOf(*w);
    if (h && h->ClassName() == className) return w;
  }
  return nullptr;
}

WindowWnd* HeadlessDriver::FocusWindow() const { return Headless().FocusedWindow(); }

// Layout is updated before the lookup, so that positions used by the click reflect pending
// changes.
bool HeadlessDriver::Click(WindowWnd& wnd, std::string_view controlName) {
  PaintManager* pm = wnd.GetPaintManager();
  if (!pm) return false;
  pm->UpdateLayout();
  Control* c = pm->FindControl(controlName);
  return c && ClickControl(*c);
}

// Clicks the control's centre only if hit-testing there lands on the control or on a related one.
// A control that is hidden, has zero size, or is covered by an unrelated control returns false.
bool HeadlessDriver::ClickControl(Control& control) {
  PaintManager* pm = control.GetManager();
  if (!pm || !pm->GetWindow()) return false;
  WindowWnd& wnd = *pm->GetWindow();
  pm->UpdateLayout();
  if (!control.IsVisibleInTree() || control.GetPos().IsEmpty()) return false;
  const Point p = control.GetPos().Center();
  Control* hit = pm->FindControl(p);
  if (!hit || !Related(hit, &control)) return false;
  return ClickAt(wnd, p);
}

// Moves the cursor, activates the window, then sends move, button down (wParam 1) and button up.
// It returns true once started, even if a handler destroys the window part-way.
bool HeadlessDriver::ClickAt(WindowWnd& wnd, Point client) {
  if (!Alive(&wnd) || !wnd.IsVisible() || !wnd.IsEnabled()) return false;
  Headless().SetCursor(wnd.ClientToScreen(client));
  Activate(wnd);
  const MsgParamL at = MakePointParam(client);
  if (Alive(&wnd)) wnd.Dispatch(UIMSG_MOUSEMOVE, 0, at);
  if (Alive(&wnd)) wnd.Dispatch(UIMSG_LBUTTONDOWN, 1, at);
  if (Alive(&wnd)) wnd.Dispatch(UIMSG_LBUTTONUP, 0, at);
  return true;
}

void HeadlessDriver::MouseMove(WindowWnd& wnd, Point client) {
  if (!Alive(&wnd)) return;
  Headless().SetCursor(wnd.ClientToScreen(client));
  wnd.Dispatch(UIMSG_MOUSEMOVE, 0, MakePointParam(client));
}

// Unlike MouseMove, the wheel and hit-test messages carry screen coordinates.
void HeadlessDriver::Wheel(WindowWnd& wnd, Point client, int delta) {
  if (!Alive(&wnd)) return;
  wnd.Dispatch(UIMSG_MOUSEWHEEL, MakeWheelParam(delta), MakePointParam(wnd.ClientToScreen(client)));
}

int HeadlessDriver::HitTest(WindowWnd& wnd, Point client) {
  if (!Alive(&wnd)) return UIHT_NOWHERE;
  return static_cast<int>(
      wnd.Dispatch(UIMSG_NCHITTEST, 0, MakePointParam(wnd.ClientToScreen(client))));
}

// The modifiers stay held across both key messages, so IsKeyDown sees them, while the key itself
// is released before KEYUP. The modifiers are released even if the window died during KEYDOWN.
void HeadlessDriver::PressKey(WindowWnd& wnd, uint32_t vk, bool shift, bool ctrl) {
  if (!Alive(&wnd)) return;
  HeadlessBackend& b = Headless();
  if (shift) b.SetKey(UIVK_SHIFT, true);
  if (ctrl) b.SetKey(UIVK_CONTROL, true);
  b.SetKey(vk, true);
  wnd.Dispatch(UIMSG_KEYDOWN, vk, 0);
  b.SetKey(vk, false);
  if (Alive(&wnd)) wnd.Dispatch(UIMSG_KEYUP, vk, 0);
  if (shift) b.SetKey(UIVK_SHIFT, false);
  if (ctrl) b.SetKey(UIVK_CONTROL, false);
}

// Goes straight to the paint manager's MessageHandler, bypassing Dispatch. lParam points at a
// local copy of the text, which is valid only during the call.
bool HeadlessDriver::Compose(WindowWnd& wnd, std::string_view preedit) {
  if (!Alive(&wnd)) return false;
  const std::string text(preedit);
  MsgResult handled = 0;
  return wnd.GetPaintManager() &&
         wnd.GetPaintManager()->MessageHandler(UIMSG_IME_COMPOSITION, 0,
                                               reinterpret_cast<MsgParamL>(&text), handled);
}

void HeadlessDriver::TypeText(WindowWnd& wnd, std::string_view utf8) {
  if (!Alive(&wnd)) return;
  const std::string text(utf8);
  wnd.Dispatch(UIMSG_TEXTINPUT, 0, reinterpret_cast<MsgParamL>(&text));
}

// Ignored for hidden or dead windows, so focus never moves to them.
void HeadlessDriver::Activate(WindowWnd& wnd) {
  if (Alive(&wnd) && wnd.IsVisible()) Headless().FocusWindow(&wnd);
}

bool HeadlessDriver::TextInputActive(WindowWnd& wnd) const {
  HeadlessHost* h = Headless().HostOf(wnd);
  return h && h->TextInputActive();
}

bool HeadlessDriver::HasTimer(WindowWnd& wnd, uintptr_t id) const {
  return Headless().HasTimer(&wnd, id);
}

// Fires only a timer the back end has registered, and does not move the virtual clock.
bool HeadlessDriver::FireTimer(WindowWnd& wnd, uintptr_t id) {
  if (!Alive(&wnd) || !HasTimer(wnd, id)) return false;
  wnd.Dispatch(UIMSG_TIMER, id, 0);
  return true;
}

// Maps the control's own timer id to its window timer id; 0 means no such timer exists, and the
// call returns false.
bool HeadlessDriver::FireControlTimer(Control& control, unsigned id) {
  PaintManager* pm = control.GetManager();
  if (!pm || !pm->GetWindow()) return false;
  const uintptr_t timer = pm->GetWindowTimerId(&control, id);
  return timer != 0 && FireTimer(*pm->GetWindow(), timer);
}

void HeadlessDriver::AdvanceTime(unsigned ms) { Headless().AdvanceTime(ms); }

int HeadlessDriver::Pump() { return Headless().Pump(); }

// Queued on the calling thread's queue, not run here.
void HeadlessDriver::PostTask(std::function<void()> task) {
  QueueItem item;
  item.task = std::move(task);
  Headless().QueueOf(std::this_thread::get_id())->Push(std::move(item));
}

void HeadlessDriver::SetIdleLimit(unsigned ms) { Headless().SetIdleLimit(ms); }

bool HeadlessDriver::Stalled() const { return Headless().Stalled(); }

Control* HeadlessDriver::Find(WindowWnd& wnd, std::string_view controlName) {
  PaintManager* pm = wnd.GetPaintManager();
  if (!pm) return nullptr;
  pm->UpdateLayout();
  return pm->FindControl(controlName);
}

Size HeadlessDriver::RoundRegion(WindowWnd& wnd) const {
  HeadlessHost* h = Headless().HostOf(wnd);
  return h ? h->Region() : Size{};
}

std::string HeadlessDriver::Title(WindowWnd& wnd) const {
  HeadlessHost* h = Headless().HostOf(wnd);
  return h ? h->Title() : std::string();
}

int HeadlessDriver::Icon(WindowWnd& wnd) const {
  HeadlessHost* h = Headless().HostOf(wnd);
  return h ? h->Icon() : 0;
}

// Dispatches PAINT first so the window can prepare, then records a pass and clears the host's
// repaint mark. Returns no ops when there is no paint manager or the window is dead.
std::vector<PaintOp> HeadlessDriver::Paint(WindowWnd& wnd) {
  PaintManager* pm = wnd.GetPaintManager();
  if (!pm || !Alive(&wnd)) return {};
  wnd.Dispatch(UIMSG_PAINT, 0, 0);
  RecordingCanvas canvas(*pm);
  pm->Paint(canvas);
  if (HeadlessHost* h = Headless().HostOf(wnd)) h->Painted();
  return std::move(canvas.ops);
}

bool HeadlessDriver::RepaintPending(WindowWnd& wnd) const {
  HeadlessHost* h = Headless().HostOf(wnd);
  return h && h->RepaintPending();
}

CursorShape HeadlessDriver::Cursor(WindowWnd& wnd) const {
  HeadlessHost* h = Headless().HostOf(wnd);
  return h ? h->Cursor() : CursorShape::Arrow;
}

std::string HeadlessDriver::ToolTip(WindowWnd& wnd) const {
  HeadlessHost* h = Headless().HostOf(wnd);
  return h ? h->ToolTip() : std::string();
}

std::vector<std::string> HeadlessDriver::Navigations(WebBrowser& browser) const {
  HeadlessWebView* v = Headless().ViewOf(browser);
  return v ? v->Navigations() : std::vector<std::string>{};
}

bool HeadlessDriver::WebViewShown(WebBrowser& browser) const {
  HeadlessWebView* v = Headless().ViewOf(browser);
  return v && v->Shown();
}

// Calls the browser directly; no back end state is involved.
bool HeadlessDriver::RequestNewWindow(WebBrowser& browser, const std::string& url) {
  return browser.OnNewWindow(url);
}

TrayState HeadlessDriver::Tray(WindowWnd& wnd) const {
  HeadlessTray* t = Headless().TrayOf(wnd);
  return t ? t->State() : TrayState{};
}

// Only ids in the tray's current menu are accepted. The result of posting the callback message is
// returned, with the id in wParam and UIMSG_COMMAND in lParam.
bool HeadlessDriver::TrayMenuChoose(WindowWnd& wnd, int id) {
  HeadlessTray* t = Headless().TrayOf(wnd);
  if (!t || !Alive(&wnd)) return false;
  const TrayState st = t->State();
  const bool known = std::any_of(st.menu.begin(), st.menu.end(),
                                 [id](const auto& item) { return item.first == id; });
  if (!known) return false;
  return wnd.PostMessage(t->CallbackMessage(), static_cast<MsgParamW>(id), UIMSG_COMMAND);
}

// Dispatched synchronously, with the mouse message carried in lParam.
bool HeadlessDriver::TrayEvent(WindowWnd& wnd, uint32_t mouseMsg) {
  HeadlessTray* t = Headless().TrayOf(wnd);
  if (!t || !Alive(&wnd)) return false;
  wnd.Dispatch(t->CallbackMessage(), 0, static_cast<MsgParamL>(mouseMsg));
  return true;
}

}  // namespace ui
