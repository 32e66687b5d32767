// The Win32 back end's own parts under wine: layered windows, typed text,
// cursors and tool tips, the tray icon, the web pane when the system has no
// browser engine, and the message rules across threads.
#include <gtest/gtest.h>

#include "win32_probe.h"  // <windows.h> first

#include <commctrl.h>
#include <imm.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "ui/backend/win32/win32_backend_win.h"
#include "ui/controls/edit.h"
#include "ui/controls/web_browser.h"
#include "ui/core/control.h"
#include "ui/core/window_registry.h"
#include "win32_probe.h"
#include "windows_fixture.h"

namespace {

class Win32BackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (ui::CurrentWin32()) return;
    std::string error;
    auto backend = ui::Win32Backend::Create(&error);
    ASSERT_TRUE(backend) << error;
    ui::SetBackend(std::move(backend));
  }
  void SetUp() override {
    ASSERT_TRUE(ui::CurrentWin32());
    dir = InstallTestTextsAndSkin();
  }
  void TearDown() override {
    for (int i = 0; i < 20 && !ui::LiveWindows().empty(); ++i) {
      ui::LiveWindows().back()->Destroy();
      PumpFor(20);
    }
    RemoveTestTextsAndSkin(dir);
  }
  static ui::Win32Host& Host(ui::WindowWnd& w) { return *ui::CurrentWin32()->HostOf(w); }
  std::filesystem::path dir;
};

constexpr const char* kPlain = R"(<Window size="200,120"><VerticalLayout bkcolor="#FF204060"/></Window>)";

TEST_F(Win32BackendTest, LayeredImageSizesTheWindowAndCutsTheKeyColour) {
  RecordingWnd wnd(kPlain);
  ASSERT_TRUE(wnd.Create(nullptr, "shape", ui::UIWS_POPUP, ui::UIWS_EX_LAYERED, 50, 60, 200, 120));
  // Created layered, the window is still visible before it has an image.
  EXPECT_FALSE(GetWindowLongW(HwndOf(wnd), GWL_EXSTYLE) & WS_EX_LAYERED);
  wnd.ShowWindow(true, false);
  ui::Image img;
  img.width = 40;
  img.height = 30;
  img.rgba.resize(40 * 30 * 4);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      uint8_t* p = &img.rgba[(y * 40 + x) * 4];
      const bool key = x >= 30;                  // pure magenta: the key colour
      p[0] = key ? 255 : 200;
      p[1] = 0;
      p[2] = key ? 255 : 0;
      p[3] = y < 15 ? 255 : 128;                 // lower half half-transparent
    }
  Host(wnd).SetLayeredImage(img, 0xFFFF00FF);
  PumpFor(50);
  EXPECT_TRUE(GetWindowLongW(HwndOf(wnd), GWL_EXSTYLE) & WS_EX_LAYERED);
  const ui::Rect r = wnd.GetWindowRect();
  EXPECT_EQ(r.Width(), 40);
  EXPECT_EQ(r.Height(), 30);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 60);
  // The library heard of the new size.
  EXPECT_EQ(wnd.GetClientRect().Width(), 40);
  // What the screen shows there: the opaque half as it is, the
  // half-transparent half blended with what lies beneath, the key colour
  // not at all.
  HDC screen = GetDC(nullptr);
  const COLORREF opaque = GetPixel(screen, r.left + 5, r.top + 5);
  const COLORREF half = GetPixel(screen, r.left + 5, r.top + 25);
  const COLORREF key = GetPixel(screen, r.left + 35, r.top + 5);
  ReleaseDC(nullptr, screen);
  EXPECT_PRED2(IsNear, Hex(static_cast<uint32_t>(GetRValue(opaque)) << 16), Hex(0xC80000));
  EXPECT_EQ(GetGValue(opaque) + GetBValue(opaque), 0);
  EXPECT_LT(GetRValue(half), 190) << "alpha ignored";
  EXPECT_NE(key, RGB(255, 0, 255)) << "key colour shown";
  // Invalidation paints nothing over the image (the layered bits stay).
  Host(wnd).Invalidate({0, 0, 40, 30});
  PumpFor(30);
  EXPECT_TRUE(wnd.IsVisible());
}

constexpr const char* kTyping = R"(<Window size="300,100"><VerticalLayout bkcolor="#FFFFFFFF">
  <Edit name="field" height="30" bkcolor="#FFEEEEEE"/><Button name="go" height="30" tooltip="Go now"/>
</VerticalLayout></Window>)";

TEST_F(Win32BackendTest, TypedTextReachesTheFocusedFieldAsUtf8) {
  RecordingWnd wnd(kTyping);
  ASSERT_TRUE(wnd.Create(nullptr, "typing", ui::UIWS_POPUP, 0, 300, 300, 300, 100));
  wnd.ShowWindow(true, true);
  PumpFor(50);
  ui::Control* field = wnd.pm.FindControl("field");
  ASSERT_TRUE(field);
  ClickAt(wnd.ClientToScreen(field->GetPos().Center()));
  EXPECT_EQ(GetFocus(), HwndOf(wnd));
  // Characters as the keyboard layer makes them: Latin, accented, CJK, and
  // one beyond the BMP (a surrogate pair).
  const std::wstring typed = L"a\u00e9\u4e2d\U0001F600";
  std::vector<INPUT> in;
  for (wchar_t c : typed) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wScan = c;
    down.ki.dwFlags = KEYEVENTF_UNICODE;
    INPUT up = down;
    up.ki.dwFlags |= KEYEVENTF_KEYUP;
    in.push_back(down);
    in.push_back(up);
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
  EXPECT_TRUE(WaitFor([&] { return field->GetText() == "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"; }))
      << "field has: " << field->GetText();
  // The pointer over the field shows the text beam.
  MoveTo(wnd.ClientToScreen(field->GetPos().Center()));
  MoveTo(wnd.ClientToScreen({field->GetPos().Center().x + 3, field->GetPos().Center().y}));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32513)));
  // Copy and paste through the system clipboard with the keyboard.
  auto chord = [](WORD key) {
    INPUT in[4]{};
    for (INPUT& i : in) i.type = INPUT_KEYBOARD;
    in[0].ki.wVk = VK_CONTROL;
    in[1].ki.wVk = key;
    in[2].ki.wVk = key;
    in[2].ki.dwFlags = KEYEVENTF_KEYUP;
    in[3].ki.wVk = VK_CONTROL;
    in[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, in, sizeof(INPUT));
    PumpFor(40);
  };
  chord('A');
  chord('C');
  EXPECT_EQ(ui::GetBackend().GetClipboardText().value_or("<none>"),
            "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  ui::GetBackend().SetClipboardText("x\xE4\xB8\xADy");
  chord('V');
  EXPECT_EQ(field->GetText(), "x\xE4\xB8\xADy");
}

// The input method's text: pre-edit reaches the field as composition, the
// committed string as typed text (what an IME does through the context).
TEST_F(Win32BackendTest, InputMethodCompositionAndResultReachTheField) {
  RecordingWnd wnd(kTyping);
  ASSERT_TRUE(wnd.Create(nullptr, "ime", ui::UIWS_POPUP, 0, 300, 300, 300, 100));
  wnd.ShowWindow(true, true);
  PumpFor(50);
  ui::Control* field = wnd.pm.FindControl("field");
  ClickAt(wnd.ClientToScreen(field->GetPos().Center()));
  HIMC imc = ImmGetContext(HwndOf(wnd));
  ASSERT_TRUE(imc) << "the field's window has no input context";
  auto* edit = static_cast<ui::Edit*>(field);
  const wchar_t pre[] = L"\u4e2d";
  ASSERT_TRUE(ImmSetCompositionStringW(imc, SCS_SETSTR, const_cast<wchar_t*>(pre),
                                       sizeof(pre) - sizeof(wchar_t), nullptr, 0));
  EXPECT_TRUE(WaitFor([&] { return edit->GetCompositionText() == "\xE4\xB8\xAD"; }, 1000))
      << "pre-edit: '" << edit->GetCompositionText() << "'";
  EXPECT_EQ(edit->GetText(), "") << "pre-edit text is not typed text yet";
  ASSERT_TRUE(ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
  // Committed once: the result string, not also its characters again.
  EXPECT_TRUE(WaitFor([&] { return edit->GetText() == "\xE4\xB8\xAD"; }, 1000))
      << "field has '" << edit->GetText() << "'";
  PumpFor(30);
  EXPECT_EQ(edit->GetText(), "\xE4\xB8\xAD");
  ImmReleaseContext(HwndOf(wnd), imc);
}

TEST_F(Win32BackendTest, ClipboardTextRoundTripsWithOtherPrograms) {
  // What another program put there (UTF-16) comes back as UTF-8.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const wchar_t text[] = L"\u4e2d\u6587 text";
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, sizeof(text));
  memcpy(GlobalLock(mem), text, sizeof(text));
  GlobalUnlock(mem);
  SetClipboardData(CF_UNICODETEXT, mem);
  CloseClipboard();
  EXPECT_EQ(ui::GetBackend().GetClipboardText().value_or("<none>"), "\xE4\xB8\xAD\xE6\x96\x87 text");
  // What the program sets others read as UTF-16.
  ui::GetBackend().SetClipboardText("caf\xC3\xA9");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE got = GetClipboardData(CF_UNICODETEXT);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(got))), L"caf\u00e9");
  GlobalUnlock(got);
  // No text at all: nothing, not an empty text.
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(ui::GetBackend().GetClipboardText().has_value());
}

TEST_F(Win32BackendTest, NestedLoopWakesWhenDoneTurnsTrueOnAnotherThread) {
  std::atomic<bool> done{false}, returned{false}, rescued{false};
  std::thread setter([&] {
    Sleep(50);
    done = true;  // no message, no wake-up: only the flag
  });
  const DWORD me = GetCurrentThreadId();
  std::thread watchdog([&] {
    for (int i = 0; i < 500 && !returned; ++i) Sleep(20);
    while (!returned) {
      rescued = true;
      PostThreadMessageW(me, WM_NULL, 0, 0);
      Sleep(50);
    }
  });
  EXPECT_EQ(ui::GetBackend().RunLoop([&] { return done.load(); }), 0);
  returned = true;
  setter.join();
  watchdog.join();
  EXPECT_FALSE(rescued) << "the loop slept on after its condition turned true";
}

BOOL CALLBACK FindTip(HWND h, LPARAM out) {
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (std::wstring(cls) == L"tooltips_class32") *reinterpret_cast<HWND*>(out) = h;
  return TRUE;
}

TEST_F(Win32BackendTest, ToolTipAndCursorFollowTheControlUnderThePointer) {
  RecordingWnd wnd(kTyping);
  ASSERT_TRUE(wnd.Create(nullptr, "tips", ui::UIWS_POPUP, 0, 300, 300, 300, 100));
  wnd.ShowWindow(true, true);
  PumpFor(30);
  ui::Control* go = wnd.pm.FindControl("go");
  ASSERT_TRUE(go);
  MoveTo(wnd.ClientToScreen(go->GetPos().Center()));
  MoveTo(wnd.ClientToScreen({go->GetPos().Center().x + 3, go->GetPos().Center().y}));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32649))) << "hand over the button";
  HWND tip = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindTip, reinterpret_cast<LPARAM>(&tip));
  ASSERT_TRUE(tip) << "no tool tip window";
  EXPECT_EQ(GetWindow(tip, GW_OWNER), HwndOf(wnd));
  auto tipText = [&] {
    TTTOOLINFOW ti{};
    wchar_t text[80] = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = HwndOf(wnd);
    ti.uId = reinterpret_cast<UINT_PTR>(HwndOf(wnd));
    ti.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&ti));
    return std::wstring(text);
  };
  EXPECT_EQ(tipText(), L"Go now");
  // Off the button: the arrow over a plain area, and no tip.
  MoveTo(wnd.ClientToScreen({150, 95}));
  MoveTo(wnd.ClientToScreen({152, 95}));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
  EXPECT_EQ(tipText(), L"");
}

// Records what arrives as one message.
struct Catcher : RecordingWnd {
  Catcher(const char* xml, uint32_t msg) : RecordingWnd(xml), msg(msg) {}
  uint32_t msg;
  std::vector<std::pair<ui::MsgParamW, ui::MsgParamL>> got;
  ui::MsgResult HandleMessage(uint32_t m, ui::MsgParamW w, ui::MsgParamL l) override {
    if (m == msg) {
      got.push_back({w, l});
      return static_cast<ui::MsgResult>(w * 2);
    }
    return RecordingWnd::HandleMessage(m, w, l);
  }
};

TEST_F(Win32BackendTest, TrayForwardsClicksShowsItsMenuAndComesBackAfterExplorer) {
  constexpr uint32_t kTrayMsg = ui::UIMSG_USER + 77;
  Catcher wnd(kPlain, kTrayMsg);
  ASSERT_TRUE(wnd.Create(nullptr, "volan", ui::UIWS_POPUP, 0, 0, 0, 200, 120));
  auto tray = ui::GetBackend().CreateTrayIcon(wnd, kTrayMsg);
  ASSERT_TRUE(tray);
  tray->SetIcon(127);  // not in a test program's resources: the icon stays
  tray->SetToolTip("volan");
  tray->SetMenu({{11, "Open"}, {12, "Exit"}});
  tray->ShowBalloon("Connected", "All traffic goes through the line");
  tray->HideBalloon();
  HWND tw = FindWindowW(L"VolanTrayWnd", nullptr);
  ASSERT_TRUE(tw);
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof(nid);
  nid.hWnd = tw;
  nid.uID = 127;
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &nid)) << "icon not added";
  // The shell reports a double click to the tray's window: it reaches the
  // library window as the callback message with the mouse message.
  const UINT kCallback = WM_APP + 1;
  SendMessageW(tw, kCallback, 127, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(WaitFor([&] { return !wnd.got.empty(); }, 1000));
  ASSERT_FALSE(wnd.got.empty());
  EXPECT_EQ(wnd.got[0].second, WM_LBUTTONDBLCLK);
  // A right click shows the menu; choosing its first entry posts the id.
  wnd.got.clear();
  After(200, [] {
    INPUT in[4]{};
    for (INPUT& i : in) i.type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = VK_DOWN;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    in[2].ki.wVk = in[3].ki.wVk = VK_RETURN;
    in[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, in, sizeof(INPUT));
  });
  After(2000, [] { EndMenu(); });  // never left open, whatever happened
  SendMessageW(tw, kCallback, 127, WM_RBUTTONUP);
  EXPECT_TRUE(WaitFor([&] {
    for (const auto& g : wnd.got)
      if (g.second == ui::UIMSG_COMMAND) return true;
    return false;
  }, 3000)) << "no menu choice arrived";
  for (const auto& g : wnd.got) {
    if (g.second == ui::UIMSG_COMMAND) {
      EXPECT_EQ(g.first, 11u);
    }
  }
  // Explorer restarted: TaskbarCreated makes the icon come back.
  Shell_NotifyIconW(NIM_DELETE, &nid);
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &nid));
  SendMessageW(tw, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &nid)) << "icon not there after TaskbarCreated";
  tray.reset();
  EXPECT_FALSE(FindWindowW(L"VolanTrayWnd", nullptr));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &nid)) << "icon left behind";
}

constexpr const char* kWeb = R"(<Window size="400,300"><VerticalLayout bkcolor="#FFF0F0F0">
  <WebBrowser name="web" height="200" bkcolor="#FFFFFFFF"/><Button name="after" height="40" bkcolor="#FF3A86F0"/>
</VerticalLayout></Window>)";

// Reads what the calling process writes to stderr while `fn` runs.
std::string StderrOf(const std::function<void()>& fn) {
  const std::string path = (std::filesystem::temp_directory_path() / "volan_stderr.txt").string();
  std::fflush(stderr);
  const int saved = _dup(2);
  FILE* f = std::fopen(path.c_str(), "wb");
  _dup2(_fileno(f), 2);
  fn();
  std::fflush(stderr);
  _dup2(saved, 2);
  _close(saved);
  std::fclose(f);
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(Win32BackendTest, WebPaneWithoutABrowserEngineStaysEmptyAndTheWindowWorks) {
  RecordingWnd wnd(kWeb);
  const std::string log = StderrOf([&] {
    ASSERT_TRUE(wnd.Create(nullptr, "web", ui::UIWS_POPUP, 0, 100, 100, 400, 300));
  });
  auto* web = static_cast<ui::WebBrowser*>(wnd.pm.FindControl("web"));
  ASSERT_TRUE(web);
  if (web->GetView()) {
    // A system with a browser engine (real Windows): the pane loads a page.
    struct Done : ui::WebBrowserEventHandler {
      std::string url;
      void NavigateComplete(ui::WebBrowser*, const std::string& u) override { url = u; }
    } done;
    web->SetWebBrowserEventHandler(&done);
    wnd.ShowWindow(true, true);
    web->NavigateUrl("about:blank");
    EXPECT_TRUE(WaitFor([&] { return !done.url.empty(); }, 10000));
    web->SetWebBrowserEventHandler(nullptr);
    return;
  }
  EXPECT_NE(log.find("web view: the system web browser control cannot be created"), std::string::npos)
      << "log was: " << log;
  web->NavigateUrl("http://127.0.0.1:1/");  // nothing to show it: no crash, no window
  wnd.ShowWindow(true, true);
  // The empty pane shows the control's own background; the rest paints.
  ASSERT_TRUE(ScreenShows(wnd, {200, 100}, Hex(0xFFFFFF)));
  EXPECT_TRUE(ScreenShows(wnd, {200, 220}, Hex(0x3A86F0)));
  // Input still reaches the window's controls.
  wnd.seen.clear();
  ClickAt(wnd.ClientToScreen({200, 220}));
  bool clicked = false;
  for (const auto& s : wnd.seen)
    if (s.type == "click" && s.sender == wnd.pm.FindControl("after")) clicked = true;
  EXPECT_TRUE(clicked);
}

// Posted messages arrive in order from any thread; a nested loop leaves the
// quit message to the outer loop; a worker's Enable reaches the window.
TEST_F(Win32BackendTest, MessagesAcrossThreadsAndNestedQuit) {
  Catcher wnd(kPlain, ui::UIMSG_USER + 1);
  ASSERT_TRUE(wnd.Create(nullptr, "msgs", ui::UIWS_POPUP, 0, 0, 0, 100, 100));
  ui::MsgResult sent = 0;
  std::thread worker([&] {
    for (uintptr_t i = 1; i <= 50; ++i) wnd.PostMessage(ui::UIMSG_USER + 1, i, 0);
    sent = wnd.SendMessage(ui::UIMSG_USER + 1, 100, 0);
    wnd.Enable(false);
  });
  // The worker's send is answered by this thread's loop.
  ui::GetBackend().RunLoop([&] { return sent != 0; });
  worker.join();
  PumpFor(30);
  EXPECT_EQ(sent, 200);
  // Posted ones in posting order; the sent one may come before them.
  std::vector<ui::MsgParamW> posted;
  for (const auto& g : wnd.got)
    if (g.first != 100) posted.push_back(g.first);
  ASSERT_EQ(wnd.got.size(), 51u);
  ASSERT_EQ(posted.size(), 50u);
  for (uintptr_t i = 0; i < 50; ++i) EXPECT_EQ(posted[i], i + 1);
  EXPECT_FALSE(IsWindowEnabled(HwndOf(wnd)));
  wnd.Enable(true);
  EXPECT_TRUE(IsWindowEnabled(HwndOf(wnd)));
  // Quit inside a nested loop: it returns the code and the outer one ends too.
  int inner = -1;
  After(20, [&] {
    ui::PostQuitMessage(7);
  });
  After(10, [&] { inner = ui::GetBackend().RunLoop([] { return false; }); });
  EXPECT_EQ(ui::GetBackend().RunLoop({}), 7);
  EXPECT_EQ(inner, 7);
  // Posts to a window that is gone fail; its queued ones are dropped.
  wnd.PostMessage(ui::UIMSG_USER + 1, 999, 0);
  wnd.Destroy();
  PumpFor(20);
  EXPECT_FALSE(wnd.PostMessage(ui::UIMSG_USER + 1, 1, 0));
  for (const auto& g : wnd.got) EXPECT_NE(g.first, 999u) << "a message reached a destroyed window";
}

}  // namespace

namespace {

// The frame the window system runs: a press on the caption moves the
// window; minimise and restore come back as size messages.
TEST_F(Win32BackendTest, CaptionDragMovesAndMinimiseRestores) {
  // The window's answer: a 40-pixel caption band.
  struct Framed : Catcher {
    Framed() : Catcher(R"(<Window size="300,200"><VerticalLayout bkcolor="#FF3A86F0"/></Window>)",
                       ui::UIMSG_SIZE) {}
    ui::MsgResult HandleMessage(uint32_t m, ui::MsgParamW w, ui::MsgParamL l) override {
      if (m == ui::UIMSG_NCHITTEST)
        return ScreenToClient(ui::PointFromParam(l)).y < 40 ? ui::UIHT_CAPTION : ui::UIHT_CLIENT;
      return Catcher::HandleMessage(m, w, l);
    }
  } wnd;
  ASSERT_TRUE(wnd.Create(nullptr, "frame", ui::UIWS_OVERLAPPEDWINDOW, 0, 200, 150, 300, 200));
  wnd.ShowWindow(true, true);
  PumpFor(50);
  const ui::Rect start = wnd.GetWindowRect();
  EXPECT_EQ(SendMessageW(HwndOf(wnd), WM_NCHITTEST, 0, MAKELPARAM(start.left + 100, start.top + 20)),
            HTCAPTION);
  EXPECT_EQ(SendMessageW(HwndOf(wnd), WM_NCHITTEST, 0, MAKELPARAM(start.left + 100, start.top + 100)),
            HTCLIENT);
  // Press on the caption, move, release: the system's move loop runs.
  const ui::Point from{start.left + 100, start.top + 20};
  INPUT in{};
  in.type = INPUT_MOUSE;
  auto send = [&](DWORD flags, ui::Point p) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    in.mi.dx = static_cast<LONG>((p.x * 65535 + w / 2) / std::max(1, w - 1));
    in.mi.dy = static_cast<LONG>((p.y * 65535 + h / 2) / std::max(1, h - 1));
    in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof(INPUT));
  };
  MoveTo(from);
  // The move loop is modal: the rest of the drag comes from a timer in it.
  After(100, [&] { send(MOUSEEVENTF_MOVE, {from.x + 20, from.y + 10}); });
  After(200, [&] { send(MOUSEEVENTF_MOVE, {from.x + 40, from.y + 30}); });
  After(300, [&] { send(MOUSEEVENTF_LEFTUP, {from.x + 40, from.y + 30}); });
  send(MOUSEEVENTF_LEFTDOWN, from);
  EXPECT_TRUE(WaitFor([&] { return wnd.GetWindowRect().left == start.left + 40; }, 2000))
      << "window at " << wnd.GetWindowRect().left << "," << wnd.GetWindowRect().top;
  EXPECT_EQ(wnd.GetWindowRect().top, start.top + 30);
  const ui::Rect moved = wnd.GetWindowRect();
  // Minimise and restore through the library's frame commands.
  wnd.got.clear();
  wnd.SendMessage(ui::UIMSG_SYSCOMMAND, ui::UISC_MINIMIZE, 0);
  PumpFor(30);
  EXPECT_TRUE(wnd.IsIconic());
  EXPECT_EQ(wnd.GetWindowRect(), moved) << "a minimised window keeps its place";
  ASSERT_FALSE(wnd.got.empty());
  EXPECT_EQ(wnd.got.back().first, ui::UISIZE_MINIMIZED);
  wnd.SendMessage(ui::UIMSG_SYSCOMMAND, ui::UISC_RESTORE, 0);
  PumpFor(30);
  EXPECT_FALSE(wnd.IsIconic());
  EXPECT_EQ(wnd.GetWindowRect(), moved);
  EXPECT_EQ(wnd.got.back().first, ui::UISIZE_RESTORED);
  EXPECT_EQ(ui::PointFromParam(wnd.got.back().second), (ui::Point{300, 200}));
}

}  // namespace

namespace {

// The shaped background and the window it carries: the owned window goes
// and comes back with its owner.
TEST_F(Win32BackendTest, OwnedWindowFollowsItsOwnerOnMinimiseAndRestore) {
  RecordingWnd owner(kPlain);
  ASSERT_TRUE(owner.Create(nullptr, "bg", ui::UIWS_POPUP | ui::UIWS_MINIMIZEBOX, 0, 100, 100, 200, 120));
  owner.ShowWindow(true, true);
  RecordingWnd owned(kPlain);
  ASSERT_TRUE(owned.Create(&owner, "main", ui::UIWS_POPUP, 0, 120, 120, 160, 80));
  owned.ShowWindow(true, true);
  PumpFor(30);
  EXPECT_EQ(GetWindow(HwndOf(owned), GW_OWNER), HwndOf(owner));
  owner.ShowWindowCmd(ui::UISW_MINIMIZE);
  PumpFor(50);
  EXPECT_TRUE(owner.IsIconic());
  EXPECT_FALSE(IsWindowVisible(HwndOf(owned))) << "the owned window stayed on screen";
  owner.ShowWindowCmd(ui::UISW_RESTORE);
  PumpFor(50);
  EXPECT_FALSE(owner.IsIconic());
  EXPECT_TRUE(IsWindowVisible(HwndOf(owned))) << "the owned window did not come back";
}

}  // namespace

namespace {

// A window drawn by the library over a shaped background: only the key
// colour is cut from its own drawing, also after its style changes.
TEST_F(Win32BackendTest, OwnDrawingWithAKeyColourShowsAllButTheKey) {
  RecordingWnd wnd(R"(<Window size="200,120"><VerticalLayout bkcolor="#FFFF00FF" inset="10,10,10,10">
    <VerticalLayout bkcolor="#FF204060"/></VerticalLayout></Window>)");
  ASSERT_TRUE(wnd.Create(nullptr, "keyed", ui::UIWS_POPUP, 0, 50, 60, 200, 120));
  wnd.ShowWindow(true, false);
  Host(wnd).SetLayeredImage(ui::Image{}, 0xFFFF00FF);
  Host(wnd).SetStyle(Host(wnd).GetStyle(), 0);
  Host(wnd).Invalidate({0, 0, 200, 120});
  PumpFor(80);
  EXPECT_TRUE(GetWindowLongW(HwndOf(wnd), GWL_EXSTYLE) & WS_EX_LAYERED);
  const ui::Rect r = wnd.GetWindowRect();
  EXPECT_EQ(r.Width(), 200) << "the window keeps its own size";
  HDC screen = GetDC(nullptr);
  const COLORREF margin = GetPixel(screen, r.left + 4, r.top + 4);
  const COLORREF inner = GetPixel(screen, r.left + 100, r.top + 60);
  ReleaseDC(nullptr, screen);
  EXPECT_NE(margin, RGB(255, 0, 255)) << "key colour shown";
  EXPECT_EQ(inner, RGB(0x20, 0x40, 0x60));
  // Without a key the whole drawing shows again.
  Host(wnd).SetLayeredImage(ui::Image{}, 0);
  PumpFor(80);
  EXPECT_FALSE(GetWindowLongW(HwndOf(wnd), GWL_EXSTYLE) & WS_EX_LAYERED);
  screen = GetDC(nullptr);
  const COLORREF shown = GetPixel(screen, r.left + 4, r.top + 4);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(shown, RGB(255, 0, 255));
}

}  // namespace
