/*
 * Linux always counts as Vista or later.
 */
#include "platform/os_version.h"

namespace platform {

bool IsVistaOrLater() { return true; }

}  // namespace platform
