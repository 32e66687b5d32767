/*
 * Holds one skin: a zip package read into memory, plus a resource folder used for names the zip
 * lacks. Load checks a name, then tries the zip and then the folder; CachedImage decodes through
 * LoadImage and keeps the results per package in a locked map. The process has one current package
 * in a locked slot. InstallSkin opens the default package, installs its loader and publishes it,
 * and CurrentSkin returns it or a fixed empty package.
 */
#include "ui/skin/skin_package.h"

#include <map>
#include <mutex>

#include "platform/fs.h"
#include "ui/core/dialog_builder.h"

namespace ui {

// Replaced on every Open, so images decoded for an earlier package are never served for the next
// one.
struct SkinPackage::Cache {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<const Image>> images;
};

namespace {

std::optional<std::string> Load(const std::shared_ptr<const ZipReader>& zip,
                                 const std::string& resourceDir, const std::string& name,
                                 std::string* error) {
  if (!IsSafeResourceName(name)) {
    if (error) *error = "skin: refused resource name \"" + name + "\"";
    return std::nullopt;
  }
  std::string why;
  // The package wins, and the folder is tried only for names the zip lacks.
  if (zip && zip->Find(name)) return zip->Read(name, error);
  if (!resourceDir.empty()) {
    std::string path = resourceDir + name;
    const char sep = platform::DirSeparator();
    for (char& c : path)
      if (c == '/' || c == '\\') c = sep;
    if (platform::IsDirectory(path)) {
      if (error) *error = "skin: \"" + name + "\" is a folder";
      return std::nullopt;
    }
    // Folder files are capped at the same size as zip entries.
    if (auto bytes = platform::ReadFileBytes(path, ZipReader::kMaxEntrySize)) return bytes;
  }
  if (error) *error = "skin: no resource \"" + name + "\"";
  return std::nullopt;
}

// Never deleted, so these outlive static destruction.
std::mutex& g_slotLock = *new std::mutex;
std::shared_ptr<const SkinPackage>& g_slot = *new std::shared_ptr<const SkinPackage>;

}  // namespace

std::string SkinPackage::ResourcePath() {
  return std::string("skin") + platform::DirSeparator() + "default";
}

bool IsSafeResourceName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.find(':') != std::string::npos || name.find('\0') != std::string::npos) return false;
  size_t start = 0;
  // Rejects empty and rooted names, colons, NUL and any '..' segment: 'a/../b' fails while 'a..b'
  // passes. The <= also checks the empty segment after a trailing separator.
  while (start <= name.size()) {
    size_t stop = name.find_first_of("/\\", start);
    if (stop == std::string::npos) stop = name.size();
    if (name.compare(start, stop - start, "..") == 0) return false;
    start = stop + 1;
  }
  return true;
}

bool SkinPackage::Open(const std::string& packageFile, const std::string& resourceDir,
                       std::string* error) {
  auto bytes = platform::ReadFileBytes(packageFile);
  if (!bytes) {
    // A failed read still resets the package, leaving it folder-only with a fresh cache.
    zip_.reset();
    resourceDir_ = resourceDir;
    cache_ = std::make_shared<Cache>();
    if (error) *error = "skin: cannot read \"" + packageFile + "\"";
    return false;
  }
  return OpenBytes(std::move(*bytes), resourceDir, error);
}

bool SkinPackage::OpenBytes(std::string packageBytes, const std::string& resourceDir,
                            std::string* error) {
  // The folder and a new cache are set before the zip is parsed, so a bad package leaves a
  // folder-only skin.
  resourceDir_ = resourceDir;
  cache_ = std::make_shared<Cache>();
  auto zip = std::make_shared<ZipReader>();
  if (!zip->Open(std::move(packageBytes), error)) {
    zip_.reset();
    return false;
  }
  zip_ = std::move(zip);
  return true;
}

bool SkinPackage::OpenDefault(const std::string& programDir, std::string* error) {
  // programDir is joined as is, so it must end with a separator: 'app/' gives 'app/skin.dll' and,
  // with '/' as the separator, 'app/skin/default/'.
  return Open(programDir + "skin.dll", programDir + ResourcePath() + platform::DirSeparator(),
              error);
}

std::optional<std::string> SkinPackage::LoadFile(const std::string& name,
                                                 std::string* error) const {
  return Load(zip_, resourceDir_, name, error);
}

std::optional<Image> SkinPackage::LoadImage(const std::string& name, std::string* error) const {
  auto bytes = LoadFile(name, error);
  if (!bytes) return std::nullopt;
  std::string why;
  auto img = DecodeImage(*bytes, &why);
  if (!img && error) *error = "skin: \"" + name + "\": " + why;
  return img;
}

std::shared_ptr<const Image> SkinPackage::CachedImage(const std::string& name) const {
  if (!cache_) return nullptr;  // never opened: nothing to find
  {
    std::lock_guard<std::mutex> hold(cache_->lock);
    auto it = cache_->images.find(name);
    if (it != cache_->images.end()) return it->second;
  }
  // Decode outside the lock; if two threads race, the first stored wins.
  std::shared_ptr<const Image> img;
  // A failed load is stored as null too, so later calls return null without reading again.
  if (auto decoded = LoadImage(name)) img = std::make_shared<const Image>(std::move(*decoded));
  std::lock_guard<std::mutex> hold(cache_->lock);
  return cache_->images.emplace(name, std::move(img)).first->second;
}

SkinLoader SkinPackage::Loader() const {
  // The lambda copies the zip pointer and the folder, so it keeps working after this package is
  // replaced or freed.
  return [zip = zip_, dir = resourceDir_](const std::string& name) {
    return Load(zip, dir, name, nullptr);
  };
}

void SetSkinPackage(std::shared_ptr<const SkinPackage> skin) {
  std::lock_guard<std::mutex> hold(g_slotLock);
  g_slot = std::move(skin);
}

std::shared_ptr<const SkinPackage> CurrentSkin() {
  // A package that was never opened, so CurrentSkin never returns null and its CachedImage finds
  // nothing.
  static const auto& empty = *new std::shared_ptr<const SkinPackage>(std::make_shared<const SkinPackage>());
  std::lock_guard<std::mutex> hold(g_slotLock);
  return g_slot ? g_slot : empty;
}

bool InstallSkin(const std::string& programDir, std::string* error) {
  auto skin = std::make_shared<SkinPackage>();
  const bool ok = skin->OpenDefault(programDir, error);
  // Installed even when opening failed, so the folder can still serve resources.
  SetResourceLoader(skin->Loader());
  SetSkinPackage(std::move(skin));
  return ok;
}

}  // namespace ui
