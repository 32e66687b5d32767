/*
 * Hands back the GTK back end from GtkBackend::Create, passing `error` through.
 */
#include "ui/core/platform_backend.h"

#include "ui/backend/gtk/gtk_backend_linux.h"

namespace ui {

std::unique_ptr<Backend> CreatePlatformBackend(std::string* error) {
  return GtkBackend::Create(error);
}

}  // namespace ui
