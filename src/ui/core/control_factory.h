#pragma once
// Element names of layouts and the controls they make. Each control class
// registers its own name(s) in its own file (a static Register function);
// its attributes are its own SetAttribute override. The library's classes are
// registered through one explicit list (ui/controls/library_controls.cpp)
// that the first lookup runs once: static registrar objects in a static
// library would be dropped by the linker, since nothing refers to them, and
// linking the whole archive would pull every object into every program.
// A program registers its own controls with RegisterControl at start (or
// answers IDialogBuilderCallback::CreateControl).
//
// Threads: any thread (a mutex guards the table); registering a name again
// replaces its factory.
#include <string_view>

namespace ui {

class Control;

using ControlFactory = Control* (*)();

void RegisterControl(std::string_view elementName, ControlFactory make);
// A new control for the element name, or nullptr when none is registered.
Control* CreateControlByName(std::string_view elementName);
// Whether a control is registered under the name.
bool IsControlRegistered(std::string_view elementName);

}  // namespace ui
