#include "windows/irregular_window.h"

#include <optional>

#include "platform/fs.h"
#include "shell/language.h"
#include "shell/log.h"
#include "ui/core/backend.h"
#include "ui/skin/image.h"

namespace {

// Frame bits the background drops at creation, and the clipping it adds.
constexpr uint32_t kFrameBits =
    ui::UIWS_CAPTION | ui::UIWS_THICKFRAME | ui::UIWS_MINIMIZEBOX | ui::UIWS_MAXIMIZEBOX;
constexpr uint32_t kClipBits = ui::UIWS_CLIPSIBLINGS | ui::UIWS_CLIPCHILDREN;
constexpr int kIconResource = 16;
// Move by caption, as the system menu's "move" started with the mouse.
constexpr ui::MsgParamW kDragMove = ui::UISC_MOVE | 2;

// COLORREF 0x00BBGGRR -> opaque ARGB.
ui::Color ArgbFromColorRef(uint32_t ref) {
  const uint32_t r = ref & 0xFF, g = (ref >> 8) & 0xFF, b = (ref >> 16) & 0xFF;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace

class CIrregularWindow::BackgroundWnd : public ui::WindowWnd {
 public:
  std::string GetWindowClassName() const override { return "__IrregularWindowClass"; }
  ui::WindowKind GetWindowKind(uint32_t, uint32_t, bool) const override {
    return ui::WindowKind::Main;
  }
  CIrregularWindow* keeper = nullptr;
  ui::WindowWnd* attached = nullptr;
  ui::Image image;

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override;
  void OnFinalMessage() override {
    if (keeper) keeper->background_ = nullptr;
    delete this;
  }
};

ui::MsgResult CIrregularWindow::BackgroundWnd::HandleMessage(uint32_t msg, ui::MsgParamW w,
                                                             ui::MsgParamL l) {
  switch (msg) {
    case ui::UIMSG_CREATE:
      SetStyle((GetStyle() & ~kFrameBits) | kClipBits);
      break;
    case ui::UIMSG_MOVE:
      if (attached && attached->IsWindow()) {
        const ui::Rect r = GetWindowRect();
        attached->MoveWindow(r.left, r.top);
      }
      break;
    case ui::UIMSG_SIZE:
      // A minimised background reports no size; the main window keeps its own.
      if (attached && attached->IsWindow() && w != ui::UISIZE_MINIMIZED) {
        const ui::Point size = ui::PointFromParam(l);
        attached->ResizeClient(size.x, size.y);
      }
      break;
    case ui::UIMSG_ACTIVATE:
      // The main window stays above its background, as an owned window
      // does, also where the window system leaves stacking to us.
      // Not while a modal box has disabled it: the box stays on top.
      if (w && attached && attached->IsWindow() && attached->IsVisible() && !attached->IsIconic() &&
          attached->IsEnabled()) {
        attached->BringToFront();
      }
      break;
    case ui::UIMSG_LBUTTONDOWN:
      // Only the background is dragged: the main window follows its moves.
      // (Starting a second drag on the main window would take the pointer
      // from this one where drags do not block.)
      SendMessage(ui::UIMSG_SYSCOMMAND, kDragMove, 0);
      break;
    default:
      break;
  }
  return ui::WindowWnd::HandleMessage(msg, w, l);
}

CIrregularWindow::CIrregularWindow(uint32_t colorKey) : colorKey_(colorKey) {}

CIrregularWindow::~CIrregularWindow() {
  if (!background_) return;
  BackgroundWnd* bg = background_;
  background_ = nullptr;
  bg->keeper = nullptr;
  bg->attached = nullptr;
  // Already being destroyed (it took the main window along, whose end
  // deletes this object): it deletes itself when done.
  bg->Destroy();
}

bool CIrregularWindow::RegisterWindowClass() {
  // The library makes a window's class from its class name; registering
  // can only fail where no windowing back end is installed.
  registered_ = ui::HasBackend();
  return registered_;
}

bool CIrregularWindow::CreateLayeredWindow() {
  if (!registered_ || background_) return false;
  auto* wnd = new BackgroundWnd();
  wnd->keeper = this;
  background_ = wnd;
  if (!wnd->Create(nullptr, GetLangText("volanacc"), ui::UIWS_OVERLAPPEDWINDOW,
                   ui::UIWS_EX_LAYERED)) {
    // A window that came and went deleted itself (and cleared the pointer).
    if (background_ == wnd) {
      background_ = nullptr;
      delete wnd;
    }
    return false;
  }
  wnd->SetIcon(kIconResource);
  wnd->ShowWindowCmd(ui::UISW_SHOWNORMAL);
  return true;
}

ui::WindowWnd* CIrregularWindow::BackgroundWindow() const {
  return background_ && background_->IsWindow() ? background_ : nullptr;
}

bool CIrregularWindow::AttachWindow(ui::WindowWnd* main, const std::string& imagePath) {
  if (attached_ || !main || !main->IsWindow()) return false;
  attached_ = main;
  if (background_) background_->attached = main;
  main->SetExStyle(main->GetExStyle() | ui::UIWS_EX_LAYERED);
  SetBackgroundImage(imagePath);
  // No image of its own: the main window keeps drawing itself, with the
  // colour key's pixels see-through.
  main->GetHost()->SetLayeredImage(ui::Image{}, ArgbFromColorRef(colorKey_));
  return true;
}

void CIrregularWindow::SetBackgroundImage(const std::string& imagePath) {
  imagePath_ = imagePath;
  if (imagePath.empty() || !BackgroundWindow()) return;
  std::string error = "cannot be read";
  std::optional<ui::Image> image;
  if (auto bytes = platform::ReadFileBytes(imagePath)) image = ui::DecodeImage(*bytes, &error);
  if (!image) {
    WriteLog("背景图片无法使用 " + imagePath + ": " + error);
    return;
  }
  background_->image = std::move(*image);
  background_->GetHost()->SetLayeredImage(background_->image, 0);
}

void CIrregularWindow::CenterOnOwner() {
  ui::WindowWnd* wnd = BackgroundWindow();
  if (!wnd) return;
  const ui::Rect r = wnd->GetWindowRect();
  const int w = r.Width(), h = r.Height();
  // The primary monitor's work area, where the program starts.
  const ui::Rect work = ui::GetBackend().WorkAreaFor({});
  ui::WindowWnd* owner = wnd->GetOwner();
  const ui::Rect ref = owner && owner->IsWindow() ? owner->GetWindowRect() : work;
  int x = (ref.left + ref.right) / 2 - w / 2;
  if (x < work.left) {
    x = work.left;
  } else if (x + w > work.right) {
    x = work.right - w;
  }
  int y = (ref.top + ref.bottom) / 2 - h / 2;
  if (y < work.top) {
    y = work.top;
  } else if (y + h > work.bottom) {
    y = work.bottom - h;
  }
  wnd->MoveWindow(x, y);
}
