#pragma once
// DialogBuilder: turns an XML layout into a control tree.
//
//   <Window size="w,h" caption="l,t,r,b" sizebox="l,t,r,b" roundcorner="w,h"
//           mininfo="w,h" maxinfo="w,h">
//     <Font id="0" name="..." size="12" bold="true"/>
//     <Default name="Button" value="height=&quot;30&quot;"/>
//     <VerticalLayout> ...controls... </VerticalLayout>
//   </Window>
//
// Control elements: the names registered in ui/core/control_factory.h (the
// library's: Control, Container, VerticalLayout, HorizontalLayout,
// TabLayout, List, ListContainerElement, Label, Text, Button, Option
// (CheckBox is the same), Edit, Progress, WebBrowser); any other element
// name is offered to the callback, and skipped with its children when the
// callback has no control for it. Attributes apply in document order after
// the <Default> list of the element's name.
//
// Bad input never crashes: malformed XML or a layout the loader does not
// have gives a null root (AttachDialog then shows an empty window) and a
// reason in GetError(). UI thread; SetResourceLoader once at start.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

class Control;
class Container;
class PaintManager;

using ResourceLoader = std::function<std::optional<std::string>(const std::string& name)>;

class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  // A control for an element name the library does not know, or nullptr.
  virtual Control* CreateControl(const std::string& className) = 0;
};

// The loader layouts are read from when a builder has none of its own
// (the skin package installs one at start).
void SetResourceLoader(ResourceLoader loader);
const ResourceLoader& GetResourceLoader();

// A control of a registered element name, or nullptr (CreateControlByName).
Control* CreateBuiltinControl(std::string_view elementName);

class DialogBuilder {
 public:
  DialogBuilder() = default;
  explicit DialogBuilder(ResourceLoader loader) : loader_(std::move(loader)) {}

  // `xmlOrName` starting with '<' is layout text; anything else is a name
  // for the resource loader. With a manager, <Window>/<Font>/<Default> are
  // applied to it. With a parent, the built controls are added to it and
  // the first one is returned.
  Control* Create(std::string_view xmlOrName, IDialogBuilderCallback* callback = nullptr,
                  PaintManager* manager = nullptr, Container* parent = nullptr);
  const std::string& GetError() const { return error_; }

 private:
  ResourceLoader loader_;
  std::string error_;
  int next_font_id_ = 0;
};

}  // namespace ui
