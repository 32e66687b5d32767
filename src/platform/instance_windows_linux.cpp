// Until the GTK back end installs its own lookup, no window of another
// process can be found here.
#include "platform/instance_windows.h"

namespace platform {
namespace {

class NoInstanceWindows : public InstanceWindows {
 public:
  ForeignWindow Find(std::string_view) override { return {}; }
  void ShowNormal(ForeignWindow) override {}
  void BringToFront(ForeignWindow) override {}
};

}  // namespace

std::unique_ptr<InstanceWindows> MakeSystemInstanceWindows() {
  return std::make_unique<NoInstanceWindows>();
}

}  // namespace platform
