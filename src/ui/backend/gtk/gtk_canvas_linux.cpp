/*
 * Draws the library's canvas calls onto a cairo context: fills, inside-stroked outlines, scaled
 * slices of images cached as surfaces by the back end, and pango text. One PangoLayout, made with
 * the context, is reset by Layout for every string and shared by DrawString and MeasureText.
 * PushClip and PopClip pair cairo save and restore and count the depth, so the destructor can
 * unwind clips left open.
 */
#include "ui/backend/gtk/gtk_canvas_linux.h"

#include <algorithm>

#include "ui/core/control.h"
#include "ui/backend/gtk/gtk_backend_linux.h"

namespace ui {

// The layout belongs to this context and is released only by the destructor.
CairoCanvas::CairoCanvas(cairo_t* cr, GtkBackend& backend) : cr_(cr), backend_(backend) {
  layout_ = pango_cairo_create_layout(cr_);
}

CairoCanvas::~CairoCanvas() {
  while (depth_ > 0) PopClip();
  g_object_unref(layout_);
}

void CairoCanvas::SetColor(Color c) {
  // 0xAARRGGBB; a colour written without alpha is opaque.
  double a = ((c >> 24) & 0xFF) / 255.0;
  // Example: 0x00FF0000 has alpha 0 and is drawn as opaque red.
  if ((c >> 24) == 0) a = 1.0;
  cairo_set_source_rgba(cr_, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                        (c & 0xFF) / 255.0, a);
}

void CairoCanvas::FillRect(const Rect& r, Color c) {
  if (r.IsEmpty()) return;
  SetColor(c);
  cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
  cairo_fill(cr_);
}

void CairoCanvas::DrawRectOutline(const Rect& r, int width, Color c) {
  if (r.IsEmpty() || width <= 0) return;
  SetColor(c);
  // Inside the rectangle, as the headless record and Win32 draw it.
  const double h = width / 2.0;
  cairo_set_line_width(cr_, width);
  cairo_rectangle(cr_, r.left + h, r.top + h, r.Width() - width, r.Height() - width);
  cairo_stroke(cr_);
}

void CairoCanvas::DrawBitmap(const BitmapDraw& d) {
  if (!d.image || d.source.IsEmpty() || d.dest.IsEmpty()) return;
  cairo_surface_t* s = backend_.SurfaceFor(*d.image);
  cairo_save(cr_);
  cairo_rectangle(cr_, d.dest.left, d.dest.top, d.dest.Width(), d.dest.Height());
  cairo_clip(cr_);
  cairo_translate(cr_, d.dest.left, d.dest.top);
  // Example: a source 16 wide into a dest 32 wide gives sx 2; the source offset of -source.left
  // puts that column at the dest's left edge after the scale.
  const double sx = static_cast<double>(d.dest.Width()) / d.source.Width();
  const double sy = static_cast<double>(d.dest.Height()) / d.source.Height();
  cairo_scale(cr_, sx, sy);
  cairo_set_source_surface(cr_, s, -d.source.left, -d.source.top);
  cairo_pattern_t* p = cairo_get_source(cr_);
  // Pad: a stretched slice must not pull in pixels of its neighbour.
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  // Nearest keeps pixels exact at 1:1; bilinear smooths stretched ones.
  cairo_pattern_set_filter(p, sx == 1.0 && sy == 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  if (d.alpha >= 255) {
    cairo_paint(cr_);
  } else {
    cairo_paint_with_alpha(cr_, d.alpha / 255.0);
  }
  cairo_restore(cr_);
}

PangoLayout* CairoCanvas::Layout(const std::string& utf8, const FontSpec& font) {
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, font.name.empty() ? "Sans" : font.name.c_str());
  // Sizes are pixels, as the layouts give them.
  pango_font_description_set_absolute_size(desc, (font.size > 0 ? font.size : 12) * PANGO_SCALE);
  pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout_, desc);
  pango_font_description_free(desc);
  PangoAttrList* attrs = pango_attr_list_new();
  if (font.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  // Replacing the attributes every call keeps an earlier string's underline from carrying over.
  pango_layout_set_attributes(layout_, attrs);
  pango_attr_list_unref(attrs);
  pango_layout_set_text(layout_, utf8.c_str(), static_cast<int>(utf8.size()));
  return layout_;
}

void CairoCanvas::DrawString(const Rect& r, const std::string& utf8, const FontSpec& font, Color c,
                             uint32_t align) {
  if (r.IsEmpty() || utf8.empty()) return;
  PangoLayout* layout = Layout(utf8, font);
  pango_layout_set_width(layout, r.Width() * PANGO_SCALE);
  if (align & ALIGN_SINGLELINE) {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    // With ellipsizing, height 0 limits the layout to its first line.
    pango_layout_set_height(layout, 0);  // one line
  } else {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // Height -1 lets wrapped text take as many lines as it needs.
    pango_layout_set_height(layout, -1);
  }
  pango_layout_set_alignment(layout, (align & ALIGN_CENTER)  ? PANGO_ALIGN_CENTER
                                     : (align & ALIGN_RIGHT) ? PANGO_ALIGN_RIGHT
                                                             : PANGO_ALIGN_LEFT);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  int y = r.top;
  if (align & ALIGN_VCENTER) {
    // Example: a box 30 high and text 16 high give y = top + 7; taller text starts above top and
    // the clip cuts it.
    y = r.top + (r.Height() - h) / 2;
  } else if (align & ALIGN_BOTTOM) {
    y = r.bottom - h;
  }
  cairo_save(cr_);
  cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
  cairo_clip(cr_);
  SetColor(c);
  cairo_move_to(cr_, r.left, y);
  pango_cairo_show_layout(cr_, layout);
  cairo_restore(cr_);
}

Size CairoCanvas::MeasureText(const std::string& utf8, const FontSpec& font) {
  PangoLayout* layout = Layout(utf8, font);
  // Clears any wrap width an earlier DrawString set, so the size measured is that of one unwrapped
  // run.
  pango_layout_set_width(layout, -1);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  return {w, h};
}

void CairoCanvas::PushClip(const Rect& r) {
  cairo_save(cr_);
  // Negative sizes become an empty clip, so nothing draws until the matching PopClip.
  cairo_rectangle(cr_, r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
  cairo_clip(cr_);
  ++depth_;
}

void CairoCanvas::PopClip() {
  // A pop without a push is ignored, so it never restores a state this canvas did not save.
  if (depth_ == 0) return;
  cairo_restore(cr_);
  --depth_;
}

}  // namespace ui
