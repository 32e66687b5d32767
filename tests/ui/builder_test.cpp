// Building control trees from layouts, and what bad layouts give.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "test_window.h"
#include "ui/controls/button.h"
#include "ui/core/container.h"
#include "ui/core/control_factory.h"
#include "ui/core/dialog_builder.h"
#include "ui/backend/headless/headless.h"
#include "ui/controls/label.h"
#include "ui/controls/list.h"
#include "ui/core/paint_manager.h"

namespace {

// A container whose only override is its class name, so a test can tell from GetClass that the
// builder made this type and not a library one.
class Zavor : public ui::Container {
 public:
  const char* GetClass() const override { return "ZavorUI"; }
};

// Records every element name the builder asks it about, and makes a Zavor only for "zavor"; any
// other name gets nullptr.
class Callback : public ui::IDialogBuilderCallback {
 public:
  ui::Control* CreateControl(const std::string& cls) override {
    // The expected order at the end of the test shows that only names the library lacks reach this
    // callback.
    asked.push_back(cls);
    return cls == "zavor" ? new Zavor() : nullptr;
  }
  std::vector<std::string> asked;
};

TEST(DialogBuilder, BuildsTreeWithCustomClassesAndEntities) {
  Callback cb;
  ui::PaintManager pm;
  ui::DialogBuilder builder;
  ui::Control* root = builder.Create(
      "\xEF\xBB\xBF<Window size=\"10,10\"><VerticalLayout name=\"root\">"
      "<zavor name=\"z\"><Label name=\"inner\" text=\"a &amp; b &quot;c&quot;\"/></zavor>"
      "<Unknown name=\"skip\"><Button name=\"lost\"/></Unknown>"
      "<CheckBox name=\"cb\"/><Text name=\"t\"/>"
      "</VerticalLayout></Window>",
      &cb, &pm);
  // Streaming GetError makes a failed build report the builder's reason.
  ASSERT_NE(root, nullptr) << builder.GetError();
  // The lookups below go through pm, so the root is attached to it first.
  pm.AttachDialog(root);
  EXPECT_EQ(root->GetName(), "root");
  EXPECT_EQ(std::string(pm.FindControl("z")->GetClass()), "ZavorUI");
  // The builder decodes the entities &amp; and &quot; in the text attribute.
  EXPECT_EQ(pm.FindControl("inner")->GetText(), "a & b \"c\"");
  // An element nobody knows is skipped with everything inside it.
  EXPECT_EQ(pm.FindControl("skip"), nullptr);
  // Nothing inside the unknown element is built, not even a known Button.
  EXPECT_EQ(pm.FindControl("lost"), nullptr);
  // "Unknown" is asked about once; the Button inside it never comes up, and neither do library
  // names such as VerticalLayout or Label.
  EXPECT_EQ(cb.asked, (std::vector<std::string>{"zavor", "Unknown"}));
  // The CheckBox element builds an OptionUI, so the class name alone cannot tell the two apart.
  EXPECT_EQ(std::string(pm.FindControl("cb")->GetClass()), "OptionUI");
  EXPECT_EQ(std::string(pm.FindControl("t")->GetClass()), "TextUI");
  // The Window's size attribute becomes the paint manager's initial size of 10 by 10.
  EXPECT_EQ(pm.GetInitSize(), (ui::Size{10, 10}));
}

// Every library control is found by its element name through the one
// registration list (a control left out of it, or dropped by the linker,
// fails here), and a program's own name joins them or replaces one.
TEST(DialogBuilder, ControlsRegisterTheirOwnElementNames) {
  // Element name to expected class; CheckBox and Option share OptionUI, so two elements can map to
  // one class.
  const std::pair<const char*, const char*> library[] = {
      {"Control", "ControlUI"}, {"Container", "ContainerUI"},
      {"VerticalLayout", "VerticalLayoutUI"}, {"HorizontalLayout", "HorizontalLayoutUI"},
      {"TabLayout", "TabLayoutUI"}, {"List", "ListUI"},
      {"ListContainerElement", "ListContainerElementUI"}, {"Label", "LabelUI"},
      {"Text", "TextUI"}, {"Button", "ButtonUI"}, {"Option", "OptionUI"},
      {"CheckBox", "OptionUI"}, {"Edit", "EditUI"}, {"Progress", "ProgressUI"},
      {"WebBrowser", "WebBrowserUI"},
  };
  for (const auto& [element, cls] : library) {
    std::unique_ptr<ui::Control> c(ui::CreateControlByName(element));
    ASSERT_NE(c, nullptr) << element;
    EXPECT_EQ(std::string(c->GetClass()), cls) << element;
    // Containers take nested elements as children, other controls do not.
    EXPECT_EQ(c->TakesChildren(), std::string(cls).find("Layout") != std::string::npos ||
                                      std::string(cls) == "ContainerUI" ||
                                      std::string(cls) == "ListUI" ||
                                      std::string(cls) == "ListContainerElementUI")
        << element;
  }
  EXPECT_EQ(ui::CreateControlByName("Nosuch"), nullptr);

  // The registration is global, so the test removes it at the end to leave other tests unaffected.
  ui::RegisterControl("Zavor", []() -> ui::Control* { return new Zavor(); });
  ui::DialogBuilder builder;
  // With neither a callback nor a paint manager, the registered factory alone builds the root, and
  // its nested Label becomes a child because Zavor is a Container.
  std::unique_ptr<ui::Control> root(builder.Create("<Zavor><Label name=\"in\"/></Zavor>"));
  ASSERT_NE(root, nullptr) << builder.GetError();
  EXPECT_EQ(std::string(root->GetClass()), "ZavorUI");
  EXPECT_EQ(root->GetChildCount(), 1);
  // Passing nullptr as the factory unregisters the name, as the next check confirms.
  ui::RegisterControl("Zavor", nullptr);
  EXPECT_FALSE(ui::IsControlRegistered("Zavor"));
}

TEST(DialogBuilder, AddsToAParentAndReadsThroughTheLoader) {
  std::map<std::string, std::string> files = {
      {"row.xml", "<Label name=\"one\"/>"},
  };
  // The builder reads files through this loader; std::nullopt tells it the name does not exist.
  ui::DialogBuilder builder([&](const std::string& name) -> std::optional<std::string> {
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
  });
  ui::VerticalLayout parent;
  // The fourth argument is a parent: the built control is added to it as well as returned.
  ui::Control* made = builder.Create("row.xml", nullptr, nullptr, &parent);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(parent.GetCount(), 1);
  EXPECT_EQ(parent.GetItemAt(0), made);
  EXPECT_EQ(builder.Create("nothere.xml"), nullptr);
  // The error for a missing file names that file.
  EXPECT_NE(builder.GetError().find("nothere.xml"), std::string::npos);
}

TEST(DialogBuilder, BadLayoutsGiveNoTreeAndAReason) {
  const char* bad[] = {
      "",
      "<",
      "<Window><VerticalLayout></Window>",
      "<Window size=\"1,1\"><Label name=\"x\" text=\"unclosed></Window>",
      "<?xml version=\"1.0\"?>",
      "<!-- only a comment -->",
      "<Window><Font/><Default/></Window>",  // no control at all
      "<NoSuchControl/>",
      "\xEF\xBB\xBF",
      "<a b=\"&#xFFFFFFFF;\"/>",
  };
  // Each case uses a fresh builder and paint manager, so one case's error cannot carry over into
  // the next.
  for (const char* text : bad) {
    ui::DialogBuilder builder;
    ui::PaintManager pm;
    EXPECT_EQ(builder.Create(text, nullptr, &pm), nullptr) << text;
    EXPECT_FALSE(builder.GetError().empty()) << text;
  }
  // Nesting deep enough to exhaust a stack is refused before parsing.
  std::string deep;
  // 100000 open tags that are never closed; the error must mention "deep".
  for (int i = 0; i < 100000; ++i) deep += "<VerticalLayout>";
  ui::DialogBuilder builder;
  EXPECT_EQ(builder.Create(deep), nullptr);
  EXPECT_NE(builder.GetError().find("deep"), std::string::npos);
}

TEST(DialogBuilder, WindowWithBrokenOrMissingLayoutIsEmptyAndUsable) {
  ui::HeadlessDriver driver;
  // Every name is missing to the loader, so "missing.xml" fails the same way the unclosed layout
  // does.
  ui::SetResourceLoader([](const std::string&) { return std::nullopt; });
  for (const char* layout : {"<Window><VerticalLayout>", "missing.xml"}) {
    uitest::TestWindow wnd(layout);
    ASSERT_TRUE(wnd.Create(nullptr, "", ui::UIWS_POPUP, 0));
    wnd.ResizeClient(200, 100);
    wnd.ShowWindow();
    EXPECT_FALSE(wnd.buildError.empty());
    // Even with a failed build the window has a root, so clicks, keys and the init message still
    // have somewhere to go.
    ASSERT_NE(wnd.pm.GetRoot(), nullptr);
    EXPECT_EQ(wnd.pm.FindControl("ok"), nullptr);
    EXPECT_FALSE(driver.Click(wnd, "ok"));
    // A click at a point succeeds even though no control named "ok" exists.
    EXPECT_TRUE(driver.ClickAt(wnd, {10, 10}));
    driver.PressKey(wnd, ui::UIVK_TAB);
    EXPECT_EQ(wnd.Types("windowinit").size(), 1u);
    wnd.Destroy();
  }
  // Restores the default loader so later tests read real files.
  ui::SetResourceLoader(nullptr);
}

}  // namespace
