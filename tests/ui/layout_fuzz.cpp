// Feeds arbitrary bytes to the layout builder and the attribute-list parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/core/control.h"
#include "ui/core/dialog_builder.h"
#include "ui/controls/label.h"
#include "ui/core/paint_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ui::PaintManager pm;
  ui::DialogBuilder builder;
  // Layout text must start with '<' to be taken as such.
  ui::Control* root = builder.Create(text.empty() || text[0] == '<' ? text : "<" + text, nullptr, &pm);
  pm.AttachDialog(root);
  if (ui::Control* r = pm.GetRoot()) {
    r->SetPos({0, 0, 640, 480});
    (void)pm.FindControl(ui::Point{320, 240});
    (void)pm.FindControl("name");
  }
  ui::Label label;
  label.ApplyAttributeList(text);
  return 0;
}
