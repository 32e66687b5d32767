#pragma once
// Control: the base of every element of a window's control tree. A control
// belongs to at most one parent, which owns it; a tree belongs to the paint
// manager of one window. UI thread of that window only.
//
// Attributes are set with SetAttribute (one name, one value) or with
// ApplyAttributeList, which takes the layout text form
//   name="value" other="value" ...
// as it stands: blanks between pairs (and at the end) are ignored and a
// repeated key is applied again, so the last one wins.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/core/types.h"

namespace ui {

class Canvas;
class Container;
enum class CursorShape;
class Control;
class ListContainerElement;
class PaintManager;

// Horizontal and vertical text alignment (the "align" attribute).
enum TextAlign : uint32_t {
  ALIGN_LEFT = 0x00,
  ALIGN_CENTER = 0x01,
  ALIGN_RIGHT = 0x02,
  ALIGN_TOP = 0x00,
  ALIGN_VCENTER = 0x04,
  ALIGN_BOTTOM = 0x08,
  ALIGN_SINGLELINE = 0x20,
};

// Input delivered to a control by its paint manager.
enum class EventType {
  MouseEnter,
  MouseLeave,
  MouseMove,
  ButtonDown,
  ButtonUp,
  DoubleClick,
  ContextMenu,
  ScrollWheel,  // wheel: delta in `wheel` (120 per notch, positive = away from the user)
  KeyDown,      // key: UIVK_* in `key`
  Char,         // text: UTF-8 in `text`
  SetFocus,
  KillFocus,
  Timer,        // key: the control's own timer id
  Composition,  // input method pre-edit text: UTF-8 in `text` (empty: composition ended)
};

struct UIEvent {
  EventType type = EventType::MouseMove;
  Control* target = nullptr;  // the control the input was aimed at (may be a descendant)
  Point mouse;                // client coordinates
  uint32_t key = 0;
  int wheel = 0;
  bool shift = false;
  bool control = false;  // KeyDown: the Ctrl key is held
  const std::string* text = nullptr;
};

// Rarely used attributes live outside the control so a row of labels stays small.
struct ControlExtras;

class Control {
 public:
  Control();
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Class name as layouts and hit tests see it: "ControlUI", "LabelUI", "ButtonUI", ...
  virtual const char* GetClass() const { return "ControlUI"; }
  // Registers the layout element name of this class.
  static void Register();

  const std::string& GetName() const { return name_; }
  void SetName(std::string_view name);
  virtual const std::string& GetText() const { return text_; }
  virtual void SetText(std::string_view text);
  const std::string& GetToolTip() const;
  void SetToolTip(std::string_view text);
  const std::string& GetUserData() const;
  void SetUserData(std::string_view data);

  // Own flags, and the effective ones that also consider every ancestor.
  bool IsVisible() const { return visible_; }
  virtual void SetVisible(bool visible = true);
  bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled = true);
  bool IsVisibleInTree() const;
  bool IsEnabledInTree() const;
  bool IsMouseEnabled() const { return mouse_; }
  void SetMouseEnabled(bool on) { mouse_ = on; }
  bool IsKeyboardEnabled() const { return keyboard_; }
  void SetKeyboardEnabled(bool on) { keyboard_ = on; }
  // Whether Tab and clicks give this control the keyboard focus.
  virtual bool IsFocusable() const { return false; }
  bool IsFocused() const { return focused_; }
  void SetFocus();

  // Placement.
  bool IsFloat() const { return float_; }
  void SetFloat(bool on);
  // For a floating control: left/top/right/bottom relative to the parent's
  // top-left. For any control it also fixes the width and height.
  Rect GetFloatPos() const;
  void SetFloatPos(const Rect& r);
  int GetFixedWidth() const { return fixed_.cx; }
  int GetFixedHeight() const { return fixed_.cy; }
  void SetFixedWidth(int cx);
  void SetFixedHeight(int cy);
  int GetMinWidth() const;
  int GetMaxWidth() const;
  int GetMinHeight() const;
  int GetMaxHeight() const;
  void SetMinWidth(int v);
  void SetMaxWidth(int v);
  void SetMinHeight(int v);
  void SetMaxHeight(int v);
  Rect GetPadding() const { return padding_.ToRect(); }
  void SetPadding(const Rect& r);
  // The fixed size clamped by min/max; 0 in a dimension means "stretch".
  Size EstimateSize() const;

  // The laid-out rectangle in client coordinates of the window.
  const Rect& GetPos() const { return pos_; }
  virtual void SetPos(const Rect& r);

  // Look.
  Color GetBkColor() const { return bk_color_; }
  void SetBkColor(Color c);
  Color GetBorderColor() const;
  void SetBorderColor(Color c);
  int GetBorderSize() const { return border_size_; }
  void SetBorderSize(int px);
  const std::string& GetBkImage() const;
  void SetBkImage(std::string_view image);
  const std::string& GetForeImage() const;
  void SetForeImage(std::string_view image);

  // Attributes in layout form.
  virtual void SetAttribute(std::string_view name, std::string_view value);
  void ApplyAttributeList(std::string_view list);

  // Tree.
  Container* GetParent() const { return parent_; }
  PaintManager* GetManager() const { return manager_; }
  // Depth-first search of this subtree (this control included); first match wins.
  virtual Control* FindByName(std::string_view name);
  // Deepest visible, mouse-enabled control of this subtree under the point.
  virtual Control* FindAt(Point p);

  // Routing hooks: the paint manager and the layout builder reach children,
  // text input, pointer shapes and option groups through these, never by
  // casting to a concrete control (defaults in control_routing.cpp).
  virtual int GetChildCount() const;
  virtual Control* GetChildAt(int index) const;
  // Whether layout elements nested in this one become its children, and
  // adding one (false: refused, the caller keeps it).
  virtual bool TakesChildren() const;
  virtual bool AddChild(Control* child);
  // A text field that takes typed text now (enabled, not read-only), and
  // where its caret is (client coordinates) for the input method's window.
  virtual bool WantsTextInput() const;
  virtual Rect GetCaretRect() const;
  // The pointer's shape over this control.
  virtual CursorShape GetCursor() const;
  // Whether this control is an option of `group` (see Option).
  virtual bool IsInGroup(std::string_view group) const;
  // The row interface when this control is a list row (see List), else nullptr.
  virtual ListContainerElement* AsListElement();

  // Repaint and relayout requests go to the paint manager.
  void Invalidate();
  void NeedUpdate();
  void NeedParentUpdate();

  // Input. Returns true when the control handled the event; unhandled
  // mouse events bubble to the parent.
  virtual bool DoEvent(UIEvent& event);
  // Draws the control (and children) clipped to `clip`.
  virtual void Paint(Canvas& canvas, const Rect& clip);

  // Called by the paint manager when the control joins or leaves a tree.
  virtual void SetManager(PaintManager* manager, Container* parent);

 protected:
  virtual void PaintBkColor(Canvas& canvas);
  virtual void PaintBkImage(Canvas& canvas);
  virtual void PaintStatusImage(Canvas& canvas);
  virtual void PaintText(Canvas& canvas);
  virtual void PaintBorder(Canvas& canvas);
  ControlExtras& Extras();
  const ControlExtras* ExtrasIfAny() const { return extras_.get(); }

  PaintManager* manager_ = nullptr;
  Container* parent_ = nullptr;
  std::string name_;
  std::string text_;
  Rect pos_;
  Size fixed_;
  PackedRect padding_;
  Color bk_color_ = 0;
  uint8_t border_size_ = 0;
  bool visible_ : 1 = true;
  bool enabled_ : 1 = true;
  bool mouse_ : 1 = true;
  bool keyboard_ : 1 = true;
  bool float_ : 1 = false;
  bool focused_ : 1 = false;

 private:
  friend class PaintManager;  // keeps focused_ in step with its focus
  std::unique_ptr<ControlExtras> extras_;
};

// The class names as GetClass() and window code spell them
// (FindControlAs<ButtonUI>("btn_connect")).
using ControlUI = Control;

}  // namespace ui
