#pragma once
// The update program's one window: the list of files being fetched, the
// three fixed texts, "完成" (enabled when every file is in) and "取消".
// It shows what the update logic (Form1) asks for and runs the downloader's
// events on its own thread as posted tasks.
//
// Threads: the window's thread, except Post (any thread). The program's
// entry point owns the window and the Form1; the Form1 is destroyed first
// (its destructor waits for the transfer worker), so a worker never posts to
// a window object that is gone. Tasks still queued when the window is
// destroyed are dropped.
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "ui/core/notify.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_wnd.h"
#include "updater/update_view.h"

class Form1;

// The fixed texts of the window.
inline constexpr const char kLabel1Text[] = "检测到以下可用更新";
inline constexpr const char kLabel2Text[] = "更新内容将自动升级到您的系统上";
inline constexpr const char kLabel3Text[] = "更新完毕后点击完成";
inline constexpr const char kFinishText[] = "完成";
inline constexpr const char kCancelText[] = "取消";
inline constexpr const char kUpdateTitle[] = "volan 更新";

class UpdateWindow : public ui::WindowWnd, public ui::INotifyUI, public UpdateView, public TaskPoster {
 public:
  // Posted to itself when a task is queued.
  static constexpr uint32_t kRunTasks = ui::UIMSG_APP + 0x51;

  UpdateWindow() = default;
  ~UpdateWindow() override;

  // Creates the window (not shown yet). False when no window could be made.
  bool CreateFrame();
  // The logic the buttons and the close request go to; set before showing.
  void SetForm(Form1* form) { form_ = form; }

  std::string GetWindowClassName() const override { return "UpdateForm"; }
  uint32_t GetClassStyle() const override { return ui::UICS_DBLCLKS; }
  void Notify(ui::NotifyMsg& msg) override;

  // UpdateView
  void AddLine(const std::string& text) override;
  void SetLine(size_t index, const std::string& text) override;
  void SelectLine(size_t index) override;
  void ShowMessage(const std::string& text, const std::string& title) override;
  void EnableFinish() override;
  void EndProgram() override;

  // TaskPoster
  void Post(std::function<void()> task) override;

  // Whether the program is to end (EndProgram was called); the entry point
  // then leaves its loop.
  bool Ended() const { return ended_; }
  ui::PaintManager& Manager() { return m_pm; }

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override;
  void OnFinalMessage() override;

 private:
  void RunTasks();

  ui::PaintManager m_pm;
  Form1* form_ = nullptr;
  bool ended_ = false;
  std::mutex tasksMutex_;
  std::deque<std::function<void()>> tasks_;
  bool closed_ = false;  // guarded by tasksMutex_: no more tasks are taken
};

// A modal box with the message and one OK button over `owner`, in the skin's
// "ok" layout. Window thread. False when it could not be shown.
bool ShowUpdateMessage(ui::WindowWnd* owner, const std::string& text, const std::string& title);
