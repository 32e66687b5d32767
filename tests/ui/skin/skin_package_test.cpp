/*
 * Tests SkinPackage, which serves a skin's files from a zip package first and from a loose
 * resource folder second. Each fixture test starts from a fresh temporary directory holding
 * skin/default/images. It also gets an in-memory package with a deflated layout, one good PNG and
 * one PNG that will not decode; tests write the package or loose files to disk as they need. Cases
 * cover lookup order, loaders and cached images shared between package objects, refused names,
 * failed opens, the default location, and the global skin and resource loader. The last test opens
 * the package the build produces.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/fs.h"
#include "ui/core/dialog_builder.h"
#include "ui/skin/skin_package.h"
#include "zip_builder.h"

namespace {

namespace fs = std::filesystem;

// The separator as a string, so expected paths are joined the same way the package joins them and
// compare exactly.
std::string Sep() { return std::string(1, platform::DirSeparator()); }

class SkinPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name is part of the directory so tests never share files. Removing the directory
    // first clears leftovers from an earlier run.
    dir_ = fs::temp_directory_path() /
           ("volan_skin_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "skin" / "default" / "images");
    // root_ ends with a separator, and resources_ is root_ followed by skin/default/, the folder
    // OpenDefault derives from root_.
    root_ = platform::PathToUtf8(dir_) + Sep();
    resources_ = root_ + "skin" + Sep() + "default" + Sep();
    // The third entry starts like a PNG but has no valid body, so it is found but cannot be
    // decoded.
    png_ = testzip::Png(1, 1, {9, 8, 7, 6});
    package_ = testzip::Build({{"ok.xml", "<Window/>", true},
                               {"images/dot.png", png_, false},
                               {"images/bad.png", "\x89PNG\r\n\x1a\nnope", false}})
                   .bytes;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::string root_, resources_, png_, package_;
};

TEST_F(SkinPackageTest, ReadsThePackageThenTheLooseFolder) {
  ASSERT_TRUE(platform::WriteFileBytes(resources_ + "bg.dll", "loose background"));
  ASSERT_TRUE(platform::WriteFileBytes(resources_ + "ok.xml", "loose layout"));
  ASSERT_TRUE(platform::WriteFileBytes(root_ + "skin.dll", package_));
  ui::SkinPackage skin;
  std::string error;
  ASSERT_TRUE(skin.Open(root_ + "skin.dll", resources_, &error)) << error;
  EXPECT_EQ(skin.LoadFile("ok.xml").value_or("?"), "<Window/>");  // package wins
  // bg.dll exists only in the folder, so the loose fallback serves it.
  EXPECT_EQ(skin.LoadFile("bg.dll").value_or("?"), "loose background");
  EXPECT_FALSE(skin.LoadFile("about.xml", &error));
  EXPECT_NE(error.find("about.xml"), std::string::npos);
  EXPECT_FALSE(skin.LoadFile("images", &error)) << "a folder is no resource";

  auto img = skin.LoadImage("images/dot.png", &error);
  ASSERT_TRUE(img) << error;
  EXPECT_EQ(img->rgba, (std::vector<uint8_t>{9, 8, 7, 6}));
  // A decode failure still reports which resource it was.
  EXPECT_FALSE(skin.LoadImage("images/bad.png", &error));
  EXPECT_NE(error.find("images/bad.png"), std::string::npos);
}

TEST_F(SkinPackageTest, LoaderOutlivesThePackageObject) {
  ui::SkinLoader load;
  {
    ui::SkinPackage skin;
    ASSERT_TRUE(skin.OpenBytes(package_, resources_, nullptr));
    // The loader is taken while the package is alive. The lookups after the block show it keeps
    // what it needs on its own.
    load = skin.Loader();
  }
  EXPECT_EQ(load("ok.xml").value_or("?"), "<Window/>");
  EXPECT_FALSE(load("menu.xml"));
}

TEST_F(SkinPackageTest, ImagesAreDecodedOnceAndSharedAcrossThreads) {
  ui::SkinPackage skin;
  ASSERT_TRUE(skin.OpenBytes(package_, resources_, nullptr));
  std::vector<std::shared_ptr<const ui::Image>> seen(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] { seen[i] = skin.CachedImage("images/dot.png"); });
  for (auto& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (const auto& img : seen) EXPECT_EQ(img, seen[0]) << "one shared decode";
  EXPECT_EQ(seen[0]->rgba, (std::vector<uint8_t>{9, 8, 7, 6}));
  // A copied package shares the cache, so it hands back the same pointer.
  EXPECT_EQ(ui::SkinPackage(skin).CachedImage("images/dot.png"), seen[0]) << "copies share";
  // An undecodable image, an absent one and an unopened package all give null rather than an
  // image.
  EXPECT_EQ(skin.CachedImage("images/bad.png"), nullptr);
  EXPECT_EQ(skin.CachedImage("images/none.png"), nullptr);
  EXPECT_EQ(ui::SkinPackage().CachedImage("images/dot.png"), nullptr);

  ui::SkinPackage reopened = skin;
  // Reopening a copy with new bytes must drop the copied cache. Otherwise the 1,1,1,1 check below
  // would see the old 9,8,7,6.
  ASSERT_TRUE(reopened.OpenBytes(testzip::Build({{"images/dot.png", testzip::Png(1, 1, {1, 1, 1, 1}), false}}).bytes,
                                 resources_, nullptr));
  EXPECT_EQ(reopened.CachedImage("images/dot.png")->rgba, (std::vector<uint8_t>{1, 1, 1, 1}))
      << "a reopened package does not serve the old pictures";
}

TEST_F(SkinPackageTest, NamesLeavingTheResourceFolderAreRefused) {
  // A file one level up that a climbing name would reach.
  ASSERT_TRUE(platform::WriteFileBytes(root_ + "skin" + Sep() + "secret.txt", "x"));
  ui::SkinPackage skin;
  ASSERT_TRUE(skin.OpenBytes(package_, resources_, nullptr));
  // Parent steps with either separator, absolute paths with either separator, a drive letter, a
  // bare .. and an empty name are all refused. They fail both through LoadFile and through the
  // name check alone.
  for (const char* name : {"../secret.txt", "..\\secret.txt", "images/../../secret.txt",
                           "/etc/passwd", "\\windows\\win.ini", "C:/x.xml", "..", ""}) {
    std::string error;
    EXPECT_FALSE(skin.LoadFile(name, &error)) << name;
    EXPECT_FALSE(ui::IsSafeResourceName(name)) << name;
  }
  // Dots inside a name and backslash separators are accepted.
  for (const char* name : {"ok.xml", "images/dot.png", "a..b.png", "images\\dot.png"})
    EXPECT_TRUE(ui::IsSafeResourceName(name)) << name;
}

TEST_F(SkinPackageTest, MissingOrCorruptPackageReportsAndFallsBackToLooseFiles) {
  ASSERT_TRUE(platform::WriteFileBytes(resources_ + "ok.xml", "loose layout"));
  // The first 40 bytes of the package stop before its end record, so this file cannot be opened as
  // a zip.
  ASSERT_TRUE(platform::WriteFileBytes(root_ + "broken.dll", package_.substr(0, 40)));
  for (const char* file : {"absent.dll", "broken.dll"}) {
    ui::SkinPackage skin;
    std::string error;
    // Open fails and reports an error for both a missing and a truncated file, yet the loose
    // folder still answers lookups afterwards.
    EXPECT_FALSE(skin.Open(root_ + file, resources_, &error)) << file;
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(skin.IsOpen());
    EXPECT_EQ(skin.LoadFile("ok.xml").value_or("?"), "loose layout") << file;
  }
}

TEST_F(SkinPackageTest, DefaultPackageSitsBesideTheProgram) {
  ASSERT_TRUE(platform::WriteFileBytes(root_ + "skin.dll", package_));
  ASSERT_TRUE(platform::WriteFileBytes(resources_ + "bg.dll", "bg"));
  ui::SkinPackage skin;
  std::string error;
  // OpenDefault looks for skin.dll directly under root_ and sets the resource folder to
  // skin/default beneath it.
  ASSERT_TRUE(skin.OpenDefault(root_, &error)) << error;
  EXPECT_EQ(skin.ResourceDir(), resources_);
  EXPECT_EQ(ui::SkinPackage::ResourcePath(), "skin" + Sep() + "default");
  EXPECT_EQ(skin.LoadFile("bg.dll").value_or("?"), "bg");

  // CurrentSkin already returns an object before any package is set; that object finds nothing.
  EXPECT_FALSE(ui::CurrentSkin()->LoadFile("ok.xml")) << "no skin set yet";
  ui::SetSkinPackage(std::make_shared<ui::SkinPackage>(skin));
  EXPECT_EQ(ui::CurrentSkin()->LoadFile("ok.xml").value_or("?"), "<Window/>");
  // Clears the global skin so later tests do not see this one.
  ui::SetSkinPackage(nullptr);
}

TEST_F(SkinPackageTest, InstallSkinServesWindowsAndTheDialogBuilder) {
  ASSERT_TRUE(platform::WriteFileBytes(root_ + "skin.dll", package_));
  ASSERT_TRUE(platform::WriteFileBytes(resources_ + "bg.dll", "bg"));
  std::string error;
  // One call sets both the global skin and the resource loader that windows and the dialog builder
  // use.
  ASSERT_TRUE(ui::InstallSkin(root_, &error)) << error;
  EXPECT_EQ(ui::GetResourceLoader()("ok.xml").value_or("?"), "<Window/>");
  EXPECT_EQ(ui::CurrentSkin()->LoadFile("bg.dll").value_or("?"), "bg");

  // With the package file gone, a second install fails with an error naming skin.dll. The previous
  // package stops serving ok.xml, while bg.dll still comes from the loose folder.
  fs::remove(dir_ / "skin.dll");
  EXPECT_FALSE(ui::InstallSkin(root_, &error));
  EXPECT_NE(error.find("skin.dll"), std::string::npos) << error;
  EXPECT_FALSE(ui::GetResourceLoader()("ok.xml")) << "the old package is gone";
  EXPECT_EQ(ui::GetResourceLoader()("bg.dll").value_or("?"), "bg");
  // Resets both globals for the tests that follow.
  ui::SetSkinPackage(nullptr);
  ui::SetResourceLoader(nullptr);
}

// The package the build makes: every image in it decodes, and the layouts
// the windows load are there.
TEST(BuiltSkin, HoldsTheLayoutsAndDecodableImages) {
  // The package produced by the build, found through the build's binary-directory macro.
  const std::string file = platform::PathToUtf8(fs::path(VOLAN_BINARY_DIR) / "skin.dll");
  ui::SkinPackage skin;
  std::string error;
  // An empty resource folder means only the package's own contents can be served.
  ASSERT_TRUE(skin.Open(file, "", &error)) << error;
  for (const char* layout :
       {"ok.xml", "okcancel.xml", "update_now.xml", "restart.xml", "about.xml", "menu.xml"}) {
    auto text = skin.LoadFile(layout, &error);
    ASSERT_TRUE(text) << error;
    EXPECT_NE(text->find("<Window"), std::string::npos) << layout;
  }
  ui::ZipReader zip;
  ASSERT_TRUE(zip.Open(*platform::ReadFileBytes(file), &error)) << error;
  int images = 0;
  for (const ui::ZipEntry& e : zip.Entries()) {
    // Only entries ending in .png are counted and decoded. At least one must exist, so the loop
    // cannot pass by checking nothing.
    if (e.name.size() < 4 || e.name.compare(e.name.size() - 4, 4, ".png") != 0) continue;
    ++images;
    EXPECT_TRUE(skin.LoadImage(e.name, &error)) << error;
  }
  EXPECT_GT(images, 0);

  // The background image sits loose beside the package.
  ui::SkinPackage withLoose;
  // The loose files live in skin.dll_extra/skin/default under the build directory.
  const std::string loose = platform::PathToUtf8(fs::path(VOLAN_BINARY_DIR) / "skin.dll_extra" /
                                                 "skin" / "default") +
                            Sep();
  ASSERT_TRUE(withLoose.Open(file, loose, &error)) << error;
  auto bg = withLoose.LoadImage("bg.dll", &error);
  ASSERT_TRUE(bg) << error;
  EXPECT_EQ(bg->width, 800);
  EXPECT_EQ(bg->height, 572);
  // Byte 3 is the alpha of pixel (0,0). (286 * 800 + 400) * 4 + 3 is the alpha at row 286, column
  // 400, the exact centre of the 800 x 572 image.
  EXPECT_EQ(bg->rgba[3], 0) << "corner pixel is transparent";
  EXPECT_EQ(bg->rgba[(286 * 800 + 400) * 4 + 3], 255) << "panel is opaque";
}

}  // namespace
