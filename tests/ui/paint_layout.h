/*
 * Supplies one shared skin and layout to the paint tests. PaintSkin builds an in-memory zip of
 * flat PNGs and opens it as a skin package. kPaintLayout puts one control per image attribute
 * under test into a 300 x 300 window. A test installs the skin with SetSkinPackage before it
 * creates the window, so the layout's image names resolve against the package.
 */
#pragma once
// A window of image-drawn controls and the skin with their images (one flat
// colour each, so a drawn image names its state), for the paint tests.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "skin/zip_builder.h"
#include "ui/skin/skin_package.h"

namespace uitest {

inline std::shared_ptr<const ui::SkinPackage> PaintSkin() {
  // Every channel of every pixel is 200, alpha included, so the images differ only in size. The
  // paint tests therefore tell them apart by the file name carried in each paint op.
  auto solid = [](int w, int h) {
    return testzip::Png(w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 200));
  };
  std::vector<testzip::File> files;
  // Eight 10 x 10 images, one for each image name the layout uses; the false third field stores
  // them without deflating.
  for (const char* n : {"n", "h", "p", "d", "s", "rowhot", "rowsel", "bk"}) {
    files.push_back({std::string("images/") + n + ".png", solid(10, 10), false});
  }
  // Is 100 x 8 so that the 100-px-wide progress bar at value 25 takes source 0..25, and the part
  // control can cut columns 10..30 out of it.
  files.push_back({"images/fill.png", solid(100, 8), false});
  auto skin = std::make_shared<ui::SkinPackage>();
  // The resource folder does not exist, so every lookup is served from the package. EXPECT is used
  // because an ASSERT cannot sit in a function that returns a value.
  EXPECT_TRUE(skin->OpenBytes(testzip::Build(files).bytes, "/nonexistent/", nullptr));
  return skin;
}

inline constexpr char kPaintLayout[] = R"(<Window size="300,300">
  <VerticalLayout>
    <Button name="btn" height="30" normalimage="images/n.png" hotimage="images/h.png"
            pushedimage="images/p.png" disabledimage="images/d.png"/>
    <Option name="opt" height="30" normalimage="images/n.png" selectedimage="images/s.png"/>
    <Progress name="bar" height="8" width="100" foreimage="images/fill.png" min="0" max="100" value="25"/>
    <Control name="sliced" height="40" bkimage="file='images/bk.png' corner='2,2,2,2'"/>
    <Control name="part" height="20" bkimage="file='images/fill.png' source='10,0,30,8' dest='5,5,25,13' fade='128'"/>
    <Label name="lab" height="20" text="hello"/>
    <List name="list" height="60" itemhotimage="images/rowhot.png" itemselectedimage="images/rowsel.png">
      <ListContainerElement name="row0" height="20"/>
      <ListContainerElement name="row1" height="20"/>
    </List>
    <TabLayout name="tabs" height="20"><Label text="a"/><Label text="b"/></TabLayout>
    <Edit name="ed" height="20" text="abc"/>
  </VerticalLayout>
</Window>)";

}  // namespace uitest
