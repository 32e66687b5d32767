#pragma once
// The update check run at every start: compares the installed files
// (config/version.ini) with the service's current version file
// (downloaded as config/new_version.ini), writes the work list for the
// update program (config/update.ini) and may replace the update program
// itself.
//
// Threads: RunUpdateCheck runs on the check's worker thread and is the only
// writer of `state`; the update window's thread polls `state` (atomic).
// Everything else belongs to the worker while it runs. The process-wide
// instance (TheUpdateChecker) is created once and never destroyed, so a
// worker still running at exit never meets a dead object.
#include <atomic>
#include <string>

#include "update_check/update_list.h"

// Values of UpdateChecker::state.
enum UpdateCheckState : int {
  UPDATE_CHECKING = 0,
  UPDATE_NEEDED = 1,          // quit and offer the update program
  UPDATE_NONE = 2,            // go on to sign-in
  UPDATE_CHECK_FAILED = 3,    // tell the user, then sign-in
  UPDATE_NO_VERSION = 4,      // no version file at all: tell and quit
  UPDATE_REPLACING_UPDATER = 5,
  UPDATE_UPDATER_REPLACED = 9,
};

class UpdateChecker {
 public:
  // Folders end in the separator; the defaults are ExeDir() and ConfigDir().
  UpdateChecker();
  UpdateChecker(std::string exeDir, std::string configDir);

  // The whole check; ends with `state` at 1, 2, 3 or 4.
  void RunUpdateCheck();
  bool CheckVersions();
  // Tries each ";"-separated URL in order (logging "下载version <url>")
  // until one delivers `target`.
  bool FetchVersionFile(const std::string& urlList, const std::string& target);
  // Writes update.ini from localFiles and remoteFiles and sets the two flags.
  bool BuildUpdateList();
  // Downloads update.exe from downloadUrl; true when it was replaced.
  bool UpdateUpdater();

  std::string VersionFile() const { return configDir_ + "version.ini"; }
  std::string NewVersionFile() const { return configDir_ + "new_version.ini"; }
  std::string UpdateFile() const { return configDir_ + "update.ini"; }
  // Where the update program lives in this deployment (update.exe / update).
  std::string UpdaterProgram() const;

  std::atomic<int> state{UPDATE_CHECKING};
  VersionFiles localFiles, remoteFiles;
  std::string versionUrlList;  // plain versionURL ";" fallback URL
  std::string downloadUrl;     // plain downloadURL of new_version.ini
  bool updaterOutdated = false;
  bool filesOutdated = false;

 private:
  bool ReadVersionFiles();
  void SettleVersionFiles(bool updaterReplaced);

  std::string exeDir_, configDir_;
};

// The name the client's own executable has in the version files.
inline constexpr const char kClientFileName[] = "volan.exe";
// The name the update program has in the version files.
inline constexpr const char kUpdaterFileName[] = "update.exe";

// The process-wide checker, made on first use by the update window's thread
// and never freed.
UpdateChecker& TheUpdateChecker();

// Set by the update window once it acted on the outcome; stops its
// animation thread. Any thread.
extern std::atomic<bool> checkDone;

// Starts RunUpdateCheck of `checker` on a detached worker; `checker` must
// outlive it (TheUpdateChecker does).
void StartUpdateCheck(UpdateChecker& checker);
