#pragma once
// The list of the library's control classes, each registering its own
// element names (see ui/core/control_factory.h). Called once, by the first
// lookup of a control name; any thread.
namespace ui {

void RegisterLibraryControls();

}  // namespace ui
