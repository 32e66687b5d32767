/*
 * Move assignment shared by both systems.
 */
#include "platform/pipe.h"

namespace platform {

PipeEnd& PipeEnd::operator=(PipeEnd&& other) noexcept {
  // A self-move would otherwise close the very handle it keeps.
  if (this != &other) {
    Close();
    native_ = other.native_;
    other.native_ = kNone;
  }
  return *this;
}

}  // namespace platform
