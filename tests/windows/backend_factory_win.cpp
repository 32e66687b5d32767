#include "backend_factory.h"

// The Win32 back end is not built yet: the suite runs headless only.
std::vector<std::string> DisplayBackendNames() { return {}; }

std::unique_ptr<TestBackend> MakeDisplayBackend(const std::string& name, std::string* error) {
  if (error) *error = "no display back end named " + name;
  return nullptr;
}
