#include "updater/form1.h"

#include <filesystem>
#include <utility>

#include "platform/file_replace.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/program_start.h"
#include "platform/safe_path.h"
#include "updater/profile_section.h"
#include "updater/url_value.h"

namespace {

bool DeleteIfExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::remove(platform::U8Path(path), ec);
}

bool IsHex64(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace

Form1::Form1(std::string programDir, UpdateView& view, TaskPoster& poster,
             platform::HttpTransport& transport)
    : downloader(transport, poster, *this),
      startProgram(platform::StartProgram),
      programDir_(std::move(programDir)),
      sep_(platform::DirSeparator()),
      view_(view) {}

std::string Form1::ClientProgram() const {
  return programDir_ + "volan" + platform::ProgramSuffix();
}

bool Form1::Load() {
  const std::string ini = UpdateIni();
  if (!platform::PathExists(ini)) return false;
  cancelled = 0;
  // The stored form takes two characters per byte: the check's own buffer
  // size, so that a base URL it accepted is never cut here.
  std::string stored =
      platform::IniReadString(ini, "URL", "downloadURL", "", 4096, platform::IniEncoding::Ansi);
  std::erase(stored, '\0');
  downloadBase = DecodeStoredUrl(stored);

  auto pairs = ProfileSectionToArray(getProfileSection("FILES", ini));
  if (!pairs) return true;  // a broken list: nothing starts
  fileNames.clear();
  for (const auto& [name, version] : *pairs) fileNames.push_back(name);
  fileNames.emplace_back();
  // Every name must stay below the program folder and every digest given
  // must be one, before anything is fetched or written.
  for (const std::string& name : fileNames) {
    if (name.empty()) continue;
    std::string hash =
        platform::IniReadString(ini, "SHA256", name, "", 256, platform::IniEncoding::Ansi);
    if (!platform::IsSafeRelativePath(name) || (!hash.empty() && !IsHex64(hash))) {
      Fail();
      return true;
    }
    if (!hash.empty()) sha256_[name] = hash;
  }
  for (const std::string& name : fileNames) {
    if (name.empty()) continue;
    lines_.push_back(name);
    view_.AddLine(name);
  }
  Filedownload();
  return true;
}

void Form1::Filedownload() {
  const size_t i = static_cast<size_t>(currentIndex);
  if (i >= lines_.size() || lines_[i].empty()) {
    view_.ShowMessage(kNoFilesText, kErrorTitle);
    view_.EndProgram();
    return;
  }
  FetchLine(i);
}

void Form1::FetchLine(size_t index) {
  const std::string& name = lines_[index];
  const std::string url = JoinUpdateUrl(downloadBase, name);
  view_.SelectLine(index);
  view_.SetLine(index, name + kFetchingSuffix);
  std::string target = name;
  for (char& c : target) {
    if (c == '\\' || c == '/') c = sep_;
  }
  target = programDir_ + target;
  // The old file stays until the new one is whole (the downloader renames
  // over it).
  auto hash = sha256_.find(name);
  StartFailure why;
  if (!downloader.BeginDownload(url, target, hash == sha256_.end() ? "" : hash->second, &why)) {
    view_.ShowMessage(std::to_string(why.number) + "开始下载数据失败！\r\n\r\n错误：" + why.description,
                      kStartFailedTitle);
  }
}

void Form1::DownloadProgress(uint64_t, uint64_t, const std::string&) {}

void Form1::DownloadComplete(uint64_t, const std::string&) {
  if (cancelled == -1) return;
  const size_t i = static_cast<size_t>(currentIndex);
  if (i >= lines_.size()) return;
  view_.SetLine(i, lines_[i] + kDoneSuffix);
  ++currentIndex;
  if (static_cast<size_t>(currentIndex) < lines_.size()) {
    FetchLine(static_cast<size_t>(currentIndex));
    return;
  }
  // All files are in. version.ini goes only when there is a new one to
  // take its place.
  if (platform::PathExists(NewVersionIni())) {
    platform::ReplaceFileWith(NewVersionIni(), VersionIni());
  }
  DeleteIfExists(UpdateIni());
  finished_ = true;
  view_.EnableFinish();
}

void Form1::DownloadError(const std::string&) {
  if (cancelled == -1) return;
  Fail();
}

void Form1::Fail() {
  view_.ShowMessage(kFailedText, kErrorTitle);
  DropWorkList();
}

void Form1::DropWorkList() {
  DeleteIfExists(UpdateIni());
  DeleteIfExists(NewVersionIni());
  downloader.kill();
  cancelled = -1;
}

void Form1::Command1() {
  if (!finished_) return;
  startProgram(ClientProgram(), "");
  view_.EndProgram();
}

void Form1::Command2() {
  DropWorkList();
  view_.EndProgram();
}
