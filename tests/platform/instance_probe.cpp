// Helper for the single-instance test: takes the lock named argv[1] and
// writes what happened into the file argv[2].
#include <cstdio>
#include <string>

#include "platform/fs.h"
#include "platform/single_instance.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  platform::InstanceLock r = platform::AcquireInstanceLock(argv[1]);
  const char* text = r == platform::InstanceLock::Acquired        ? "acquired"
                     : r == platform::InstanceLock::HeldElsewhere ? "held"
                                                                  : "failed";
  return platform::WriteFileBytes(argv[2], text) ? 0 : 1;
}
