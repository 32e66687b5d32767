#pragma once
// The skin: window layouts and images packed in "skin.dll" (a zip) beside the
// program, plus the loose resource folder programDir + "skin/default/" ("skin\default"
// on Windows) for files that must stay outside the package (the shaped
// window's "bg.dll").
//
// Entry names inside skin.dll are relative to that resource folder and use
// '/': layouts at the top ("ok.xml", "menu.xml"), images below "images/"
// ("images/btn_normal.png"). A name missing from the package is looked for as
// a loose file in the resource folder; names that climb out of it ("..",
// absolute paths, drive letters) are refused.
//
// Threads: Open on the UI thread at start-up; afterwards every const member
// may be called from any thread (the notice window builds its layout on its
// own thread). SetSkinPackage once at start-up, before any window exists.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/skin/image.h"
#include "ui/skin/zip_reader.h"

namespace ui {

// Looks up a resource by name; what the dialog builder takes.
using SkinLoader = std::function<std::optional<std::string>(const std::string& name)>;

class SkinPackage {
 public:
  // The resource path below the program folder, with this OS's separator.
  static std::string ResourcePath();

  // Opens the package file and remembers the loose folder (ends in a separator).
  bool Open(const std::string& packageFile, const std::string& resourceDir, std::string* error);
  // Same, from the package's bytes already in memory.
  bool OpenBytes(std::string packageBytes, const std::string& resourceDir, std::string* error);
  // programDir + "skin.dll" with programDir + ResourcePath() + separator;
  // `programDir` ends in a separator.
  bool OpenDefault(const std::string& programDir, std::string* error);

  bool IsOpen() const { return zip_ != nullptr; }
  const std::string& ResourceDir() const { return resourceDir_; }

  // A file's bytes: from the package, else from the loose folder.
  std::optional<std::string> LoadFile(const std::string& name, std::string* error = nullptr) const;
  // A decoded image, found the same way.
  std::optional<Image> LoadImage(const std::string& name, std::string* error = nullptr) const;
  // The decoded image of a file name, decoded once and shared; nullptr when
  // the skin has no such image or it does not decode. Copies of a package
  // share the cache.
  std::shared_ptr<const Image> CachedImage(const std::string& name) const;
  // A loader for the dialog builder that shares this package's data, so it
  // stays valid after the SkinPackage object is gone.
  SkinLoader Loader() const;

 private:
  struct Cache;

  std::shared_ptr<const ZipReader> zip_;
  std::string resourceDir_;
  std::shared_ptr<Cache> cache_;
};

// True for a relative name that stays inside the resource folder.
bool IsSafeResourceName(const std::string& name);

// The process-wide skin; windows build their layouts from it.
void SetSkinPackage(std::shared_ptr<const SkinPackage> skin);
// The skin set at start-up, or an empty package (every lookup fails) when none.
std::shared_ptr<const SkinPackage> CurrentSkin();

// Start-up: opens programDir + "skin.dll" and makes it the process-wide skin
// and the dialog builder's default loader. A missing or damaged package is
// reported in *error; the loose resource folder is still used, and windows
// whose layouts are missing come up empty.
bool InstallSkin(const std::string& programDir, std::string* error);

}  // namespace ui
