#include "ui/platform_backend.h"

#include "ui/gtk_backend_linux.h"

namespace ui {

std::unique_ptr<Backend> CreatePlatformBackend(std::string* error) {
  return GtkBackend::Create(error);
}

}  // namespace ui
