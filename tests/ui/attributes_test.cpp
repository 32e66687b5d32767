// Attribute texts as the windows write them, applied exactly.
#include <gtest/gtest.h>

#include "ui/core/attributes.h"
#include "ui/controls/button.h"
#include "ui/core/container.h"
#include "ui/controls/edit.h"
#include "ui/controls/label.h"
#include "ui/controls/list.h"
#include "ui/controls/progress.h"

namespace {

using ui::AttributePairs;

// Each case gives the input, the expected return value, and the pairs collected in order; on
// failure the pairs parsed before the first broken pair must still be in `got`.
TEST(AttributeList, SplitsPairsAsWritten) {
  struct Case {
    const char* text;
    bool ok;
    AttributePairs pairs;
  };
  const Case cases[] = {
      {"height=\"35\" ", true, {{"height", "35"}}},
      {"", true, {}},
      {"   ", true, {}},
      // Repeated key: both kept, in order, so the last one wins when applied.
      {"textpadding=\"2,0,0,0\" textpadding=\"0,12,0,0\" font=\"2\" ",
       true,
       {{"textpadding", "2,0,0,0"}, {"textpadding", "0,12,0,0"}, {"font", "2"}}},
      // Two blanks between pairs and one at the end.
      {"name=\"PPTP\" align=\"left\"  height=\"15\" ",
       true,
       {{"name", "PPTP"}, {"align", "left"}, {"height", "15"}}},
      // A value holding quotes of the other kind and blanks.
      {"bkimage=\"file='a.png' source='0,0,10,10'\"",
       true,
       {{"bkimage", "file='a.png' source='0,0,10,10'"}}},
      {"a='x y' b=plain", true, {{"a", "x y"}, {"b", "plain"}}},
      {"text=\"\"", true, {{"text", ""}}},
      // Broken pairs end the parse; what came before survives.
      {"name=\"ok\" text=\"unterminated", false, {{"name", "ok"}}},
      {"name=\"ok\" =\"x\"", false, {{"name", "ok"}}},
      {"novalue", false, {}},
  };
  for (const Case& c : cases) {
    AttributePairs got;
    // The input is streamed into each failure message so the failing case can be identified.
    EXPECT_EQ(ui::ParseAttributeList(c.text, got), c.ok) << c.text;
    EXPECT_EQ(got, c.pairs) << c.text;
  }
}

TEST(AttributeValues, ParseLeniently) {
  // ParseColor reads hex after a leading # or 0x; eight digits are taken as the full value, while
  // six get 0xFF on top.
  EXPECT_EQ(ui::ParseColor("#FFB16FA1"), 0xFFB16FA1u);
  EXPECT_EQ(ui::ParseColor("#FF666666"), 0xFF666666u);
  EXPECT_EQ(ui::ParseColor("#123456"), 0xFF123456u);  // RGB is opaque
  EXPECT_EQ(ui::ParseColor("0x80FFFFFF"), 0x80FFFFFFu);
  // A non-hex digit gives 0, and so do more than eight digits, instead of a truncated value.
  EXPECT_EQ(ui::ParseColor("#GG0000"), 0u);
  EXPECT_EQ(ui::ParseColor("#123456789"), 0u);
  // ParseRect reads up to four comma-separated integers, with blanks around them allowed; fields
  // left out are 0, and unreadable text gives an all-zero rect.
  EXPECT_EQ(ui::ParseRect("10,12,0,0"), (ui::Rect{10, 12, 0, 0}));
  EXPECT_EQ(ui::ParseRect(" 1, -2 ,3"), (ui::Rect{1, -2, 3, 0}));
  EXPECT_EQ(ui::ParseRect("x"), (ui::Rect{}));
  EXPECT_EQ(ui::ParseSize("800,572"), (ui::Size{800, 572}));
  // 99999999 * 10 + 9 is 999999999: the 14-digit input stops growing at that value instead of
  // wrapping.
  EXPECT_EQ(ui::ParseInt("99999999999999"), 99999999 * 10 + 9);  // saturates, no overflow
  EXPECT_TRUE(ui::ParseBool("true"));
  EXPECT_FALSE(ui::ParseBool("false"));
  // Only the exact text "true" counts as true; any other word, "yes" included, reads as false.
  EXPECT_FALSE(ui::ParseBool("yes"));
}

// The node-list row: every control gets its attribute text exactly as the
// list builds it, and the effect is checked on the control.
TEST(AttributeList, NodeRowTextsApplyAsWritten) {
  ui::ListContainerElement row;
  // The trailing blank that the list builder leaves after the last pair is accepted.
  row.ApplyAttributeList("height=\"35\" ");
  EXPECT_EQ(row.GetFixedHeight(), 35);

  ui::HorizontalLayout first;
  first.ApplyAttributeList("name=\"first_area\" float=\"false\" width=\"180\" ");
  EXPECT_EQ(first.GetName(), "first_area");
  EXPECT_FALSE(first.IsFloat());
  EXPECT_EQ(first.GetFixedWidth(), 180);

  // A plain Control accepts the shared layout attributes: name, float, padding, size and
  // background image.
  ui::Control flag;
  // The flag file arrives with its quotes, as the row builder pastes it in.
  flag.ApplyAttributeList(
      "name=\"flag_ico\" float=\"false\" padding=\"10,12,0,0\" width=\"16\" height=\"12\" "
      "bkimage=\"hongkong.png\"");
  EXPECT_EQ(flag.GetName(), "flag_ico");
  EXPECT_EQ(flag.GetPadding(), (ui::Rect{10, 12, 0, 0}));
  EXPECT_EQ(flag.GetFixedWidth(), 16);
  EXPECT_EQ(flag.GetFixedHeight(), 12);
  EXPECT_EQ(flag.GetBkImage(), "hongkong.png");

  ui::Label name;
  name.ApplyAttributeList(
      "textcolor=\"#FF666666\" font=\"2\" align=\"left\" textpadding=\"13,12,0,0\"");
  EXPECT_EQ(name.GetTextColor(), 0xFF666666u);
  EXPECT_EQ(name.GetFont(), 2);
  // Only the low two bits of the text style are compared, so other style bits the label may set do
  // not affect the check.
  EXPECT_EQ(name.GetTextStyle() & 0x03u, ui::ALIGN_LEFT);
  EXPECT_EQ(name.GetTextPadding(), (ui::Rect{13, 12, 0, 0}));

  ui::Label desc;
  desc.ApplyAttributeList(
      "textcolor=\"#FF666666\" float=\"false\" width=\"312\" align=\"left\" "
      "textpadding=\"0,12,0,0\" font=\"2\" ");
  EXPECT_EQ(desc.GetFixedWidth(), 312);
  EXPECT_EQ(desc.GetTextPadding(), (ui::Rect{0, 12, 0, 0}));

  ui::Container bar_box;
  // inset and padding are separate attributes on a container, and both are checked after one call.
  bar_box.ApplyAttributeList(
      "float=\"false\" inset=\"0,2,0,2\" align=\"center\" height=\"11\" padding=\"0,12,0,0\" "
      "width=\"50\"");
  EXPECT_EQ(bar_box.GetInset(), (ui::Rect{0, 2, 0, 2}));
  EXPECT_EQ(bar_box.GetFixedHeight(), 11);
  EXPECT_EQ(bar_box.GetFixedWidth(), 50);
  EXPECT_EQ(bar_box.GetPadding(), (ui::Rect{0, 12, 0, 0}));

  ui::Progress bar;
  // A progress bar takes align into its text style, the same way a label does.
  bar.ApplyAttributeList("align=\"center\"");
  EXPECT_EQ(bar.GetTextStyle() & 0x03u, ui::ALIGN_CENTER);

  // The usage label carries textpadding twice: the second one holds.
  ui::Label percent;
  percent.ApplyAttributeList(
      "align=\"left\" textcolor=\"#FF666666\" textpadding=\"2,0,0,0\" "
      "textpadding=\"0,12,0,0\" font=\"2\" ");
  // The first textpadding, 2,0,0,0, is fully replaced rather than merged with the second.
  EXPECT_EQ(percent.GetTextPadding(), (ui::Rect{0, 12, 0, 0}));

  // Highlighting and locking texts.
  name.ApplyAttributeList("textcolor=\"#FFB16FA1\" font=\"2\"");
  // A second attribute text on an already configured label replaces the colour it names.
  EXPECT_EQ(name.GetTextColor(), 0xFFB16FA1u);
  ui::List list;
  // mousechild can be switched off and back on by later texts on the same list.
  list.ApplyAttributeList("mousechild=\"false\"");
  EXPECT_FALSE(list.IsMouseChildEnabled());
  list.ApplyAttributeList("mousechild=\"true\"");
  EXPECT_TRUE(list.IsMouseChildEnabled());
}

TEST(AttributeList, ChooserItemTextsApplyAsWritten) {
  ui::ListContainerElement item;
  item.ApplyAttributeList("name=\"OVPN-UDP\" height=\"25\" align=\"center\"");
  EXPECT_EQ(item.GetName(), "OVPN-UDP");
  EXPECT_EQ(item.GetFixedHeight(), 25);

  ui::Button button;
  // The double blank after align="left" is skipped, and every text colour the button holds is set
  // from one call.
  button.ApplyAttributeList(
      "name=\"OVPN-UDP\" align=\"left\"  height=\"15\" textpadding=\"20,5,0,0\" "
      "text=\"OpenVPN UDP\" font=\"0\" textcolor=\"#FF666666\" hottextcolor=\"#FFFFFFFF\" "
      "pushedtextcolor=\"#FFFFFFFF\" ");
  EXPECT_EQ(button.GetName(), "OVPN-UDP");
  EXPECT_EQ(button.GetText(), "OpenVPN UDP");
  EXPECT_EQ(button.GetFixedHeight(), 15);
  EXPECT_EQ(button.GetTextPadding(), (ui::Rect{20, 5, 0, 0}));
  EXPECT_EQ(button.GetFont(), 0);
  EXPECT_EQ(button.GetTextColor(), 0xFF666666u);
  EXPECT_EQ(button.GetHotTextColor(), 0xFFFFFFFFu);
  EXPECT_EQ(button.GetPushedTextColor(), 0xFFFFFFFFu);

  // The DNS rows of the settings window.
  ui::Label dns;
  // Names and texts may contain dots, as in a DNS address.
  dns.ApplyAttributeList(
      "name=\"8.8.8.8\" text=\"8.8.8.8\" height=\"20\" width=\"130\" align=\"left\" "
      "textpadding=\"5,5,5,0\" textcolor=\"#FF666666\"");
  EXPECT_EQ(dns.GetName(), "8.8.8.8");
  EXPECT_EQ(dns.GetText(), "8.8.8.8");
  EXPECT_EQ(dns.GetFixedWidth(), 130);
}

TEST(AttributeList, StateAttributes) {
  ui::Option opt;
  // Selection state, group, text colours and the five state images of an option all come from one
  // attribute text.
  opt.ApplyAttributeList(
      "group=\"tabs\" selected=\"true\" selectedtextcolor=\"#FF112233\" "
      "normalimage=\"n.png\" hotimage=\"h.png\" pushedimage=\"p.png\" "
      "disabledimage=\"d.png\" selectedimage=\"s.png\" disabledtextcolor=\"#FF999999\"");
  EXPECT_EQ(opt.GetGroup(), "tabs");
  EXPECT_TRUE(opt.IsSelected());
  EXPECT_EQ(opt.GetSelectedTextColor(), 0xFF112233u);
  EXPECT_EQ(opt.GetNormalImage(), "n.png");
  EXPECT_EQ(opt.GetHotImage(), "h.png");
  EXPECT_EQ(opt.GetPushedImage(), "p.png");
  EXPECT_EQ(opt.GetDisabledImage(), "d.png");
  EXPECT_EQ(opt.GetSelectedImage(), "s.png");
  EXPECT_EQ(opt.GetDisabledTextColor(), 0xFF999999u);

  ui::Edit edit;
  // visible and enabled given as false are applied along with the edit's own flags and the size
  // limits.
  edit.ApplyAttributeList("readonly=\"true\" password=\"true\" tooltip=\"who\" visible=\"false\" "
                          "enabled=\"false\" minwidth=\"5\" maxwidth=\"50\" minheight=\"3\" "
                          "maxheight=\"30\"");
  EXPECT_TRUE(edit.IsReadOnly());
  EXPECT_TRUE(edit.IsPasswordMode());
  EXPECT_EQ(edit.GetToolTip(), "who");
  EXPECT_FALSE(edit.IsVisible());
  EXPECT_FALSE(edit.IsEnabled());
  // Width 500 is above maxwidth 50, so the estimate becomes 50; height 1 is below minheight 3, so
  // it becomes 3.
  edit.ApplyAttributeList("width=\"500\" height=\"1\"");
  EXPECT_EQ(edit.EstimateSize(), (ui::Size{50, 3}));  // clamped by the limits

  ui::Progress bar;
  bar.ApplyAttributeList("min=\"10\" max=\"20\" value=\"15\" bkimage=\"jdt_back.png\" "
                         "foreimage=\"jdt3.png\"");
  EXPECT_EQ(bar.GetMinValue(), 10);
  EXPECT_EQ(bar.GetMaxValue(), 20);
  EXPECT_EQ(bar.GetValue(), 15);
  // (15 - 10) of a range of (20 - 10) is half, so 500 per mille.
  EXPECT_EQ(bar.FilledPermille(), 500);
  EXPECT_EQ(bar.GetForeImage(), "jdt3.png");
  bar.SetValue(150);  // more than max: kept, drawn full
  EXPECT_EQ(bar.GetValue(), 150);
  // A value of 150 against the range 10..20 is capped at 1000 per mille.
  EXPECT_EQ(bar.FilledPermille(), 1000);
  bar.SetMaxValue(10);  // empty range: no division by zero
  // With min and max both 10, the range is zero and the bar reports full.
  EXPECT_EQ(bar.FilledPermille(), 1000);

  ui::Control box;
  // A floating control takes its place from pos as left, top, right and bottom.
  box.ApplyAttributeList("float=\"true\" pos=\"5,6,25,16\" bkcolor=\"#FF000000\" "
                         "bordercolor=\"#FF00FF00\" bordersize=\"2\"");
  EXPECT_TRUE(box.IsFloat());
  EXPECT_EQ(box.GetFloatPos(), (ui::Rect{5, 6, 25, 16}));
  // The estimate is the size of pos: 25 - 5 = 20 wide and 16 - 6 = 10 high.
  EXPECT_EQ(box.EstimateSize(), (ui::Size{20, 10}));
  // bordersize is read as a plain integer alongside the border colour.
  EXPECT_EQ(box.GetBorderSize(), 2);
}

}  // namespace
