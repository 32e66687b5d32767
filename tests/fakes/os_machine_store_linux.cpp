/*
 * Gives tests an INI-file machine store at the given folder plus machine.ini; folder must already
 * end in a path separator.
 */
#include "fakes/os_machine_store.h"

#include "platform/linux/machine_store_file.h"

std::unique_ptr<platform::MachineStore> OsMachineStoreForTest(const std::string& folder) {
  return platform::MakeMachineStoreFile(folder + "machine.ini");
}
