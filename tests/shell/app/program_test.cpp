// The client program as a whole process: start-up in a fresh program folder,
// the settings store around main, and the single-instance lock.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "fakes/fake_secret_places.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/secret_protect.h"
#include "settings/setting_store.h"
#include "platform/single_instance.h"
#include "temp_dir.h"

namespace {

// Copies the program into `dir` (it derives its folders from its own path)
// and runs it there with `env`, away from the user's session bus (so never
// the user's Secret Service) and without a display (so it ends after its
// start-up instead of opening its windows); returns its exit code.
int RunProgram(const TempDir& dir, const std::string& runtimeDir, const std::string& env) {
  std::filesystem::copy_file(VOLAN_EXE, dir.File("volan"),
                             std::filesystem::copy_options::overwrite_existing);
  const std::string cmd = "cd '" + dir.Dir() + "' && env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY -u http_proxy -u https_proxy -u HTTP_PROXY"
                          " -u HTTPS_PROXY -u all_proxy -u ALL_PROXY XDG_RUNTIME_DIR='" +
                          runtimeDir + "' " + env + " timeout 30 ./volan </dev/null >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, FirstStartPreparesTheFolderAndKeepsTheLanguage) {
  TempDir dir, runtime;
  ASSERT_EQ(RunProgram(dir, runtime.Dir(), "LANG=zh_CN.UTF-8 LC_ALL= LC_MESSAGES= "
                                           "http_proxy=http://127.0.0.1:3128"), 0);
  const std::string log = platform::ReadFileBytes(dir.File("Zepra.log")).value_or("<none>");
  EXPECT_EQ(log.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(log.substr(3, log.find('\n') - 3), "系统类型 64 bit");
  const std::string proxyLine = log.substr(log.find('\n') + 1);
  EXPECT_EQ(proxyLine.rfind("代理情况:", 0), 0u) << proxyLine;
  EXPECT_NE(proxyLine.find("127.0.0.1:3128"), std::string::npos) << proxyLine;

  // The store saved every key at exit, and the language chosen at the first
  // start survived that save.
  const std::string ini = dir.File("config/config.ini");
  EXPECT_EQ(platform::IniReadString(ini, "Setting", "language", "<absent>", 1024,
                                    platform::IniEncoding::Ansi), "chs");
  EXPECT_EQ(platform::IniReadString(ini, "Setting", "vip_notify_date", "<absent>", 1024,
                                    platform::IniEncoding::Ansi), "");

  // The next start reads what the store wrote and keeps it.
  ASSERT_EQ(platform::IniWriteString(ini, "Setting", "username", "alice",
                                     platform::IniEncoding::Ansi), true);
  ASSERT_EQ(RunProgram(dir, runtime.Dir(), "LANG=C"), 0);
  EXPECT_EQ(platform::IniReadString(ini, "Setting", "username", "", 1024,
                                    platform::IniEncoding::Ansi), "alice");
  EXPECT_EQ(platform::IniReadString(ini, "Setting", "language", "", 1024,
                                    platform::IniEncoding::Ansi), "chs");
  const std::string log2 = platform::ReadFileBytes(dir.File("Zepra.log")).value_or("<none>");
  EXPECT_NE(log2.find("代理情况:未使用代理"), std::string::npos) << log2;
}

TEST(Program, RememberedLegacyPasswordIsProtectedAtExit) {
  TempDir dir, runtime, keys;
  ASSERT_TRUE(platform::CreateDir(dir.File("config")));
  const std::string ini = dir.File("config/config.ini");
  ASSERT_TRUE(platform::WriteFileBytes(
      ini, "[Setting]\r\nlanguage=eng\r\nrember_pw=1\r\npassword=cGFzc3dvcmQ=\r\n"));
  const std::string keyFile = keys.File("secret.key");
  ASSERT_EQ(RunProgram(dir, runtime.Dir(),
                       "VOLAN_SECRET_KEY_FILE='" + keyFile + "'"),
            0);
  const std::string stored = platform::IniReadString(ini, "Setting", "password", "", 1024,
                                                     platform::IniEncoding::Ansi);
  EXPECT_NE(stored, "cGFzc3dvcmQ=");
  EXPECT_NE(stored, "");
  // The same user's key reads it back.
  ScopedSecretPlaces places;
  places->UseKeyFile(keyFile);
  SettingStore store(ini);
  store.Load();
  EXPECT_EQ(store.Password(), "password");
}

// The skin is installed before the log opens; its failure reaches the log
// all the same, and a good skin adds no line.
TEST(Program, SkinFailureIsLogged) {
  for (const bool withSkin : {false, true}) {
    SCOPED_TRACE(withSkin ? "with skin.dll" : "without skin.dll");
    TempDir dir, runtime;
    if (withSkin) {
      std::filesystem::copy_file(VOLAN_BINARY_DIR "/skin.dll", dir.File("skin.dll"));
    }
    ASSERT_EQ(RunProgram(dir, runtime.Dir(), "LANG=C"), 0);
    const std::string log = platform::ReadFileBytes(dir.File("Zepra.log")).value_or("<none>");
    EXPECT_EQ(log.find("加载皮肤失败:") != std::string::npos, !withSkin) << log;
  }
}

TEST(Program, SecondCopyEndsAtOnce) {
  TempDir dir, runtime;
  ASSERT_EQ(setenv("XDG_RUNTIME_DIR", runtime.Dir().c_str(), 1), 0);
  ASSERT_EQ(platform::AcquireInstanceLock("SINGLE_INSTANCE_KEYWORD"),
            platform::InstanceLock::Acquired);
  EXPECT_EQ(RunProgram(dir, runtime.Dir(), ""), 0);
  // It ended before deriving its folders: no log, no config folder.
  EXPECT_FALSE(platform::PathExists(dir.File("Zepra.log")));
  EXPECT_FALSE(platform::PathExists(dir.File("config")));
}

}  // namespace
