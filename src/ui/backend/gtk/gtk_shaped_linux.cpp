// Layered (shaped) GTK windows. A window created layered shows only its
// image, with per-pixel alpha: through an RGBA visual when a compositor runs,
// otherwise cut to the image's opaque part (alpha >= 128) with an X shape
// mask; before it has an image it is fully transparent and lets clicks
// through. A window that turned layered later (the main window over its
// shaped background) keeps drawing its tree, with the key colour cut away.
// Minimising a layered window takes its owned windows along; restoring it
// brings them back.
#include <algorithm>

#include "ui/backend/gtk/gtk_backend_linux.h"
#include "ui/backend/gtk/gtk_canvas_linux.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_registry.h"
#include "ui/core/window_wnd.h"

namespace ui {
namespace {

cairo_surface_t* PremultipliedCopy(const Image& image) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    const uint8_t* src = image.rgba.data() + static_cast<size_t>(y) * image.width * 4;
    for (int x = 0; x < image.width; ++x, src += 4) {
      const uint32_t a = src[3];
      row[x] = (a << 24) | ((src[0] * a / 255) << 16) | ((src[1] * a / 255) << 8) | (src[2] * a / 255);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// The pixels of an ARGB32 surface for which `keep` holds, as row runs.
template <typename Keep>
cairo_region_t* RegionWhere(cairo_surface_t* s, Keep keep) {
  cairo_region_t* region = cairo_region_create();
  if (!s) return region;
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    int x = 0;
    while (x < w) {
      while (x < w && !keep(row[x])) ++x;
      const int start = x;
      while (x < w && keep(row[x])) ++x;
      if (x > start) {
        cairo_rectangle_int_t run{start, y, x - start, 1};
        cairo_region_union_rectangle(region, &run);
      }
    }
  }
  return region;
}

}  // namespace

GtkShape::~GtkShape() {
  if (idle) g_source_remove(idle);
  if (compositedHandler && screen) g_signal_handler_disconnect(screen, compositedHandler);
  if (image) cairo_surface_destroy(image);
  if (shape) cairo_region_destroy(shape);
}

void GtkHost::InitLayered() {
  shape_ = std::make_unique<GtkShape>();
  shape_->ownDrawing = false;
  GdkScreen* screen = gtk_widget_get_screen(window_);
  // With an alpha visual the image's edges blend once a compositor runs;
  // without one the shape mask below does the cutting.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window_, rgba);
  shape_->screen = screen;
  shape_->compositedHandler =
      g_signal_connect(screen, "composited-changed", G_CALLBACK(OnCompositedChanged), this);
  ApplyImageShape();
}

void GtkHost::OnCompositedChanged(GdkScreen*, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  if (self->destroyed_ || !self->shape_) return;
  self->ApplyImageShape();
  self->Invalidate({0, 0, self->rect_.Width(), self->rect_.Height()});
}

void GtkHost::SetShape(cairo_region_t* region, bool input) {
  // GTK keeps its own copies; `region` stays the caller's.
  gtk_widget_shape_combine_region(window_, input ? nullptr : region);
  gtk_widget_input_shape_combine_region(window_, region);
  // GDK hands a new shape to the X server with the window's next paint.
  gtk_widget_queue_draw(window_);
}

void GtkHost::ApplyImageShape() {
  if (destroyed_ || !shape_ || shape_->ownDrawing) return;
  GtkShape& s = *shape_;
  s.composited = gtk_widget_get_visual(window_) == gdk_screen_get_rgba_visual(s.screen) &&
                 gdk_screen_is_composited(s.screen);
  // Clicks pass through what cannot be seen; without a compositor the
  // half-transparent edge is either in (alpha >= 128) or out.
  const uint32_t threshold = s.composited ? 1u : 128u;
  cairo_region_t* region =
      RegionWhere(s.image, [threshold](uint32_t px) { return (px >> 24) >= threshold; });
  SetShape(region, s.composited);
  if (s.shape) cairo_region_destroy(s.shape);
  s.shape = region;
}

void GtkHost::SetLayeredImage(const Image& image, Color key) {
  if (destroyed_) return;
  if (!shape_) shape_ = std::make_unique<GtkShape>();
  shape_->key = key;
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
    Invalidate({0, 0, rect_.Width(), rect_.Height()});
    return;
  }
  if (shape_->image) cairo_surface_destroy(shape_->image);
  shape_->image = PremultipliedCopy(image);
  if (shape_->ownDrawing) {
    // A library-drawn window given an image: the image becomes all it shows.
    shape_->ownDrawing = false;
    if (!shape_->screen) shape_->screen = gtk_widget_get_screen(window_);
  }
  SetRect({rect_.left, rect_.top, rect_.left + image.width, rect_.top + image.height});
  ApplyImageShape();
  Invalidate({0, 0, rect_.Width(), rect_.Height()});
}

bool GtkHost::DrawShaped(cairo_t* cr) {
  GtkShape& s = *shape_;
  if (!s.ownDrawing) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (s.image) {
      cairo_set_source_surface(cr, s.image, 0, 0);
    } else {
      cairo_set_source_rgba(cr, 0, 0, 0, 0);
    }
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
  }
  if (s.key == 0) return false;
  PaintManager* pm = wnd_.GetPaintManager();
  if (!pm) return false;
  Deliver(UIMSG_PAINT, 0, 0);
  if (!Alive()) return true;
  const int w = std::max(1, rect_.Width()), h = std::max(1, rect_.Height());
  cairo_surface_t* tree = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* c = cairo_create(tree);
  {
    CairoCanvas canvas(c, backend_);
    pm->Paint(canvas);
  }
  cairo_destroy(c);
  const uint32_t key = s.key & 0xFFFFFF;
  cairo_region_t* region = RegionWhere(tree, [key](uint32_t px) {
    return (px >> 24) != 0xFF || (px & 0xFFFFFF) != key;
  });
  // Set again only when it changed: a new shape costs the X server a
  // round of exposures.
  const cairo_rectangle_int_t all{0, 0, w, h};
  const bool whole = cairo_region_contains_rectangle(region, &all) == CAIRO_REGION_OVERLAP_IN;
  if (whole) {
    cairo_region_destroy(region);
    region = nullptr;
  }
  const bool same = (!region && !s.shape) || (region && s.shape && cairo_region_equal(region, s.shape));
  if (!same) {
    if (s.shape) cairo_region_destroy(s.shape);
    s.shape = region;
    // Set after this paint, which would take the shape as already applied.
    if (!s.idle) {
      s.idle = g_idle_add(
          [](gpointer data) -> gboolean {
            auto* self = static_cast<GtkHost*>(data);
            self->shape_->idle = 0;
            if (!self->destroyed_) self->SetShape(self->shape_->shape, false);
            return G_SOURCE_REMOVE;
          },
          this);
    }
  } else if (region) {
    cairo_region_destroy(region);
  }
  cairo_set_source_surface(cr, tree, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(tree);
  return true;
}

void GtkHost::CarryOwned(bool iconify) {
  for (WindowWnd* other : LiveWindows()) {
    GtkHost* h = other == &wnd_ ? nullptr : backend_.HostOf(*other);
    if (!h || h->owner_ != &wnd_ || h->destroyed_) continue;
    if (iconify && h->visible_ && !h->iconic_) {
      h->Show(UISW_SHOWMINIMIZED);
    } else if (!iconify && h->iconic_) {
      h->Show(UISW_RESTORE);
    }
  }
}

}  // namespace ui
