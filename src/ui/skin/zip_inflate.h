#pragma once
// Raw deflate (no zlib header) through stb's decoder, into a buffer of the
// size the zip directory promises: a stream that would write more, or ends
// short, is refused instead of growing without bound.
// Threads: any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

std::optional<std::string> InflateRaw(std::string_view deflated, size_t expectedSize,
                                      std::string* error);

}  // namespace ui
