/*
 * Creates the "zavor" and "video" containers for the dialog builder, and fills each one from its
 * layout file, with its own paint manager, the first time it gets a manager.
 */
#include "mainwnd/custom_controls.h"

#include "shell/log.h"
#include "ui/skin/skin_package.h"

void CLayoutPanelUI::SetManager(ui::PaintManager* manager, ui::Container* parent) {
  ui::VerticalLayout::SetManager(manager, parent);
  // Built once, when the panel first joins a window's tree.
  if (!manager || tried_) return;
  // Set before building, so a layout that fails is logged once and never tried again.
  tried_ = true;
  ui::DialogBuilder builder(ui::CurrentSkin()->Loader());
  ui::Control* content = builder.Create(layout_, nullptr, &own_, this);
  built_ = content != nullptr;
  if (!built_) WriteLog(layout_ + ": " + builder.GetError());
}

ui::Control* CDialogBuilderCallbackEx::CreateControl(const std::string& className) {
  if (className == "zavor") return new CZavorWndUI();
  if (className == "video") return new CVideoWndUI();
  return nullptr;
}
