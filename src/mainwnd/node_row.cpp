/*
 * Builds the rows of the node list lazily. Each row applies the shared row attributes when it is
 * made, and reads its stored record only in BuildContent. That step turns the record into the
 * flag, the name, description and delay labels, the usage bar, and hidden labels that are read
 * back by name. The attribute lists are parsed once per process, in Attrs. A latency text set
 * before the content exists waits in delay_ and goes into the "serv_delay" label when the content
 * is built; after that SetDelayText writes the label directly.
 */
#include "mainwnd/node_row.h"

#include <cstdio>

#include "mainwnd/node_list_model.h"
#include "ui/controls/label.h"
#include "ui/controls/progress.h"
#include "ui/core/attributes.h"
#include "ui/core/container.h"

namespace {

// Layout data of a row, applied as it stands.
constexpr char kRowAttrs[] = "height=\"35\" ";
constexpr char kBodyAttrs[] = "float=\"false\" ";
constexpr char kFirstAreaAttrs[] = "name=\"first_area\" float=\"false\" width=\"180\" ";
constexpr char kFlagAttrs[] =
    "name=\"flag_ico\" float=\"false\" padding=\"10,12,0,0\" width=\"16\" height=\"12\" bkimage=%s";
constexpr char kNameAttrs[] =
    "textcolor=\"#FF666666\" font=\"2\" align=\"left\" textpadding=\"13,12,0,0\"";
constexpr char kDescAttrs[] =
    "textcolor=\"#FF666666\" float=\"false\" width=\"312\" align=\"left\" textpadding=\"0,12,0,0\" "
    "font=\"2\" ";
constexpr char kDelayAttrs[] =
    "align=\"left\" textcolor=\"#FF666666\" textpadding=\"0,12,0,0\" width=\"75\" font=\"2\" ";
constexpr char kLastAreaAttrs[] = "name=\"last_area\" float=\"false\" width=\"95\" ";
constexpr char kBarBoxAttrs[] =
    "float=\"false\" inset=\"0,2,0,2\" align=\"center\" height=\"11\" padding=\"0,12,0,0\" "
    "width=\"50\"";
constexpr char kBarAttrs[] = "align=\"center\"";
constexpr char kPercentAttrs[] =
    "align=\"left\" textcolor=\"#FF666666\" textpadding=\"2,0,0,0\" textpadding=\"0,12,0,0\" "
    "font=\"2\" ";

// An attribute list parsed once by the library's own parser and applied
// pair by pair, as ApplyAttributeList applies the text.
class ParsedAttrs {
 public:
  // Parsing happens once here, so ApplyTo can run for every row without parsing the text again.
  explicit ParsedAttrs(std::string_view text) { ui::ParseAttributeList(text, pairs_); }
  void ApplyTo(ui::Control& c) const {
    for (const auto& [name, value] : pairs_) c.SetAttribute(name, value);
  }

 private:
  ui::AttributePairs pairs_;
};

// Creates a control and applies one parsed list to it; the caller adds it to a parent.
template <typename T>
T* Make(const ParsedAttrs& attrs) {
  T* c = new T();
  attrs.ApplyTo(*c);
  return c;
}

struct RowAttrs {
  ParsedAttrs row{kRowAttrs}, body{kBodyAttrs}, first{kFirstAreaAttrs}, name{kNameAttrs},
      desc{kDescAttrs}, delay{kDelayAttrs}, last{kLastAreaAttrs}, barBox{kBarBoxAttrs},
      bar{kBarAttrs}, percent{kPercentAttrs};
};

// Built on the first call and never destroyed, so the parsed lists stay valid for every row made
// later in the process.
const RowAttrs& Attrs() {
  static const RowAttrs& attrs = *new RowAttrs;
  return attrs;
}

// Hidden labels carry record fields the row does not show, such as "serv_ip", so they can be read
// back by name.
ui::Label* HiddenLabel(const std::string& name, const std::string& text) {
  auto* label = new ui::Label();
  label->SetName(name);
  label->SetText(text);
  label->SetVisible(false);
  return label;
}

}  // namespace

NodeRowElement::NodeRowElement(std::string record) : record_(std::move(record)) {
  Attrs().row.ApplyTo(*this);
}

void NodeRowElement::SetDelayText(std::string_view text) {
  if (IsContentBuilt()) {
    if (ui::Control* cell = FindByName("serv_delay")) cell->SetText(text);
    return;
  }
  // Before BuildContent the text is only stored; BuildContent puts it in the label.
  delay_ = text;
}

void NodeRowElement::BuildContent() {
  const NodeRow node = ReadNodeRow(record_);
  const RowAttrs& a = Attrs();
  auto* body = Make<ui::HorizontalLayout>(a.body);
  auto* first = Make<ui::HorizontalLayout>(a.first);
  // The flag's list differs by flag: its text is made and applied per row.
  std::string flagAttrs(sizeof(kFlagAttrs) + node.flag.size(), '\0');
  // The buffer holds the format text plus the flag, which is more than the result needs because
  // "%s" is dropped. snprintf returns the length it wrote, and resize cuts the unused tail. For a
  // 6-character flag, the result is kFlagAttrs without its "%s" and terminator, plus those 6
  // characters.
  flagAttrs.resize(static_cast<size_t>(std::snprintf(flagAttrs.data(), flagAttrs.size(), kFlagAttrs,
                                                     node.flag.c_str())));
  auto* flag = new ui::Control();
  flag->ApplyAttributeList(flagAttrs);
  first->Add(flag);
  auto* name = Make<ui::Label>(a.name);
  name->SetName("serv_name");
  name->SetText(node.nasname);
  first->Add(name);
  body->Add(first);
  auto* desc = Make<ui::Label>(a.desc);
  desc->SetName("serv_desc");
  desc->SetText(node.info);
  body->Add(desc);
  auto* delay = Make<ui::Label>(a.delay);
  delay->SetName("serv_delay");
  delay->SetText(delay_);
  body->Add(delay);
  auto* last = Make<ui::HorizontalLayout>(a.last);
  auto* barBox = Make<ui::Container>(a.barBox);
  auto* bar = Make<ui::Progress>(a.bar);
  bar->SetName("serv_playload");
  // The usage value is read as a percentage: the bar runs from 0 to 100.
  bar->SetMinValue(0);
  bar->SetMaxValue(100);
  bar->SetValue(node.usage);
  bar->SetBkImage("jdt_back.png");
  bar->SetForeImage(node.barImage);
  barBox->Add(bar);
  last->Add(barBox);
  auto* percent = Make<ui::Label>(a.percent);
  percent->SetName("percent");
  percent->SetText(node.usageText);
  last->Add(percent);
  body->Add(last);
  body->Add(HiddenLabel("serv_ip", node.ip));
  body->Add(HiddenLabel("serv_allow", node.allow));
  body->Add(HiddenLabel("conn_type", node.connecttype));
  // Each port entry gets a hidden label named after its protocol, so a lookup by protocol name
  // finds this node's port text.
  for (const ConnectTypeEntry& e : node.ports) body->Add(HiddenLabel(e.name, e.value));
  body->Add(HiddenLabel("area", node.area));
  Add(body);
  // The pending text now sits in the label and is not needed again.
  delay_.clear();
}
