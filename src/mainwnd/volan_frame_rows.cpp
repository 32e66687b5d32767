// The node list of the main window: rows built from node records, the area
// tabs, selection, locking and the latency cells.
#include <string_view>

#include "mainwnd/volan_frame.h"
#include "mainwnd/node_row.h"
#include "shell/language.h"
#include "ui/controls/list.h"
#include "windows/control_names.h"

// layouts: main.xml

namespace {

constexpr char kHighlightAttrs[] = "textcolor=\"#FFB16FA1\" font=\"2\"";
constexpr char kPlainAttrs[] = "textcolor=\"#FF666666\" font=\"2\"";

// The labels a highlight recolours.
constexpr const char* kRowLabels[] = {"serv_name", "serv_desc", "serv_delay", "percent"};

// Sub-controls of "conn" that a locked list disables, where they exist.
constexpr const char* kLockedChoices[] = {"PPTP",     "L2TP",     "OVPN-UDP",  "OVPN-TCP",
                                          "OVPN-UDP+", "OVPN-TCP+", "IPSEC",     "SSTP",
                                          "NULL",     "route_ipscope"};

// A null row does nothing, and labels the row lacks are skipped.
void ApplyToLabels(ui::PaintManager& pm, ui::Control* row, const char* attrs) {
  if (!row) return;
  for (const char* name : kRowLabels)
    if (ui::Control* c = pm.FindSubControlByName(row, name)) c->ApplyAttributeList(attrs);
}

}  // namespace

// Besides emptying the list, this clears the two vectors that mirror it and drops selectedRow_,
// which pointed at a removed row.
void CVolanFrame::ParseAccountReply() {
  // The model split the reply when it was stored; the list empties here.
  if (list_) list_->RemoveAll();
  shownAddresses_.clear();
  shownRows_.clear();
  selectedRow_ = nullptr;
}

// shownAddresses_ and shownRows_ stay index-parallel with the list. The index is taken before Add,
// so with 3 rows present the new row is index 3 in all three. A record counts as connected only
// when ConnectedNodeName is non-empty and equals its "nasname" field.
void CVolanFrame::AddNodeRow(const std::string& record) {
  if (!list_) return;
  // The row makes its labels when it is first needed (node_row.h); the
  // list keeps what it needs of every row now: the address and whether
  // this is the connected node.
  const bool isConnected =
      !ConnectedNodeName.empty() && GetField(record, "nasname") == ConnectedNodeName;
  const std::uint32_t address = InetAddr(GetField(record, "IP"));
  auto* row = new NodeRowElement(record);

  const int index = list_->GetCount();
  model_.NoteRowAdded(address, index);
  list_->Add(row);
  shownAddresses_.push_back(address);
  shownRows_.push_back(row);

  // The connected row becomes both the selected and connected index. It is highlighted and the
  // list locked, so the user cannot move off it.
  if (isConnected) {
    SelectedRowIndex = ConnectedRowIndex = list_->GetCount() - 1;
    list_->SelectItem(SelectedRowIndex);
    LockNodeList(true);
    HighlightRow(row);
    selectedRow_ = row;
    if (connection_) connection_->SelectionChanged(SelectedRowIndex);
  }
}

// An unknown tab changes nothing. Otherwise the selection resets to -1, the connection is told so,
// and the list is refilled from that area's group in order, which RecordAt relies on. An empty
// area while connected leaves the labels as they were. When not busy, the model's initial row is
// selected, and pinging follows in both cases.
void CVolanFrame::ShowArea(const std::string& tab) {
  const int area = AreaIndexOfTab(tab);
  if (area < 0 || !list_) return;
  CurrentArea = tab;
  list_->RemoveAll();
  shownAddresses_.clear();
  shownRows_.clear();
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

// Ignored while connected or with nothing selected. The previous row is unhighlighted (null is
// harmless), and the node name and area are read from the new row's labels.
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

// mousechild="false" keeps clicks from reaching rows. On unlock, the connected index is reselected
// unless the area is not "allopt" and row 0's area differs from the selected node's area, in which
// case the connected row is not in this list and -1 is used. The protocol and route sub-controls
// are disabled while locked.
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

// After clearing, the current area's tab gets a synthetic "click" notify. The node label then
// follows the connected row while busy, or else the selected row, falling back to "str_no" when
// that row does not exist.
void CVolanFrame::RefreshNodes() {
  ParseAccountReply();
  if (ui::Control* tab = Named(CurrentArea)) m_pm.SendNotify(tab, "click");
  const bool busy = connection_ && connection_->Busy();
  const int row = busy ? ConnectedRowIndex : SelectedRowIndex;
  SelectedNodeName = RowAt(row) ? RowText(row, "serv_name") : GetLangText("str_no");
  SetLabel("curnode", SelectedNodeName);
  if (connection_) connection_->ShowChoice();
}

// Null when the current area is unknown, the index is not a list row, or it lies beyond the group.
const std::string* CVolanFrame::RecordAt(int index) const {
  const int area = AreaIndexOfTab(CurrentArea);
  if (area < 0 || !RowAt(index)) return nullptr;
  const std::vector<std::string>& group = model_.Groups()[static_cast<size_t>(area)];
  return static_cast<size_t>(index) < group.size() ? &group[static_cast<size_t>(index)] : nullptr;
}

// True only if the list item at that index is still the exact row recorded when it was added.
bool CVolanFrame::IsShownRow(size_t index) const {
  return index < shownRows_.size() && RowAt(static_cast<int>(index)) == shownRows_[index];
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

// The ping button is disabled first. While busy, only cached latencies are written. With no rows,
// the button comes back once no probes are pending. Otherwise the pass is sized to every shown
// address, duplicates included.
void CVolanFrame::PingAll() {
  ui::Control* ping = Named("btn_ping");
  if (ping) ping->SetEnabled(false);
  if (!list_) return;
  const std::string timeout = GetLangText("str_ping_timeout");
  if (connection_ && connection_->Busy()) {
    // Probes would travel through the tunnel: show what was measured before.
    for (size_t i = 0; i < shownRows_.size(); ++i) {
      if (!IsShownRow(i)) continue;
      const std::uint32_t ms = latency_.LatencyByIp(shownAddresses_[i]);
      shownRows_[i]->SetDelayText(CachedCellText(ms, timeout));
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

// The queue is swapped out under the mutex, so the lock is held only for the swap.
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
      return i >= 0 && IsShownRow(static_cast<size_t>(i)) &&
             static_cast<size_t>(i) < shownAddresses_.size() &&
             shownAddresses_[static_cast<size_t>(i)] == r.address;
    };
    // An address the model does not know yields -1, which shownAt rejects.
    int index = model_.RowIndexByIp(r.address).value_or(-1);
    if (!latency_.Apply(r, shownAt(index))) continue;
    // Every row of that address, not only the last one: nodes share servers.
    for (; shownAt(index); index = model_.SameAddressBefore(index))
      shownRows_[static_cast<size_t>(index)]->SetDelayText(LatencyCellText(r, timeout));
  }
  // The button is re-enabled only once every probe has answered and no connection is busy.
  if (latency_.PendingProbes() == 0 && !(connection_ && connection_->Busy())) {
    if (ui::Control* ping = Named("btn_ping")) ping->SetEnabled(true);
  }
}
