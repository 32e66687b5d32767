#pragma once
// The OS's own machine store as far as a test may write it: Windows, the
// registry (under wine, the prefix's); Linux, the program's INI store in a
// file of the test's folder instead of /var/lib/volan. Test thread only.
#include <memory>
#include <string>

#include "platform/machine_store.h"

std::unique_ptr<platform::MachineStore> OsMachineStoreForTest(const std::string& folder);
