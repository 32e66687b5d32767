#pragma once
// Headless screen, the built skin.dll and an English text table for the
// shared windows' tests; the recording window is shared with the GTK tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ui/backend/headless/headless.h"
#include "ui/core/notify.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_wnd.h"

// An English text table in a fresh program folder and the built skin.dll as
// the current skin (any back end); returns the folder.
std::filesystem::path InstallTestTextsAndSkin();
void RemoveTestTextsAndSkin(const std::filesystem::path& dir);

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `action` from inside the next modal loop of this thread.
  void Later(std::function<void()> action) { drv.PostTask(std::move(action)); }

  ui::HeadlessDriver drv;
  std::filesystem::path dir;
};

// A plain window built from layout text, recording the notifications it gets.
class RecordingWnd : public ui::WindowWnd, public ui::INotifyUI {
 public:
  explicit RecordingWnd(std::string xml) : xml_(std::move(xml)) {}
  std::string GetWindowClassName() const override { return "RecordingWnd"; }
  void Notify(ui::NotifyMsg& msg) override;

  struct Seen {
    std::string type;
    ui::Control* sender;
  };
  std::vector<Seen> seen;
  ui::PaintManager pm;

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override;

 private:
  std::string xml_;
};
