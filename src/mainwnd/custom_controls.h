#pragma once
// The main layout's own control classes: "zavor" and "video" are containers
// that build their content from "zavor.xml" and "video.xml" with a paint
// manager of their own (fonts and defaults of those layouts stay theirs);
// a layout that cannot be built leaves the container empty.
// UI thread of the window being built.
#include <string>

#include "ui/core/container.h"
#include "ui/core/dialog_builder.h"
#include "ui/core/paint_manager.h"

// A container filled from one layout once it joins a window.
class CLayoutPanelUI : public ui::VerticalLayout {
 public:
  explicit CLayoutPanelUI(std::string layout) : layout_(std::move(layout)) {}
  void SetManager(ui::PaintManager* manager, ui::Container* parent) override;
  // Whether the layout was built into the container.
  bool Built() const { return built_; }

 private:
  std::string layout_;
  ui::PaintManager own_;
  bool tried_ = false;
  bool built_ = false;
};

class CZavorWndUI : public CLayoutPanelUI {
 public:
  CZavorWndUI() : CLayoutPanelUI("zavor.xml") {}
  const char* GetClass() const override { return "ZavorWndUI"; }
};

class CVideoWndUI : public CLayoutPanelUI {
 public:
  CVideoWndUI() : CLayoutPanelUI("video.xml") {}
  const char* GetClass() const override { return "VideoWndUI"; }
};

// Makes "zavor" and "video"; nothing for any other class.
class CDialogBuilderCallbackEx : public ui::IDialogBuilderCallback {
 public:
  ui::Control* CreateControl(const std::string& className) override;
};
