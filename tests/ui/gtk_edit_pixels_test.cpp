// Real pixels of the GTK canvas (cairo and pango) for what the library adds
// on top of plain controls: the edit's caret and selection, and a list's
// scroll bar thumb, drawn by the window's own paint into an image surface.
// Needs an X display (CI starts Xvfb): fails without one.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "test_window.h"
#include "ui/gtk_fixture.h"
#include "ui/controls/edit.h"
#include "ui/controls/list.h"

namespace {

const char kLayout[] = R"(<Window size="300,200"><VerticalLayout bkcolor="#FFFFFFFF">
  <Edit name="ed" height="40" text="WWWWWW" textcolor="#FF000000" selbkcolor="#FF0000FF"/>
  <List name="list" height="100" scrollthumbcolor="#FFFF0000" scrolltrackcolor="#FF00FF00">
    <ListContainerElement height="60"/><ListContainerElement height="60"/>
    <ListContainerElement height="60"/>
  </List>
</VerticalLayout></Window>)";

// The window's paint pass into an image; pixels as 0xRRGGBB.
class Frame {
 public:
  explicit Frame(ui::WindowWnd& wnd) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 200);
    cairo_t* cr = cairo_create(surface_);
    ui::CurrentGtk()->HostOf(wnd)->Draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
  }
  ~Frame() { cairo_surface_destroy(surface_); }
  uint32_t At(ui::Point p) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    return *reinterpret_cast<const uint32_t*>(data + p.y * stride + p.x * 4) & 0xFFFFFF;
  }

 private:
  cairo_surface_t* surface_;
};

TEST(GtkEditPixels, CaretSelectionAndScrollThumbReachTheScreen) {
  std::string error;
  ASSERT_TRUE(uitest::InstallGtk(&error)) << "needs an X display: " << error;
  uitest::TestWindow wnd(kLayout);
  ASSERT_TRUE(wnd.Create(nullptr, "pixels", ui::UIWS_POPUP, 0, 0, 0, 300, 200));
  wnd.ShowWindow(true, false);
  ui::CurrentGtk()->Pump();
  auto* ed = wnd.pm.FindControlAs<ui::EditUI>("ed");
  ASSERT_TRUE(ed);
  wnd.pm.SetFocus(ed);
  ed->SetSel(6, 6);
  { Frame first(wnd); }  // lays the text out (pango measures it)
  // The caret after the last W: a dark column between the text's end and the edge.
  const ui::Rect caret = ed->GetCaretRect();
  ASSERT_GT(caret.left, 10);
  ASSERT_LT(caret.left, 280);
  {
    Frame f(wnd);
    EXPECT_EQ(f.At({caret.left, caret.top + caret.Height() / 2}), 0x000000u) << "no caret";
    EXPECT_EQ(f.At({caret.left + 8, caret.top + caret.Height() / 2}), 0xFFFFFFu);
  }
  // Select the first three letters: blue behind them, nothing after.
  ed->SetSel(0, 3);
  {
    Frame f(wnd);
    const ui::Rect c = ed->GetCaretRect();  // at the selection's end
    EXPECT_EQ(f.At({1, c.top + 1}), 0x0000FFu) << "selection background";
    EXPECT_EQ(f.At({caret.left - 2, c.top + 1}), 0xFFFFFFu) << "past the selection";
  }
  // The list scrolls (180 px in 100): its thumb is drawn in its colour, and moves.
  auto* list = wnd.pm.FindControlAs<ui::ListUI>("list");
  const ui::Rect thumb = list->GetScrollThumbRect(true);
  ASSERT_FALSE(thumb.IsEmpty());
  {
    Frame f(wnd);
    EXPECT_EQ(f.At(thumb.Center()), 0xFF0000u) << "thumb";
    EXPECT_EQ(f.At({thumb.Center().x, thumb.bottom + 2}), 0x00FF00u) << "track";
  }
  list->SetScrollPos({0, 80});
  {
    Frame f(wnd);
    EXPECT_EQ(f.At({thumb.Center().x, thumb.top + 1}), 0x00FF00u) << "thumb did not move";
    EXPECT_EQ(f.At(list->GetScrollThumbRect(true).Center()), 0xFF0000u);
  }
  wnd.Destroy();
}

}  // namespace
