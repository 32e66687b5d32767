#include "ui/backend/win32/win32_canvas_win.h"

// GDI+ needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "ui/backend/win32/win32_backend_win.h"
#include "ui/core/control.h"

namespace ui {
namespace {

namespace gp = Gdiplus;
namespace gx = Gdiplus::DllExports;

// A colour written without alpha is opaque.
gp::ARGB ToArgb(Color c) { return (c >> 24) == 0 ? (c | 0xFF000000u) : c; }

// The native copy of one decoded image: premultiplied BGRA pixels the
// bitmap points into. Skin images live as long as their skin, so copies are
// kept for the process (a copy may be in use on another thread's pass).
struct NativeImage {
  std::vector<uint8_t> bgra;
  gp::GpBitmap* bitmap = nullptr;
  int width = 0;
  int height = 0;
};

std::mutex& ImagesMutex() {
  static std::mutex& m = *new std::mutex;
  return m;
}
std::unordered_map<const Image*, std::unique_ptr<NativeImage>>& Images() {
  static auto& images = *new std::unordered_map<const Image*, std::unique_ptr<NativeImage>>;
  return images;
}

// A string format without GDI+'s extra padding, so drawn text sits where
// it was measured (as on the other back ends). Caller deletes it.
gp::GpStringFormat* NewFormat(INT flags) {
  gp::GpStringFormat* base = nullptr;
  gp::GpStringFormat* fmt = nullptr;
  if (gx::GdipStringFormatGetGenericTypographic(&base) != gp::Ok ||
      gx::GdipCloneStringFormat(base, &fmt) != gp::Ok)
    return nullptr;
  gx::GdipSetStringFormatFlags(fmt, flags | gp::StringFormatFlagsMeasureTrailingSpaces);
  return fmt;
}

gp::GpBitmap* BitmapFor(const Image& image) {
  std::lock_guard<std::mutex> lock(ImagesMutex());
  auto& slot = Images()[&image];
  if (slot && slot->width == image.width && slot->height == image.height) return slot->bitmap;
  // A different image at a reused address: the old copy stays (it may be
  // drawn right now elsewhere); this one replaces it in the table.
  if (slot) slot.release();
  auto n = std::make_unique<NativeImage>();
  n->width = image.width;
  n->height = image.height;
  n->bgra.resize(static_cast<size_t>(image.width) * image.height * 4);
  const uint8_t* s = image.rgba.data();
  uint8_t* d = n->bgra.data();
  for (size_t i = 0, count = static_cast<size_t>(image.width) * image.height; i < count; ++i) {
    const unsigned a = s[3];
    d[0] = static_cast<uint8_t>(s[2] * a / 255);
    d[1] = static_cast<uint8_t>(s[1] * a / 255);
    d[2] = static_cast<uint8_t>(s[0] * a / 255);
    d[3] = static_cast<uint8_t>(a);
    s += 4;
    d += 4;
  }
  if (image.width > 0 && image.height > 0 &&
      gx::GdipCreateBitmapFromScan0(image.width, image.height, image.width * 4,
                                    PixelFormat32bppPARGB, n->bgra.data(), &n->bitmap) != gp::Ok)
    n->bitmap = nullptr;
  slot = std::move(n);
  return slot->bitmap;
}

}  // namespace

bool StartGdiplus() {
  static const bool started = [] {
    ULONG_PTR token = 0;
    gp::GdiplusStartupInput in;
    // Never shut down: windows of any thread may paint until the process ends.
    return gp::GdiplusStartup(&token, &in, nullptr) == gp::Ok;
  }();
  return started;
}

GdiplusCanvas::GdiplusCanvas(HDC dc) {
  if (gx::GdipCreateFromHDC(dc, &g_) != gp::Ok) {
    g_ = nullptr;
    return;
  }
  gx::GdipSetSmoothingMode(g_, gp::SmoothingModeNone);
  gx::GdipSetTextRenderingHint(g_, gp::TextRenderingHintAntiAliasGridFit);
  gx::GdipSetPageUnit(g_, gp::UnitPixel);
}

GdiplusCanvas::~GdiplusCanvas() {
  for (auto& [key, font] : fonts_) gx::GdipDeleteFont(font);
  if (g_) gx::GdipDeleteGraphics(g_);
}

void GdiplusCanvas::FillRect(const Rect& r, Color c) {
  if (!g_ || r.IsEmpty()) return;
  gp::GpSolidFill* brush = nullptr;
  if (gx::GdipCreateSolidFill(ToArgb(c), &brush) != gp::Ok) return;
  gx::GdipFillRectangleI(g_, brush, r.left, r.top, r.Width(), r.Height());
  gx::GdipDeleteBrush(brush);
}

void GdiplusCanvas::DrawRectOutline(const Rect& r, int width, Color c) {
  if (r.IsEmpty() || width <= 0) return;
  // Inside the rectangle, as the other back ends draw it.
  const int w = std::min(width, std::min(r.Width(), r.Height()) / 2 + 1);
  FillRect({r.left, r.top, r.right, r.top + w}, c);
  FillRect({r.left, r.bottom - w, r.right, r.bottom}, c);
  FillRect({r.left, r.top + w, r.left + w, r.bottom - w}, c);
  FillRect({r.right - w, r.top + w, r.right, r.bottom - w}, c);
}

void GdiplusCanvas::DrawBitmap(const BitmapDraw& d) {
  if (!g_ || !d.image || d.source.IsEmpty() || d.dest.IsEmpty() || d.alpha <= 0) return;
  gp::GpBitmap* bmp = BitmapFor(*d.image);
  if (!bmp) return;
  gp::GpImageAttributes* attr = nullptr;
  gx::GdipCreateImageAttributes(&attr);
  // Mirrored edges: a stretched slice never pulls in its neighbour's pixels.
  if (attr) gx::GdipSetImageAttributesWrapMode(attr, gp::WrapModeTileFlipXY, 0, FALSE);
  if (attr && d.alpha < 255) {
    gp::ColorMatrix m{};
    for (int i = 0; i < 5; ++i) m.m[i][i] = 1.0f;
    m.m[3][3] = d.alpha / 255.0f;
    gx::GdipSetImageAttributesColorMatrix(attr, gp::ColorAdjustTypeDefault, TRUE, &m, nullptr,
                                          gp::ColorMatrixFlagsDefault);
  }
  const bool same = d.source.Width() == d.dest.Width() && d.source.Height() == d.dest.Height();
  gx::GdipSetInterpolationMode(g_, same ? gp::InterpolationModeNearestNeighbor
                                        : gp::InterpolationModeHighQualityBilinear);
  gx::GdipSetPixelOffsetMode(g_, gp::PixelOffsetModeHalf);
  gx::GdipDrawImageRectRectI(g_, bmp, d.dest.left, d.dest.top, d.dest.Width(), d.dest.Height(),
                             d.source.left, d.source.top, d.source.Width(), d.source.Height(),
                             gp::UnitPixel, attr, nullptr, nullptr);
  gx::GdipSetPixelOffsetMode(g_, gp::PixelOffsetModeDefault);
  if (attr) gx::GdipDisposeImageAttributes(attr);
}

gp::GpFont* GdiplusCanvas::FontFor(const FontSpec& desc) {
  const std::string key = desc.name + '\n' + std::to_string(desc.size) + (desc.bold ? "b" : "") +
                          (desc.italic ? "i" : "") + (desc.underline ? "u" : "");
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  gp::GpFontFamily* family = nullptr;
  // A face the system lacks: the usual UI faces stand in, then whatever
  // sans-serif the system has (systems without the Windows fonts, such as
  // wine on a plain Linux box, have DejaVu or Noto).
  static const wchar_t* const kFallbacks[] = {L"Segoe UI", L"Tahoma", L"Microsoft Sans Serif",
                                              L"Arial", L"DejaVu Sans", L"Noto Sans CJK SC"};
  const std::wstring name = Widen(desc.name);
  if (!name.empty() && gx::GdipCreateFontFamilyFromName(name.c_str(), nullptr, &family) != gp::Ok)
    family = nullptr;
  for (const wchar_t* f : kFallbacks) {
    if (family) break;
    if (gx::GdipCreateFontFamilyFromName(f, nullptr, &family) != gp::Ok) family = nullptr;
  }
  if (!family && gx::GdipGetGenericFontFamilySansSerif(&family) != gp::Ok) family = nullptr;
  int style = gp::FontStyleRegular;
  if (desc.bold) style |= gp::FontStyleBold;
  if (desc.italic) style |= gp::FontStyleItalic;
  if (desc.underline) style |= gp::FontStyleUnderline;
  gp::GpFont* font = nullptr;
  // Sizes are pixels, as the layouts give them.
  if (!family || gx::GdipCreateFont(family, static_cast<gp::REAL>(desc.size > 0 ? desc.size : 12),
                                    style, gp::UnitPixel, &font) != gp::Ok)
    font = nullptr;
  if (family) gx::GdipDeleteFontFamily(family);
  fonts_[key] = font;
  return font;
}

void GdiplusCanvas::DrawString(const Rect& r, const std::string& utf8, const FontSpec& desc,
                               Color c, uint32_t align) {
  if (!g_ || r.IsEmpty() || utf8.empty()) return;
  gp::GpFont* font = FontFor(desc);
  if (!font) return;
  gp::GpStringFormat* fmt = NewFormat((align & ALIGN_SINGLELINE) ? gp::StringFormatFlagsNoWrap : 0);
  if (!fmt) return;
  gx::GdipSetStringFormatAlign(fmt, (align & ALIGN_CENTER)  ? gp::StringAlignmentCenter
                                    : (align & ALIGN_RIGHT) ? gp::StringAlignmentFar
                                                            : gp::StringAlignmentNear);
  gx::GdipSetStringFormatLineAlign(fmt, (align & ALIGN_VCENTER)  ? gp::StringAlignmentCenter
                                        : (align & ALIGN_BOTTOM) ? gp::StringAlignmentFar
                                                                 : gp::StringAlignmentNear);
  if (align & ALIGN_SINGLELINE) {
    gx::GdipSetStringFormatTrimming(fmt, gp::StringTrimmingEllipsisCharacter);
  } else {
    gx::GdipSetStringFormatTrimming(fmt, gp::StringTrimmingWord);
  }
  gp::GpSolidFill* brush = nullptr;
  if (gx::GdipCreateSolidFill(ToArgb(c), &brush) == gp::Ok) {
    const std::wstring text = Widen(utf8);
    const gp::RectF box(static_cast<gp::REAL>(r.left), static_cast<gp::REAL>(r.top),
                        static_cast<gp::REAL>(r.Width()), static_cast<gp::REAL>(r.Height()));
    gx::GdipDrawString(g_, text.c_str(), static_cast<INT>(text.size()), font, &box, fmt, brush);
    gx::GdipDeleteBrush(brush);
  }
  gx::GdipDeleteStringFormat(fmt);
}

Size GdiplusCanvas::MeasureText(const std::string& utf8, const FontSpec& desc) {
  gp::GpFont* font = g_ ? FontFor(desc) : nullptr;
  if (!font) return {};
  const std::wstring text = Widen(utf8);
  gp::GpStringFormat* fmt = NewFormat(gp::StringFormatFlagsNoWrap);
  if (!fmt) return {};
  const gp::RectF layout(0, 0, 100000.0f, 100000.0f);
  gp::RectF box;
  Size out;
  if (gx::GdipMeasureString(g_, text.c_str(), static_cast<INT>(text.size()), font, &layout, fmt,
                            &box, nullptr, nullptr) == gp::Ok) {
    out = {static_cast<int>(std::ceil(box.Width)), static_cast<int>(std::ceil(box.Height))};
  }
  gx::GdipDeleteStringFormat(fmt);
  return out;
}

void GdiplusCanvas::PushClip(const Rect& r) {
  if (!g_) return;
  gp::GraphicsState state = 0;
  gx::GdipSaveGraphics(g_, &state);
  states_.push_back(state);
  gx::GdipSetClipRectI(g_, r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()),
                       gp::CombineModeIntersect);
}

void GdiplusCanvas::PopClip() {
  if (!g_ || states_.empty()) return;
  gx::GdipRestoreGraphics(g_, states_.back());
  states_.pop_back();
}

}  // namespace ui
