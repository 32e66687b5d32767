#pragma once
// The UI library's window behaviour on every back end of the build: headless
// always, and the display back end (GTK under the Xvfb the test command
// starts; Win32 under wine) driven through real input. The same assertions
// hold on each; where a back end differs for a reason of its own, the case
// says so. Main thread of the tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test_window.h"
#include "ui/controls/label.h"
#include "ui/controls/list.h"
#include "ui/core/window_registry.h"
#include "windows/backend_factory.h"

namespace uitest {

class UiBehaviour : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string error;
    be = MakeTestBackend(GetParam(), &error);
    ASSERT_TRUE(be) << GetParam() << ": " << error;
  }
  void TearDown() override {
    for (int i = 0; i < 20 && !ui::LiveWindows().empty(); ++i) {
      ui::LiveWindows().back()->Destroy();
      if (be) be->Pump();
    }
  }
  bool Headless() const { return GetParam() == "headless"; }
  // A window from layout text, shown at `at` with its layout done.
  std::unique_ptr<TestWindow> Open(const std::string& layout, ui::Point at = {100, 100}) {
    auto wnd = std::make_unique<TestWindow>(layout);
    EXPECT_TRUE(wnd->Create(nullptr, "behaviour", ui::UIWS_POPUP, 0, at.x, at.y));
    wnd->ShowWindow(true, true);
    be->Pump();
    be->Settle(*wnd);
    return wnd;
  }
  // Whether the window was repainted, or asked to be, since `paintsBefore`.
  bool Repainted(TestWindow& wnd, int paintsBefore) {
    return be->RepaintPending(wnd) || wnd.paints > paintsBefore;
  }
  // Rows named r0.. each holding a label, as the node list builds them.
  static void AddRows(ui::List& list, int n) {
    for (int i = 0; i < n; ++i) {
      auto* row = new ui::ListContainerElement();
      row->ApplyAttributeList("height=\"20\"");
      row->SetName("r" + std::to_string(i));
      auto* label = new ui::Label();
      label->SetName("serv_name");
      label->SetText("node " + std::to_string(i));
      row->Add(label);
      list.Add(row);
    }
  }

  std::unique_ptr<TestBackend> be;
};

}  // namespace uitest
