// The node list of the main window: rows built from node records, the area
// tabs, selection, locking and the latency cells.
#include <cstdio>
#include <string_view>

#include "mainwnd/volan_frame.h"
#include "shell/language.h"
#include "ui/controls/label.h"
#include "ui/controls/list.h"
#include "ui/controls/progress.h"
#include "ui/core/attributes.h"
#include "ui/core/container.h"
#include "windows/control_names.h"

// layouts: main.xml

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
constexpr char kHighlightAttrs[] = "textcolor=\"#FFB16FA1\" font=\"2\"";
constexpr char kPlainAttrs[] = "textcolor=\"#FF666666\" font=\"2\"";

// The labels a highlight recolours.
constexpr const char* kRowLabels[] = {"serv_name", "serv_desc", "serv_delay", "percent"};

// Sub-controls of "conn" that a locked list disables, where they exist.
constexpr const char* kLockedChoices[] = {"PPTP",     "L2TP",     "OVPN-UDP",  "OVPN-TCP",
                                          "OVPN-UDP+", "OVPN-TCP+", "IPSEC",     "SSTP",
                                          "NULL",     "route_ipscope"};

// An attribute list parsed once by the library's own parser and applied
// pair by pair, as ApplyAttributeList applies the text: a list of 10,000
// rows then parses each list once instead of 10,000 times.
class ParsedAttrs {
 public:
  explicit ParsedAttrs(std::string_view text) { ui::ParseAttributeList(text, pairs_); }
  void ApplyTo(ui::Control& c) const {
    for (const auto& [name, value] : pairs_) c.SetAttribute(name, value);
  }

 private:
  ui::AttributePairs pairs_;
};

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

const RowAttrs& Attrs() {
  static const RowAttrs& attrs = *new RowAttrs;
  return attrs;
}

ui::Label* HiddenLabel(const std::string& name, const std::string& text) {
  auto* label = new ui::Label();
  label->SetName(name);
  label->SetText(text);
  label->SetVisible(false);
  return label;
}

void ApplyToLabels(ui::PaintManager& pm, ui::Control* row, const char* attrs) {
  if (!row) return;
  for (const char* name : kRowLabels)
    if (ui::Control* c = pm.FindSubControlByName(row, name)) c->ApplyAttributeList(attrs);
}

}  // namespace

void CVolanFrame::ParseAccountReply() {
  // The model split the reply when it was stored; the list empties here.
  if (list_) list_->RemoveAll();
  shownAddresses_.clear();
  selectedRow_ = nullptr;
}

void CVolanFrame::AddNodeRow(const std::string& record) {
  if (!list_) return;
  const NodeRow node = ReadNodeRow(record);
  const bool isConnected = !ConnectedNodeName.empty() && node.nasname == ConnectedNodeName;

  const RowAttrs& a = Attrs();
  auto* row = Make<ui::ListContainerElement>(a.row);
  auto* body = Make<ui::HorizontalLayout>(a.body);
  auto* first = Make<ui::HorizontalLayout>(a.first);
  // The flag's list differs by flag: its text is made and applied per row.
  std::string flagAttrs(sizeof(kFlagAttrs) + node.flag.size(), '\0');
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
  body->Add(delay);
  auto* last = Make<ui::HorizontalLayout>(a.last);
  auto* barBox = Make<ui::Container>(a.barBox);
  auto* bar = Make<ui::Progress>(a.bar);
  bar->SetName("serv_playload");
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
  for (const ConnectTypeEntry& e : node.ports) body->Add(HiddenLabel(e.name, e.value));
  body->Add(HiddenLabel("area", node.area));
  row->Add(body);

  const int index = list_->GetCount();
  model_.NoteRowAdded(node, index);
  list_->Add(row);
  shownAddresses_.push_back(node.address);

  if (isConnected) {
    SelectedRowIndex = ConnectedRowIndex = list_->GetCount() - 1;
    list_->SelectItem(SelectedRowIndex);
    LockNodeList(true);
    HighlightRow(row);
    selectedRow_ = row;
    if (connection_) connection_->SelectionChanged(SelectedRowIndex);
  }
}

void CVolanFrame::ShowArea(const std::string& tab) {
  const int area = AreaIndexOfTab(tab);
  if (area < 0 || !list_) return;
  CurrentArea = tab;
  list_->RemoveAll();
  shownAddresses_.clear();
  selectedRow_ = nullptr;
  SelectedRowIndex = -1;
  if (connection_) connection_->SelectionChanged(-1);
  for (const std::string& record : model_.Groups()[area]) AddNodeRow(record);

  const bool busy = connection_ && connection_->Busy();
  if (list_->GetCount() == 0) {
    if (!busy) {
      SelectedNodeName = GetLangText("str_no");
      SetLabel("curnode", SelectedNodeName);
      if (connection_) connection_->ClearChoice();
    }
    return;
  }
  if (!busy) list_->SelectItem(model_.InitialRow(tab));
  PingAll();
}

void CVolanFrame::OnRowSelected() {
  if (!list_ || (connection_ && connection_->Busy())) return;
  const int index = list_->GetCurSel();
  if (index < 0) return;
  UnhighlightRow(selectedRow_);
  SelectedRowIndex = index;
  selectedRow_ = RowAt(index);
  HighlightRow(selectedRow_);
  SelectedNodeName = RowText(index, "serv_name");
  SetLabel("curnode", SelectedNodeName);
  SelectedNodeArea = RowText(index, "area");
  if (connection_) connection_->OnNodeSelected();
}

void CVolanFrame::HighlightRow(ui::Control* row) { ApplyToLabels(m_pm, row, kHighlightAttrs); }

void CVolanFrame::UnhighlightRow(ui::Control* row) { ApplyToLabels(m_pm, row, kPlainAttrs); }

void CVolanFrame::LockNodeList(bool lock) {
  if (!list_) return;
  list_->ApplyAttributeList(lock ? "mousechild=\"false\"" : "mousechild=\"true\"");
  if (!lock) {
    int select = ConnectedRowIndex;
    if (CurrentArea != "allopt" && RowText(0, "area") != SelectedNodeArea) select = -1;
    SelectedRowIndex = select;
    if (select >= 0 && select < list_->GetCount()) {
      list_->SelectItem(select);
      selectedRow_ = RowAt(select);
    } else {
      list_->SelectItem(-1);
    }
    if (connection_) connection_->SelectionChanged(SelectedRowIndex);
  }
  ui::Control* conn = Named("conn");
  if (!conn) return;
  for (const char* name : kLockedChoices)
    if (ui::Control* c = m_pm.FindSubControlByName(conn, name)) c->SetEnabled(!lock);
}

void CVolanFrame::RefreshNodes() {
  ParseAccountReply();
  if (ui::Control* tab = Named(CurrentArea)) m_pm.SendNotify(tab, "click");
  const bool busy = connection_ && connection_->Busy();
  const int row = busy ? ConnectedRowIndex : SelectedRowIndex;
  SelectedNodeName = RowAt(row) ? RowText(row, "serv_name") : GetLangText("str_no");
  SetLabel("curnode", SelectedNodeName);
  if (connection_) connection_->ShowChoice();
}

const std::string* CVolanFrame::RecordAt(int index) const {
  const int area = AreaIndexOfTab(CurrentArea);
  if (area < 0 || !RowAt(index)) return nullptr;
  const std::vector<std::string>& group = model_.Groups()[static_cast<size_t>(area)];
  return static_cast<size_t>(index) < group.size() ? &group[static_cast<size_t>(index)] : nullptr;
}

ui::Control* CVolanFrame::RowAt(int index) const {
  if (!list_ || index < 0 || index >= list_->GetCount()) return nullptr;
  return list_->GetItemAt(index);
}

std::string CVolanFrame::RowText(int index, const std::string& name) const {
  ui::Control* row = RowAt(index);
  if (!row) return {};
  ui::Control* c = row->FindByName(name);
  return c ? c->GetText() : std::string();
}

void CVolanFrame::PingAll() {
  ui::Control* ping = Named("btn_ping");
  if (ping) ping->SetEnabled(false);
  if (!list_) return;
  const std::string timeout = GetLangText("str_ping_timeout");
  if (connection_ && connection_->Busy()) {
    // Probes would travel through the tunnel: show what was measured before.
    for (int i = 0; i < list_->GetCount() && i < static_cast<int>(shownAddresses_.size()); ++i) {
      const std::uint32_t ms = latency_.LatencyByIp(shownAddresses_[static_cast<size_t>(i)]);
      if (ui::Control* cell = RowAt(i)->FindByName("serv_delay"))
        cell->SetText(CachedCellText(ms, timeout));
    }
    return;
  }
  const std::vector<std::uint32_t>& addresses = shownAddresses_;
  if (addresses.empty()) {
    if (ping && latency_.PendingProbes() == 0) ping->SetEnabled(true);
    return;
  }
  latency_.PassStarted(addresses.size());
  engine_->StartPass(addresses);
}

void CVolanFrame::TakeLatencyResults() {
  std::vector<LatencyResult> results;
  {
    std::lock_guard<std::mutex> lock(latencyMutex_);
    results.swap(latencyQueue_);
  }
  const std::string timeout = GetLangText("str_ping_timeout");
  for (const LatencyResult& r : results) {
    // A result for an address no longer shown is dropped, not written into
    // whatever row now has its old index.
    auto shownAt = [&](int i) {
      return RowAt(i) && static_cast<size_t>(i) < shownAddresses_.size() &&
             shownAddresses_[static_cast<size_t>(i)] == r.address;
    };
    int index = model_.RowIndexByIp(r.address).value_or(-1);
    if (!latency_.Apply(r, shownAt(index))) continue;
    // Every row of that address, not only the last one: nodes share servers.
    for (; shownAt(index); index = model_.SameAddressBefore(index)) {
      if (ui::Control* cell = RowAt(index)->FindByName("serv_delay"))
        cell->SetText(LatencyCellText(r, timeout));
    }
  }
  if (latency_.PendingProbes() == 0 && !(connection_ && connection_->Busy())) {
    if (ui::Control* ping = Named("btn_ping")) ping->SetEnabled(true);
  }
}
