#pragma once
// The GDI+ canvas of one paint pass (flat API; GDI+ is started once per
// process by Win32Backend). Images get a native premultiplied copy once per
// decoded image. Thread of the paint pass.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "ui/core/backend_canvas.h"

namespace Gdiplus {
class GpGraphics;
class GpFont;
}  // namespace Gdiplus

namespace ui {

// Starts GDI+ for the process (any thread; the first call does it). False
// when GDI+ cannot start.
bool StartGdiplus();

class GdiplusCanvas : public Canvas {
 public:
  // Draws on `dc` (a memory DC holding the back buffer).
  explicit GdiplusCanvas(HDC dc);
  ~GdiplusCanvas() override;
  bool Valid() const { return g_ != nullptr; }

  void FillRect(const Rect& r, Color c) override;
  void DrawRectOutline(const Rect& r, int width, Color c) override;
  void DrawBitmap(const BitmapDraw& draw) override;
  void DrawString(const Rect& r, const std::string& utf8, const FontSpec& font, Color c,
                  uint32_t align) override;
  Size MeasureText(const std::string& utf8, const FontSpec& font) override;
  void PushClip(const Rect& r) override;
  void PopClip() override;

 private:
  Gdiplus::GpFont* FontFor(const FontSpec& desc);
  Gdiplus::GpGraphics* g_ = nullptr;
  std::vector<unsigned> states_;
  std::map<std::string, Gdiplus::GpFont*> fonts_;
};

}  // namespace ui
