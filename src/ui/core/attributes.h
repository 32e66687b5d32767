#pragma once
// Parsing of layout attribute texts: the pair list of ApplyAttributeList and
// the value forms (numbers, "l,t,r,b", "w,h", "#AARRGGBB", "true").
// Lenient by design: a value that does not parse gives 0/false, never an
// error. Pure functions; any thread.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/core/types.h"

namespace ui {

using AttributePairs = std::vector<std::pair<std::string, std::string>>;

// Splits `name="value" name2="value2" ` into pairs in order (repeats kept).
// Values may be in double or single quotes, or bare up to the next blank.
// Parsing stops at the first malformed pair (the pairs before it are kept);
// returns false in that case.
bool ParseAttributeList(std::string_view text, AttributePairs& out);

int ParseInt(std::string_view s);
bool ParseBool(std::string_view s);
Rect ParseRect(std::string_view s);
Size ParseSize(std::string_view s);
Color ParseColor(std::string_view s);
// The "align" words (left, center, right, top, vcenter, bottom) as TextAlign bits.
uint32_t ParseAlign(std::string_view s, uint32_t current);

}  // namespace ui
