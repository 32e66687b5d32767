#pragma once
// CVolanFrame: the program's main window after sign-in. It shows the
// service's nodes by area, the connect controls, four web panes (account,
// payment, credit, navigation), the tray icon with its menu and balloons,
// and opens the settings, about, menu and chooser windows.
//
// Ownership: made with new on the UI thread (OpenMainWindow); the object
// deletes itself when its window has received its final message. Its
// latency engine, connection side and reply target are members and die
// with it; the engine is stopped first, so no probe worker outlives what
// it posts to.
//
// Threads: everything here is for the UI thread, except
// SetExpiryReminderFlag (the notice worker). Other workers reach the window
// only by messages: the connection control's observer (WM_VPN_EVENT), the
// probe workers (a queued result, WM_LATENCY_READY), the refresh worker
// (NodesReady, WM_NODES_READY) and the notice pop-up (WM_SHOW_PAYPAGE, sent).
// The notice check is stopped when the window is destroyed; after that its
// worker sets no flag, and a pop-up it shows closes at once (one being
// created over the frame at that very moment still uses it: notice_check.h
// asks the main window to stay until the process ends).
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "account/relogin.h"
#include "mainwnd/connection_system.h"
#include "mainwnd/connection_view.h"
#include "mainwnd/frame_connection.h"
#include "mainwnd/latency.h"
#include "mainwnd/latency_engine.h"
#include "mainwnd/node_list_model.h"
#include "platform/icmp.h"
#include "ui/controls/web_browser.h"
#include "ui/core/backend_tray.h"
#include "ui/core/notify.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_wnd.h"
#include "windows/irregular_window.h"
#include "windows/notice_check.h"
#include "windows/pop_wnd.h"
#include "windows/ui_base.h"

namespace ui {
class Control;
class List;
}  // namespace ui
class NodeRowElement;

// Window messages of the main window.
inline constexpr unsigned WM_TRAYICON = 1024;
inline constexpr unsigned WM_VPN_EVENT = 0x2251;
// WM_SHOW_PAYPAGE (windows/pop_wnd.h): a service notice asks for the payment page.
// A probe worker queued latency results.
inline constexpr unsigned WM_LATENCY_READY = 0x2260;

// Window timers.
inline constexpr unsigned TIMER_BALLOON_HIDE = 1030;
inline constexpr unsigned TIMER_EXIT_WAIT = 1039;
// 1040..1043: the second step of a web pane's navigation (pane index added).
inline constexpr unsigned TIMER_PAGE_FIRST = 1040;

// Tray menu commands.
enum TrayCommand : int { kTrayExit = 12, kTrayAbout = 13, kTrayShowMain = 14, kTraySetting = 15 };

// The web panes, by index.
enum WebPane : int { kPaneAccount = 0, kPanePay = 1, kPaneCredit = 2, kPaneNav = 3 };

// What the window does outside itself; each has a working default, tests
// and the start-up code may replace them before the window is created.
struct FrameHooks {
  // Opens a page in the system's browser (only http and https are passed on).
  std::function<void(const std::string& url)> openUrl;
  // The settings window, modal over the frame.
  std::function<void(class CVolanFrame& frame)> openSettings;
  // The notice check started once the window is up.
  std::function<void(class CVolanFrame& frame)> startNotices;
  // Ends the message loop (exit path).
  std::function<void()> quit;
  // The service's notice window for a refused connection (page key, title).
  std::function<void(class CVolanFrame& frame, const std::string& pageKey,
                     const std::string& title)> showNotice;
  // Whether to make the shaped background window (tests of the window alone
  // may do without).
  bool shapedWindow = true;
  // The connection control's system seams (connectors, settings); the
  // program's own (MakeConnectionSystem) when not set.
  std::function<std::unique_ptr<ConnectionSystem>()> makeSystem;
  // The connection side; the default is made by MakeFrameConnection.
  std::function<std::unique_ptr<FrameConnection>(class CVolanFrame& frame)> makeConnection;
};

class CVolanFrame : public CUIBase,
                    public ui::WindowWnd,
                    public ui::INotifyUI,
                    public ui::WebBrowserEventHandler {
 public:
  // `accountReply`: the accepted sign-in reply. `echoer`: the latency
  // probe's ICMP (the system's when null).
  explicit CVolanFrame(std::string accountReply,
                       std::unique_ptr<platform::IcmpEchoer> echoer = nullptr,
                       FrameHooks hooks = {});
  ~CVolanFrame() override;

  std::string GetWindowClassName() const override { return "VolanFrame"; }
  uint32_t GetClassStyle() const override;
  void Notify(ui::NotifyMsg& msg) override;

  // Web browser events.
  bool NewWindow(ui::WebBrowser* browser, const std::string& url) override;

  void ShowMainWindow();
  void ShowPayPage();
  void ShowCreditPage();
  void ShowNavPage();
  void LoadPageUrls();
  void ApplyLanguage(const std::string& code);
  void AddTrayIcon();
  void RelabelTrayMenu();
  void ShowBalloon(const std::string& text, bool hide);
  void ConfirmExit();
  void SetTrayIcon(int resourceId);

  // Node list (rows, tabs, selection).
  void ParseAccountReply();
  void AddNodeRow(const std::string& record);
  void ShowArea(const std::string& tab);
  void HighlightRow(ui::Control* row);
  void UnhighlightRow(ui::Control* row);
  void LockNodeList(bool lock);
  void RefreshNodes();
  void PingAll();
  // The list's row at `index`, or nullptr.
  ui::Control* RowAt(int index) const;
  // The text of the hidden or shown label `name` of row `index` ("" when none).
  std::string RowText(int index, const std::string& name) const;
  // The node record shown in row `index` of the list, or nullptr.
  const std::string* RecordAt(int index) const;
  // The shaped background window, or nullptr.
  CIrregularWindow* Shaped() const { return shaped_.get(); }
  // Where refreshed replies arrive (the refresh worker delivers here).
  NodesReadyTarget& NodesReady() { return nodesReady_; }
  const FrameHooks& Hooks() const { return hooks_; }
  // The account token for page URLs ("" when the account has none).
  std::string PageToken() const;

  // Seams for the notice check and the settings window. Any thread (the
  // notice worker sets it); the flag itself is atomic.
  void SetExpiryReminderFlag(bool on);
  // The service notice check of this window (startNotices hands it over):
  // stopped when the window is destroyed, kept until this object goes.
  void KeepNoticeCheck(std::unique_ptr<NoticeCheck> check);
  NoticeCheck* Notices() const { return notices_.get(); }

  ui::PaintManager& Manager() { return m_pm; }
  // A control of the main layout, found once when the window was created
  // (a lookup by name after a list of thousands of rows would walk them all).
  ui::Control* Named(std::string_view name);
  NodeListModel& Model() { return model_; }
  FrameConnection* Connection() const { return connection_.get(); }
  const LatencyBook& Latency() const { return latency_; }

  // Node list state (read and written by the connection side).
  std::string CurrentArea = "allopt";
  int SelectedRowIndex = -1;
  int ConnectedRowIndex = -1;
  std::string ConnectedNodeName;
  std::string SelectedNodeName;
  std::string SelectedNodeArea;
  // Page URLs from version.ini and the web site address.
  std::string MyUrl, PayUrl, CreditUrl, NavUrl, HelpUrl;
  std::string SiteUrl;

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override;
  // Deletes the frame, unless the notice worker still runs: it holds this
  // window as its pop-up's parent, so the object then stays (what it owns
  // that reaches other threads is ended) until the process ends.
  void OnFinalMessage() override;

 private:
  void OnCreate();
  void OnWindowInit();
  void OnClick(ui::NotifyMsg& msg);
  void OnMenuNotify(const std::string& type);
  void OnTrayMessage(ui::MsgParamW w, ui::MsgParamL l);
  void OnRowSelected();
  void Minimise();
  void ExitNow();
  void OnExitWaitTick();
  void NavigatePane(int pane, const std::string& url);
  void OnPageTimer(int pane);
  void OpenUrl(const std::string& url);
  void OpenSettings();
  void OpenAbout();
  void OpenChooser(const std::string& which, ui::Control* button);
  // Shows the shaped background window; false when there is none.
  bool ShowShaped(int cmd);
  void OpenMenu(ui::NotifyMsg& msg);
  void Quit();
  void TakeLatencyResults();
  // Whether shownRows_[index] is still that row of the list.
  bool IsShownRow(size_t index) const;
  void SetLabel(const char* name, const std::string& text);

  ui::PaintManager m_pm;
  FrameHooks hooks_;
  std::unique_ptr<CIrregularWindow> shaped_;
  NodeListModel model_;
  std::unique_ptr<ui::TrayIcon> tray_;
  ui::List* list_ = nullptr;
  ui::Control* selectedRow_ = nullptr;
  std::unordered_map<std::string, ui::Control*> named_;
  // The address of each shown row (inet_addr of its IP), and the row, in
  // row order; the rows are the list's (it owns them).
  std::vector<std::uint32_t> shownAddresses_;
  std::vector<NodeRowElement*> shownRows_;
  std::array<ui::WebBrowser*, 4> panes_{};
  std::array<std::string, 4> pendingUrl_;
  std::unique_ptr<FrameConnection> connection_;
  bool exiting_ = false;
  bool quitting_ = false;
  bool initialised_ = false;

  // Latency: results handed over by the workers, taken on the UI thread.
  LatencyBook latency_;
  std::mutex latencyMutex_;
  std::vector<LatencyResult> latencyQueue_;

  NodesReadyTarget nodesReady_;
  std::unique_ptr<NoticeCheck> notices_;
  // Last: stopped (and its workers joined) before anything above dies.
  std::unique_ptr<LatencyProbeEngine> engine_;
};

// The connection side the window uses when no hook makes one.
std::unique_ptr<FrameConnection> MakeFrameConnection(CVolanFrame& frame);
