#include "ui/controls/library_controls.h"

#include "ui/controls/button.h"
#include "ui/controls/edit.h"
#include "ui/controls/label.h"
#include "ui/controls/list.h"
#include "ui/controls/progress.h"
#include "ui/controls/web_browser.h"
#include "ui/core/container.h"

namespace ui {

// Naming each class here keeps its Register function (and the class) in
// every program that builds layouts, whatever the linker drops.
void RegisterLibraryControls() {
  Control::Register();
  Container::Register();
  VerticalLayout::Register();
  HorizontalLayout::Register();
  TabLayout::Register();
  List::Register();
  ListContainerElement::Register();
  Label::Register();
  Text::Register();
  Button::Register();
  Option::Register();
  Edit::Register();
  Progress::Register();
  WebBrowser::Register();
}

}  // namespace ui
