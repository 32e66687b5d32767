/*
 * Creates the main window and records it in a process-wide pointer, which the window's destructor
 * clears. Then shows it with its start balloon and the idle tray icon.
 */
#include "mainwnd/main_window.h"

#include "mainwnd/volan_frame.h"
#include "shell/language.h"

namespace {

CVolanFrame* g_mainFrame = nullptr;

// Clears the process-wide pointer when the window object goes.
class TrackedFrame : public CVolanFrame {
 public:
  using CVolanFrame::CVolanFrame;
  ~TrackedFrame() override {
    if (g_mainFrame == this) g_mainFrame = nullptr;
  }
};

}  // namespace

CVolanFrame* OpenMainWindow(const std::string& accountReply) {
  auto* frame = new TrackedFrame(accountReply);
  // Owned by the shaped background window when there is one, and centred on that owner below.
  ui::WindowWnd* owner = frame->Shaped() ? frame->Shaped()->BackgroundWindow() : nullptr;
  if (!frame->Create(owner, GetLangText("volanacc"), ui::UIWS_OVERLAPPEDWINDOW | ui::UIWS_VISIBLE,
                     0, 0, 0, 800, 572)) {
    // g_mainFrame is set only after creation succeeds, so a frame that fails is never published.
    delete frame;
    return nullptr;
  }
  g_mainFrame = frame;
  if (frame->Shaped() && owner)
    frame->Shaped()->CenterOnOwner();
  else
    frame->CenterWindow();
  frame->ShowMainWindow();
  frame->ShowBalloon(GetLangText("start"), false);
  frame->SetTrayIcon(kTrayIconIdle);
  return frame;
}

CVolanFrame* MainFrameInstance() { return g_mainFrame; }
