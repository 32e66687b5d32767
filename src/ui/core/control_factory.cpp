#include "ui/core/control_factory.h"

#include <map>
#include <mutex>
#include <string>

#include "ui/controls/library_controls.h"

namespace ui {
namespace {

struct Table {
  std::mutex m;
  std::map<std::string, ControlFactory, std::less<>> makers;
};

// Never destroyed: a window on a worker thread may build a layout at exit.
Table& RawTable() {
  static Table& t = *new Table;
  return t;
}

thread_local bool t_listing = false;

// The table with the library's own controls in it; they go in first, so a
// program's registration of the same name replaces them.
Table& Controls() {
  static std::once_flag once;
  std::call_once(once, [] {
    t_listing = true;
    RegisterLibraryControls();
    t_listing = false;
  });
  return RawTable();
}

}  // namespace

void RegisterControl(std::string_view elementName, ControlFactory make) {
  Table& t = t_listing ? RawTable() : Controls();
  std::lock_guard<std::mutex> lock(t.m);
  if (make) {
    t.makers[std::string(elementName)] = make;
  } else {
    t.makers.erase(std::string(elementName));
  }
}

Control* CreateControlByName(std::string_view elementName) {
  Table& t = Controls();
  ControlFactory make = nullptr;
  {
    std::lock_guard<std::mutex> lock(t.m);
    auto it = t.makers.find(elementName);
    if (it != t.makers.end()) make = it->second;
  }
  return make ? make() : nullptr;
}

bool IsControlRegistered(std::string_view elementName) {
  Table& t = Controls();
  std::lock_guard<std::mutex> lock(t.m);
  return t.makers.count(elementName) != 0;
}

}  // namespace ui
