/*
 * Sets up and tears down the environment for the shared windows' tests, and runs the recording
 * window. Each test gets its own program folder holding an English text table, with the built skin
 * as the current skin. TearDown closes any windows still open before removing the texts and the
 * skin. RecordingWnd builds its controls from its layout text when it is created, then passes
 * every later message to its paint manager first.
 */
#include "windows_fixture.h"

#include "platform/fs.h"
#include "platform/text.h"
#include "shell/language.h"
#include "shell/paths.h"
#include "ui/core/dialog_builder.h"
#include "ui/skin/skin_package.h"

namespace {

// Texts of the English table the tests expect to see.
const char* const kTexts[][2] = {
    {"msg_title", "Message"},   {"ok", "OK"},
    {"cancel", "Cancel"},       {"update_tip", "New version"},
    {"update_now", "Update now"}, {"restart", "Restart now"},
    {"notrestart", "Later"},    {"about_title", "About volan"},
    {"des1", "volan 1.0"},      {"des2", "Fast lines"},
    {"des3", "Many nodes"},     {"des4", "One click"},
    {"copyright1", "(c) volan"}, {"copyright2", "All rights reserved"},
    {"setting", "Settings"},    {"home", "Home page"},
    {"help", "Help"},           {"navigater", "Navigation"},
    {"volanacc", "Volan Accelerator"}, {"AUTO", "Automatic"},
    {"OVPN-UDP", "OpenVPN UDP"}, {"route_ipscope", "Smart"},
    {"route_global", "Global"}, {"route_domain", "By domain"},
};

}  // namespace

void WindowsTest::SetUp() {
  drv.SetWorkArea({0, 0, 1280, 800});
  drv.SetIdleLimit(3000);
  dir = InstallTestTextsAndSkin();
}

std::filesystem::path InstallTestTextsAndSkin() {
  namespace fs = std::filesystem;
  // The folder is named after the running test, and anything left from an earlier run is removed,
  // so every test starts from an empty folder.
  const fs::path dir = fs::temp_directory_path() /
        ("volan_windows_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  fs::remove_all(dir);
  fs::create_directories(dir / "language");
  const std::string exeDir = platform::PathToUtf8(dir) + platform::DirSeparator();
  // Gives the program path as a file inside the fresh folder, so the program's own paths point
  // into that folder.
  InitPathsFrom(exeDir + "volan.exe");

  // Builds the table as a "[String]" section of key=value lines ending in "\r\n", then writes it
  // as UTF-16 after two leading bytes, with the low byte of each unit first.
  std::string table = "[String]\r\n";
  for (const auto& t : kTexts) table += std::string(t[0]) + "=" + t[1] + "\r\n";
  const std::u16string wide = platform::Utf8ToUtf16(table);
  std::string bytes = "\xFF\xFE";
  for (char16_t c : wide) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  EXPECT_TRUE(platform::WriteFileBytes(LanguageDir() + "eng.lng", bytes));
  LoadLanguage("eng");
  // Reading back one known text shows that the table was written and loaded.
  EXPECT_EQ(GetLangText("restart"), "Restart now");

  auto skin = std::make_shared<ui::SkinPackage>();
  std::string error;
  EXPECT_TRUE(skin->Open(platform::PathToUtf8(fs::path(VOLAN_BINARY_DIR) / "skin.dll"), "", &error))
      << error;
  ui::SetSkinPackage(skin);
  return dir;
}

void RemoveTestTextsAndSkin(const std::filesystem::path& dir) {
  // The skin and the texts are dropped before their folder is deleted.
  ui::SetSkinPackage(nullptr);
  LoadLanguage("none");
  // The error_code overload keeps a failed removal from throwing during teardown.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void WindowsTest::TearDown() {
  // Boxes and menus a failed test left open delete themselves on destroy.
  for (int i = 0; i < 20 && !drv.Windows().empty(); ++i) {
    drv.Windows().back()->Destroy();
    drv.Pump();
  }
  RemoveTestTextsAndSkin(dir);
}

// Keeps every notification's type and sender in the order they arrived.
void RecordingWnd::Notify(ui::NotifyMsg& msg) { seen.push_back({msg.type, msg.sender}); }

ui::MsgResult RecordingWnd::HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) {
  if (msg == ui::UIMSG_CREATE) {
    pm.Init(this);
    ui::DialogBuilder builder;
    pm.AttachDialog(builder.Create(xml_, nullptr, &pm));
    pm.AddNotifier(this);
    return 0;
  }
  ui::MsgResult result = 0;
  // Messages the paint manager handles return its result; all others fall through to the base
  // window.
  if (pm.MessageHandler(msg, w, l, result)) return result;
  return ui::WindowWnd::HandleMessage(msg, w, l);
}
