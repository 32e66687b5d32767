#pragma once
// CIrregularWindow: the main window's shaped background. It owns a layered
// top-level window of class "__IrregularWindowClass" that shows an image
// with per-pixel alpha (the soft edge around the main window); the main
// window is attached to it, drawn with the colour key transparent, and kept
// on top of the background: the background's moves and sizes carry the main
// window along, and a press on the background drags both.
//
// Use (main window): construct, RegisterWindowClass and, when it succeeds,
// CreateLayeredWindow; create the main window owned by BackgroundWindow();
// at the main window's creation AttachWindow(main, ExeDir +
// "skin/default/bg.dll"). The main window deletes this object in its
// destructor, which destroys the background window.
//
// UI thread only (the thread that created the background window).
#include <cstdint>
#include <memory>
#include <string>

#include "ui/core/window_wnd.h"

class CIrregularWindow {
 public:
  // `colorKey`: COLORREF (0x00BBGGRR) of the main window's transparent pixels.
  explicit CIrregularWindow(uint32_t colorKey = 0xFF00FF);
  virtual ~CIrregularWindow();
  CIrregularWindow(const CIrregularWindow&) = delete;
  CIrregularWindow& operator=(const CIrregularWindow&) = delete;

  // Makes the window class known; false when it cannot be registered.
  virtual bool RegisterWindowClass();
  // Creates the background window (layered, overlapped, titled with the
  // text of "volanacc", no owner) and shows it; false when no window results.
  virtual bool CreateLayeredWindow();

  // Attaches the main window once: it becomes layered with the colour key
  // transparent and the background shows the image at `imagePath`. False
  // when a window is already attached or `main` has no window.
  bool AttachWindow(ui::WindowWnd* main, const std::string& imagePath);
  // Shows the image (per-pixel alpha) as the background and takes its size.
  // An empty path changes nothing; an image that cannot be read leaves the
  // background as it was (fully transparent before the first image).
  void SetBackgroundImage(const std::string& imagePath);
  // Centres the background on its owner, or on the primary work area when
  // it has none, kept inside that work area (a too-big window at its
  // left/top). Size, stacking and activation stay.
  void CenterOnOwner();

  // The background window (owner of the main window); nullptr before
  // CreateLayeredWindow succeeded.
  ui::WindowWnd* BackgroundWindow() const;
  ui::WindowWnd* AttachedWindow() const { return attached_; }
  uint32_t ColorKey() const { return colorKey_; }
  const std::string& BackgroundImagePath() const { return imagePath_; }

 private:
  class BackgroundWnd;

  // Deletes itself with its window (which may go first, taking the main
  // window along); each side clears its pointer to the other.
  BackgroundWnd* background_ = nullptr;
  ui::WindowWnd* attached_ = nullptr;
  uint32_t colorKey_;
  std::string imagePath_;
  bool registered_ = false;
};
