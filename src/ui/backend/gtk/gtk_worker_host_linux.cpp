// A worker thread's window on GTK: every call runs on the main thread,
// where the real host lives, while the worker waits (and answers what the
// main thread sends it meanwhile). Window thread only.
#include <type_traits>

#include "ui/backend/gtk/gtk_backend_linux.h"

namespace ui {
namespace {

// Every call except Enable and IsEnabled goes through the back end to the main thread. The wrapped
// GtkHost is also created and deleted there.
class GtkWorkerHost : public WindowHost {
 public:
  // Capturing wnd and p by reference works because RunOnMain returns only after the lambda has
  // run, while the worker waits.
  GtkWorkerHost(GtkBackend& b, WindowWnd& wnd, const WindowCreateParams& p) : b_(b) {
    b_.RunOnMain([&] { inner_ = new GtkHost(b, wnd, p, true); });
  }
  // The host is deleted on the main thread, where it was made; the pointer is copied into the
  // lambda by value.
  ~GtkWorkerHost() override {
    GtkHost* inner = inner_;
    b_.RunOnMain([inner] { delete inner; });
  }
  void Destroy() override { Main([this] { inner_->Destroy(); }); }
  void Show(int cmd) override { Main([=, this] { inner_->Show(cmd); }); }
  bool IsVisible() const override { return Get([this] { return inner_->IsVisible(); }); }
  bool IsIconic() const override { return Get([this] { return inner_->IsIconic(); }); }
  bool IsZoomed() const override { return Get([this] { return inner_->IsZoomed(); }); }
  // Calls the inner host directly from the calling thread, without a hop to the main thread.
  void Enable(bool on) override { inner_->Enable(on); }  // any thread
  bool IsEnabled() const override { return inner_->IsEnabled(); }
  Rect GetRect() const override { return Get([this] { return inner_->GetRect(); }); }
  void SetRect(const Rect& r) override { Main([=, this] { inner_->SetRect(r); }); }
  // The title, tooltip and layered image are captured by reference, not copied, because Main waits
  // for the lambda to finish.
  void SetTitle(const std::string& t) override { Main([&] { inner_->SetTitle(t); }); }
  void SetStyle(uint32_t s, uint32_t x) override { Main([=, this] { inner_->SetStyle(s, x); }); }
  uint32_t GetStyle() const override { return Get([this] { return inner_->GetStyle(); }); }
  uint32_t GetExStyle() const override { return Get([this] { return inner_->GetExStyle(); }); }
  void SetOwner(WindowWnd* o) override { Main([=, this] { inner_->SetOwner(o); }); }
  void SetIcon(int id) override { Main([=, this] { inner_->SetIcon(id); }); }
  void SetRoundRegion(Size c) override { Main([=, this] { inner_->SetRoundRegion(c); }); }
  void SetLayeredImage(const Image& img, Color key) override {
    Main([&] { inner_->SetLayeredImage(img, key); });
  }
  void Invalidate(const Rect& r) override { Main([=, this] { inner_->Invalidate(r); }); }
  void SetTimer(uintptr_t id, unsigned ms) override { Main([=, this] { inner_->SetTimer(id, ms); }); }
  void KillTimer(uintptr_t id) override { Main([=, this] { inner_->KillTimer(id); }); }
  void SetFocus() override { Main([this] { inner_->SetFocus(); }); }
  bool HasFocus() const override { return Get([this] { return inner_->HasFocus(); }); }
  void BringToFront() override { Main([this] { inner_->BringToFront(); }); }
  void SetCapture(bool on) override { Main([=, this] { inner_->SetCapture(on); }); }
  void SetCursor(CursorShape c) override { Main([=, this] { inner_->SetCursor(c); }); }
  void SetTextInput(bool on, const Rect& caret) override {
    Main([=, this] { inner_->SetTextInput(on, caret); });
  }
  void SetToolTip(const std::string& t) override { Main([&] { inner_->SetToolTip(t); }); }
  MsgResult DefaultHandle(uint32_t msg, MsgParamW w, MsgParamL l) override {
    return Get([=, this] { return inner_->DefaultHandle(msg, w, l); });
  }

 private:
  // Used for calls that return nothing; fn is moved into RunOnMain, which runs it on the main
  // thread before returning.
  void Main(std::function<void()> fn) const { b_.RunOnMain(std::move(fn)); }
  // Runs fn on the main thread and copies its result back through the reference-captured `out`.
  // `out` is value-initialised first, so the result type must be default-constructible; IsVisible,
  // for example, starts as false until the main thread overwrites it.
  template <typename Fn>
  std::invoke_result_t<Fn> Get(Fn fn) const {
    std::invoke_result_t<Fn> out{};
    b_.RunOnMain([&] { out = fn(); });
    return out;
  }
  GtkBackend& b_;
  // Owned by this wrapper: set in the constructor and deleted in the destructor, both on the main
  // thread.
  GtkHost* inner_ = nullptr;
};

}  // namespace

// Each worker-thread window gets its own wrapper and its own GtkHost on the main thread.
std::unique_ptr<WindowHost> MakeWorkerHost(GtkBackend& backend, WindowWnd& wnd,
                                           const WindowCreateParams& p) {
  return std::make_unique<GtkWorkerHost>(backend, wnd, p);
}

}  // namespace ui
