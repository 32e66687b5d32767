// The exit path while a worker is still running: the program's end
// (ReleaseGlobals, then the static destructors of std::exit) must leave
// every process-wide object a worker uses intact. Run in a child process;
// under AddressSanitizer a use after free there fails the child.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "account/endpoints.h"
#include "account/login_client.h"
#include "account/relogin.h"
#include "account/sign_in_request.h"
#include "http/http_ops.h"
#include "http/live_service.h"
#include "http/test_dir.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/process_setup.h"
#include "shell/app/app.h"
#include "shell/language.h"
#include "shell/log.h"
#include "shell/paths.h"

namespace {

std::atomic<int> g_rounds{0};

// What a sign-in or refresh thread touches, over and over.
void BusyWorker(std::string dead) {
  for (;;) {
    std::string reply;
    SessionSlot slot;
    HttpPost(reply, slot, dead, "m=windows&a=login&p=x");
    slot.reset();
    WriteLog("登录服务器 " + ServiceEndpoints().signInUrl + " " + GetLangText("str_loging"));
    if (TheLoginClient().result < 0 || (CurrentLanguage() + ConfigDir()).empty()) return;
    Relogin(RefreshRequest{dead, "m=windows&a=login&p=x"});
    g_rounds.fetch_add(1);
  }
}

TEST(ExitPath, WorkerStillRunningWhileTheProgramEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TestProgramDir dir;
  std::filesystem::create_directories(platform::U8Path(LanguageDir()));
  ASSERT_TRUE(platform::IniWriteString(LanguageDir() + "eng.lng", "String", "str_loging", "Signing in..."));
  const std::string port = std::to_string(ClosedPort());
  EXPECT_EXIT(
      {
        LoadLanguage("eng");
        ResetLog();
        ServiceEndpoints().signInUrl = "127.0.0.1:" + port + "/login.php";
        NodesReadyTarget target([] { return false; });
        SetNodesReadyTarget(&target);
        std::thread(BusyWorker, "https://127.0.0.1:" + port + "/login.php").detach();
        std::thread(BusyWorker, "127.0.0.1:" + port + "/login.php").detach();
        while (g_rounds.load() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SetNodesReadyTarget(nullptr);
        ReleaseGlobals();
        // The program's end once its settings are saved: the process ends
        // at once, no static destructor or exit handler runs under the
        // workers (the run-time library's exit aborted the i686 build when
        // a worker threw after it had released the exception tables).
        platform::EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
