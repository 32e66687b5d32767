#pragma once
// How window code names its controls, so the build can check every name
// against the window's layouts (tools/skinpack/check_names.py): a literal in
// FindControl("x") / FindSubControl...(parent, "x"), in IsControl(msg, "x"),
// or in a ControlNames list. UI thread.
#include <initializer_list>
#include <string_view>

#include "ui/core/control.h"
#include "ui/core/notify.h"

using ControlNames = std::initializer_list<const char*>;

// Whether the notification came from the control of that name.
inline bool IsControl(const ui::NotifyMsg& msg, std::string_view name) {
  return msg.sender != nullptr && msg.sender->GetName() == name;
}

// Whether `name` is one of `names`.
inline bool IsOneOf(std::string_view name, ControlNames names) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}
