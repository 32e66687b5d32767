/*
 * Ignores the folder and hands tests the system's own machine store.
 */
#include "fakes/os_machine_store.h"

std::unique_ptr<platform::MachineStore> OsMachineStoreForTest(const std::string&) {
  return platform::MakeSystemMachineStore();
}
