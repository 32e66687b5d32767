#pragma once
// Canvas on a cairo context, text through pango. Internal to the GTK back
// end; the thread painting.
#include <cairo.h>
#include <pango/pangocairo.h>

#include "ui/core/backend_canvas.h"

namespace ui {

class GtkBackend;

class CairoCanvas : public Canvas {
 public:
  CairoCanvas(cairo_t* cr, GtkBackend& backend);
  ~CairoCanvas() override;
  void FillRect(const Rect& r, Color c) override;
  void DrawRectOutline(const Rect& r, int width, Color c) override;
  void DrawBitmap(const BitmapDraw& d) override;
  void DrawString(const Rect& r, const std::string& utf8, const FontSpec& font, Color c,
                  uint32_t align) override;
  Size MeasureText(const std::string& utf8, const FontSpec& font) override;
  void PushClip(const Rect& r) override;
  void PopClip() override;

 private:
  void SetColor(Color c);
  PangoLayout* Layout(const std::string& utf8, const FontSpec& font);
  cairo_t* cr_;
  GtkBackend& backend_;
  PangoLayout* layout_ = nullptr;
  int depth_ = 0;
};

}  // namespace ui
