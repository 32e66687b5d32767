/*
 * Runs the update check on a worker thread and publishes its progress through the atomic `state`
 * that the waiting window polls. The local version file is read, or fetched from the fallback when
 * absent, and a new version file is downloaded from its address list. Their FILES sections are
 * compared into the update list file. An outdated update program is replaced at once, while
 * outdated client files are left for that program. localFiles, remoteFiles, downloadUrl and the
 * two flags are working state for one run and are reset at its start or end.
 */
#include "update_check/update_checker.h"

#include <thread>
#include <utility>

#include "account/endpoints.h"
#include "http/http_ops.h"
#include "platform/file_replace.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/program_start.h"
#include "platform/safe_path.h"
#include "platform/sha256.h"
#include "shell/log.h"
#include "shell/paths.h"

// This flag is shared with the waiting window. The window sets it to end its animation loop and
// clears it for each new check.
std::atomic<bool> checkDone{false};

namespace {

// The marker the check passes as the default of its [URL] reads.
constexpr const char kAbsent[] = "未找到";
constexpr size_t kUrlBufferChars = 4096;

// Returns false both when the file did not exist and when removing it failed, which
// SettleVersionFiles relies on.
bool DeleteIfExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::remove(platform::U8Path(path), ec) && !ec;
}

// base "/" name, with exactly one "/" between them.
std::string JoinUrl(std::string base, const std::string& name) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/" + name;
}

// A name of the version file as a path below `exeDir`.
std::string LocalPath(const std::string& exeDir, std::string name) {
  for (char& c : name) {
    if (c == '\\' || c == '/') c = platform::DirSeparator();
  }
  return exeDir + name;
}

bool IsSha256Hex(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Only A-F are lowered, which is enough for a hex digest.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

UpdateChecker::UpdateChecker() : UpdateChecker(ExeDir(), ConfigDir()) {}

UpdateChecker::UpdateChecker(std::string exeDir, std::string configDir)
    : exeDir_(std::move(exeDir)), configDir_(std::move(configDir)) {}

std::string UpdateChecker::UpdaterProgram() const {
  return exeDir_ + "update" + platform::ProgramSuffix();
}

// The flags are cleared at the start, so a second run on the same checker does not inherit the
// first one's outcome.
void UpdateChecker::RunUpdateCheck() {
  updaterOutdated = false;
  filesOutdated = false;
  if (!CheckVersions()) {
    // UPDATE_NO_VERSION, set inside CheckVersions, is kept so that the window can report that case
    // apart from an ordinary failure.
    if (state.load() != UPDATE_NO_VERSION) state = UPDATE_CHECK_FAILED;
    // The partial update list and new version file are removed so that the update program never
    // sees a half-built pair.
    DeleteIfExists(UpdateFile());
    DeleteIfExists(NewVersionFile());
  } else {
    bool replaced = true;
    if (updaterOutdated) {
      state = UPDATE_REPLACING_UPDATER;
      replaced = UpdateUpdater();
    }
    if (filesOutdated) {
      // version.ini, new_version.ini and update.ini stay for the update program.
      state = UPDATE_NEEDED;
    } else {
      // UPDATER_REPLACED is visible only while the version files settle; UPDATE_NONE then replaces
      // it, and the window acts only on the latter.
      if (updaterOutdated && replaced) state = UPDATE_UPDATER_REPLACED;
      SettleVersionFiles(replaced);
      state = UPDATE_NONE;
    }
  }
  localFiles.clear();
  remoteFiles.clear();
}

void UpdateChecker::SettleVersionFiles(bool updaterReplaced) {
  if (!updaterOutdated || updaterReplaced) {
    // The new file is moved into place only when the old version file could be removed; a missing
    // old file makes DeleteIfExists return false, so nothing is moved.
    if (platform::PathExists(NewVersionFile()) && DeleteIfExists(VersionFile())) {
      platform::ReplaceFileWith(NewVersionFile(), VersionFile());
    }
  } else if (platform::PathExists(VersionFile())) {
    // The next start checks again.
    DeleteIfExists(NewVersionFile());
  }
  DeleteIfExists(UpdateFile());
}

bool UpdateChecker::CheckVersions() {
  // A first start without a version file takes one from the fallback address alone.
  if (!platform::PathExists(VersionFile())) {
    if (!FetchVersionFile(kFallbackVersionUrl, VersionFile())) {
      // A half-fetched file would pass for the installed files next time.
      DeleteIfExists(VersionFile());
      state = UPDATE_NO_VERSION;
      return false;
    }
  }
  if (!ReadVersionFiles()) return false;
  return BuildUpdateList();
}

bool UpdateChecker::ReadVersionFiles() {
  // Any exception thrown while reading or fetching becomes a plain failed check.
  try {
    Endpoints& endpoints = ServiceEndpoints();
    std::string plainVersionUrl;
    if (!LoadUrlInto(VersionFile(), "versionURL", kAbsent, kUrlBufferChars, plainVersionUrl)) {
      return false;
    }
    // The local file's address is tried first and the fallback last. For example, "a" becomes "a;"
    // followed by the fallback.
    versionUrlList = plainVersionUrl + ";" + kFallbackVersionUrl;
    auto localLogin = ReadStoredUrl(VersionFile(), "loginURL", kAbsent, kUrlBufferChars);
    if (!localLogin) return false;
    endpoints.localLoginUrlStored = *localLogin;
    endpoints.localLoginUrl = DecodeUrlValue(*localLogin);
    localFiles.clear();
    ParseFilesSection(SectionBuffer(platform::IniReadSection(VersionFile(), "FILES")), localFiles);

    if (!FetchVersionFile(versionUrlList, NewVersionFile())) return false;

    std::vector<std::string> urls = platform::IniReadSection(NewVersionFile(), "URL");
    // Not fatal: the old addresses stay and the next check copies them again.
    if (!urls.empty()) (void)platform::IniWriteSection(VersionFile(), "URL", urls);
    if (!LoadUrlInto(NewVersionFile(), "downloadURL", kAbsent, kUrlBufferChars, downloadUrl)) {
      return false;
    }
    auto remoteLogin = ReadStoredUrl(NewVersionFile(), "loginURL", kAbsent, kUrlBufferChars);
    if (!remoteLogin) return false;
    endpoints.remoteLoginUrlStored = *remoteLogin;
    endpoints.remoteLoginUrl = DecodeUrlValue(*remoteLogin);
    remoteFiles.clear();
    ParseFilesSection(SectionBuffer(platform::IniReadSection(NewVersionFile(), "FILES")),
                      remoteFiles);
    return true;
  } catch (...) {
    return false;
  }
}

// The addresses are tried in order until one download succeeds. With "a;b", a is tried and then b.
// An empty list tries one empty address, and a trailing ';' adds an empty address at the end.
bool UpdateChecker::FetchVersionFile(const std::string& urlList, const std::string& target) {
  size_t start = 0;
  for (;;) {
    size_t sep = urlList.find(';', start);
    std::string url = urlList.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
    WriteLog("下载version " + url);
    if (HttpDownloadRetry(url, target)) return true;
    if (sep == std::string::npos) return false;
    start = sep + 1;
  }
}

bool UpdateChecker::BuildUpdateList() {
  const std::string update = UpdateFile();
  // The update list is truncated first, so entries left over from an earlier run never carry over.
  if (!platform::WriteFileBytes(update, "")) return false;
  std::string stored =
      platform::IniReadString(NewVersionFile(), "URL", "downloadURL", "not found", kUrlBufferChars);
  // This is rejected when the download address is missing, whether the entry is absent and the
  // default "not found" comes back or the stored value contains that text.
  if (stored.empty() || stored.find("not found") != std::string::npos) return false;
  if (!platform::IniWriteString(update, "URL", "downloadURL", stored)) return false;

  std::vector<std::string> list;
  std::vector<std::pair<std::string, std::string>> hashes;
  std::string notes;
  // For example, with remote "a.dll=3", a local entry "a.dll=2" and a.dll present, the list gets
  // "a.dll=3" and the notes get "2!=3". A present file with no local entry is not listed, and an
  // absent file is listed.
  for (const auto& [name, remoteVersion] : remoteFiles) {
    // A name that could leave the program folder is never probed or listed.
    if (!platform::IsSafeRelativePath(name)) {
      WriteLog("更新列表中的文件名无效: " + name);
      return false;
    }
    bool listed = false;
    // The two programs are known by their version-file names whatever this
    // system calls its executables.
    const std::string local =
        name == kUpdaterFileName ? UpdaterProgram() : LocalPath(exeDir_, name);
    // The client file is compared even when it is not on disk, so a missing client with a matching
    // version is not listed.
    if (name == kClientFileName || platform::PathExists(local)) {
      auto installed = localFiles.find(name);
      if (installed != localFiles.end() && installed->second != remoteVersion) {
        if (name == kUpdaterFileName) {
          updaterOutdated = true;
        } else {
          listed = true;
          notes += installed->second + "!=" + remoteVersion + "\n";
        }
      }
    } else if (name == kUpdaterFileName) {
      updaterOutdated = true;
    } else {
      listed = true;
    }
    if (!listed) continue;
    list.push_back(name + "=" + remoteVersion);
    // A digest line from the new file's SHA256 section is passed on only for files that are
    // listed.
    std::string hash = platform::IniReadString(NewVersionFile(), "SHA256", name, "");
    if (!hash.empty()) hashes.emplace_back(name, hash);
  }
  // The FILES section is written even when it is empty.
  if (!platform::IniWriteSection(update, "FILES", list)) return false;
  if (!hashes.empty()) {
    std::vector<std::string> lines;
    for (const auto& [name, hash] : hashes) lines.push_back(name + "=" + hash);
    if (!platform::IniWriteSection(update, "SHA256", lines)) return false;
  }
  // An outdated update program alone does not set filesOutdated; only listed files do.
  if (!list.empty()) filesOutdated = true;
  if (!notes.empty()) WriteLog(notes);
  return true;
}

bool UpdateChecker::UpdateUpdater() {
  if (downloadUrl.empty()) return false;
  // downloadUrl itself is replaced by the joined address.
  downloadUrl = JoinUrl(downloadUrl, kUpdaterFileName);
  WriteLog("更新update.exe");
  // Fetched beside the program and put in place only when whole (and
  // matching its digest when the version file gives one).
  const std::string program = UpdaterProgram();
  const std::string part = program + ".download";
  bool ok = HttpDownloadRetry(downloadUrl, part);
  if (ok) {
    std::string expected = platform::IniReadString(NewVersionFile(), "SHA256", kUpdaterFileName, "");
    if (!expected.empty()) {
      auto bytes = platform::ReadFileBytes(part);
      auto digest = bytes ? platform::Sha256Hex(*bytes) : std::nullopt;
      // When the new file gives a digest, the download is kept only if that digest is 64 hex
      // characters and equals the computed one after lowering. Without a digest line, the whole
      // download is accepted as is.
      ok = IsSha256Hex(expected) && digest && *digest == Lower(expected);
      if (!ok) WriteLog("update.exe 校验失败");
    }
  }
  ok = ok && platform::ReplaceFileWith(part, program);
  // The partial download is removed on any failure, including a failed replace.
  if (!ok) DeleteIfExists(part);
  return ok;
}

// The checker is made once and never freed, so a detached check can keep using it after everything
// else has gone.
UpdateChecker& TheUpdateChecker() {
  static UpdateChecker* checker = new UpdateChecker();
  return *checker;
}

// The thread is detached and holds only a reference, so the checker must outlive the whole run.
void StartUpdateCheck(UpdateChecker& checker) {
  std::thread([&checker] { checker.RunUpdateCheck(); }).detach();
}
