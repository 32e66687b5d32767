#pragma once
// The Linux machine store kept in one INI file (see platform/machine_store.h);
// the system's store is this on /var/lib/volan/machine.ini. Any thread.
#include <memory>
#include <string>

#include "platform/machine_store.h"

namespace platform {

std::unique_ptr<MachineStore> MakeMachineStoreFile(const std::string& path);

}  // namespace platform
