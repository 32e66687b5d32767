// The shipped language files: every text id the windows and messages use
// has a real text in all three languages, and the .lng files match their
// readable source.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/ini.h"
#include "shell/language.h"
#include "shell/paths.h"

namespace {

// A path of the source tree as this build's programs open it (wine sees the
// Linux root as drive Z:).
std::string SourcePath(const std::string& rel) {
  std::string p = std::string(VOLAN_SOURCE_DIR) + "/" + rel;
  if (platform::DirSeparator() == '\\') {
    for (char& c : p) {
      if (c == '/') c = '\\';
    }
    p = "Z:" + p;
  }
  return p;
}

struct Texts {
  std::map<std::string, std::vector<std::string>> byId;  // eng, chs, cht
};

Texts ReadSource() {
  Texts t;
  const std::string bytes =
      platform::ReadFileBytes(SourcePath("resources/language_src/texts.txt")).value_or("");
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos) nl = bytes.size();
    const std::string line = bytes.substr(pos, nl - pos);
    pos = nl + 1;
    const size_t eq = line.find(" = ");
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    std::vector<std::string> texts;
    size_t start = eq + 3;
    for (;;) {
      const size_t bar = line.find(" | ", start);
      texts.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 3;
    }
    t.byId[line.substr(0, eq)] = texts;
  }
  return t;
}

// Text ids the program looks up: status and message ids, and the labels,
// captions and messages of the windows.
const char* const kRequiredIds[] = {
    // status and messages
    "msg_checkupdate_err", "msg_choose_server", "msg_clear_dns_cache_failed",
    "msg_clear_dns_cache_ok", "msg_need_update", "msg_no_route_file", "msg_no_version",
    "msg_node_linked", "msg_pwd_null", "msg_sure_exit", "msg_title", "msg_username_null",
    "str_authenticating", "str_call_failed", "str_calling", "str_connect_break",
    "str_connect_failed", "str_connect_ok", "str_connecting", "str_device_connected",
    "str_device_connecting", "str_disconnecing", "str_disconnected_btn",
    "str_l2tpoveripsecfail", "str_logfailed", "str_loging", "str_no", "str_ping_timeout",
    "str_pipe_closed", "str_port_opened", "str_port_opening", "str_rasservicefail",
    "str_route_recove_fail", "str_route_recove_ok", "str_tap_failed", "str_tap_installing",
    "str_tap_ok", "str_tap_uninstall", "str_tap_uninstallfailed", "str_tap_uninstalling",
    "str_tap_uninstallok", "str_un_connected",
    // program, tray, main window
    "volanacc", "start", "showmain", "setting", "about", "exitvolan", "main_title", "version",
    "line_lab", "allopt", "freeopt", "americaopt", "japopt", "hkopt", "Taiwanopt", "Europeopt",
    "Chinaopt", "Koreaopt", "server_header", "desc_header", "delay_header", "usagerate_header",
    "conntype_lab", "connmode_lab", "curnode_lab", "status_lab", "btnProtocol_tip",
    "btnRoute_tip", "btn_connect", "btn_ping",
    // protocols and route modes
    "AUTO", "AUTO2", "NULL", "PPTP", "L2TP", "OVPN-UDP", "OVPN-TCP", "OVPN-UDP+", "OVPN-TCP+",
    "IPSEC", "SSTP", "route_ipscope", "route_global", "route_domain",
    // sign-in window
    "username", "username_tip", "password_tip", "login_btn", "remepwd_lab", "auto_lab",
    "register_lab", "getpwd_lab", "illegal_username_pwd", "illegal_username",
    "illegal_password", "password_short", "username_short", "username_pw_short",
    // settings window
    "advanced_title", "normal_opt", "tools_opt", "proxy_opt", "dns_opt", "language",
    "remepwdlabel", "autolabel", "autorunalbel", "reconnlabel", "l2tplabel", "hidelabel",
    "hostsbtn", "cleardnsbtn", "optUserDnsSetting", "uninstall_openvpn_btn",
    "recove_route_btn", "noproxy_lab", "autosetting_lab", "setting_lab", "server", "port", "ok",
    "reset", "tools_title", "proxy_title", "setting_title", "adress_error", "port_error",
    "l2tp-reboot",
    // update check, message boxes, about and menu windows
    "update_check_alert", "update_now", "update_tip", "cancel", "restart", "notrestart",
    "about_title", "des1", "des2", "des3", "des4", "copyright1", "copyright2", "home", "help",
    "navigater"};

TEST(LanguageFiles, EveryUsedIdHasATextInEveryLanguage) {
  const Texts src = ReadSource();
  ASSERT_GT(src.byId.size(), 100u) << "texts.txt not found or empty";
  for (const char* id : kRequiredIds) {
    auto it = src.byId.find(id);
    ASSERT_NE(it, src.byId.end()) << id;
    ASSERT_EQ(it->second.size(), 3u) << id;
    for (const std::string& text : it->second) EXPECT_FALSE(text.empty()) << id;
  }
}

TEST(LanguageFiles, ShippedFilesMatchTheirSource) {
  const Texts src = ReadSource();
  ASSERT_FALSE(src.byId.empty());
  InitPathsFrom(SourcePath("resources/volan"));
  const char* codes[] = {"eng", "chs", "cht"};
  for (int i = 0; i < 3; ++i) {
    LoadLanguage(codes[i]);
    for (const auto& [id, texts] : src.byId) {
      EXPECT_EQ(GetLangText(id), texts[i]) << codes[i] << " " << id;
    }
    // Nothing in the file that the source does not have.
    const std::vector<std::string> entries =
        platform::IniReadSection(CurrentLanguageFile(), "String", 40960);
    EXPECT_EQ(entries.size(), src.byId.size()) << codes[i];
  }
  // The Chinese files really are Chinese.
  LoadLanguage("chs");
  EXPECT_EQ(GetLangText("btn_connect"), "连接");
  LoadLanguage("cht");
  EXPECT_EQ(GetLangText("btn_connect"), "連線");
}

}  // namespace
