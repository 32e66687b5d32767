#pragma once
// The update program's logic behind its one window: reads the work list
// that the client's update check left in config/update.ini, fetches the
// listed files one after another into the program folder, and promotes
// config/new_version.ini to config/version.ini when all are in.
//
// Threads: the window's thread only (the Downloader's events arrive there
// as posted tasks). The window owns the Form1 and outlives it.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/http_transport.h"
#include "updater/downloader.h"
#include "updater/update_view.h"

// Fixed texts of the window and its messages.
inline constexpr const char kNoFilesText[] = "没有可更新的文件";
inline constexpr const char kFailedText[] = "更新失败，请检查网络或联系客服！";
inline constexpr const char kErrorTitle[] = "错误：";
inline constexpr const char kStartFailedTitle[] = "错误";
inline constexpr const char kFetchingSuffix[] = " 正在更新中...";
inline constexpr const char kDoneSuffix[] = " 更新成功!";

class Form1 : public DownloadEvents {
 public:
  // `programDir` ends in the separator.
  Form1(std::string programDir, UpdateView& view, TaskPoster& poster,
        platform::HttpTransport& transport = platform::SystemHttpTransport());

  // The start. false: there is no config/update.ini, end at once (no
  // window, no message). true: the window shows (and the first transfer
  // runs, or a message was shown).
  bool Load();
  // Starts the transfer of list line currentIndex.
  void Filedownload();
  // "完成": starts the client, ends. Ignored until every file is in.
  void Command1();
  // "取消": drops the work list, ends.
  void Command2();

  void DownloadProgress(uint64_t curBytes, uint64_t maxBytes, const std::string& saveFile) override;
  void DownloadComplete(uint64_t maxBytes, const std::string& saveFile) override;
  void DownloadError(const std::string& saveFile) override;

  std::string UpdateIni() const { return programDir_ + "config" + sep_ + "update.ini"; }
  std::string VersionIni() const { return programDir_ + "config" + sep_ + "version.ini"; }
  std::string NewVersionIni() const { return programDir_ + "config" + sep_ + "new_version.ini"; }
  // The client of this deployment (volan.exe / volan).
  std::string ClientProgram() const;

  std::string downloadBase;
  std::vector<std::string> fileNames;  // [FILES] names, then one empty entry
  int16_t currentIndex = 0;
  int16_t cancelled = 0;  // -1 after an error or a cancel
  Downloader downloader;
  // Starts a program with its argument; the platform's by default.
  std::function<bool(const std::string&, const std::string&)> startProgram;

 private:
  void FetchLine(size_t index);
  void Fail();
  void DropWorkList();

  std::string programDir_;
  char sep_;
  UpdateView& view_;
  std::vector<std::string> lines_;  // List1's names
  std::map<std::string, std::string> sha256_;
  bool finished_ = false;
};
