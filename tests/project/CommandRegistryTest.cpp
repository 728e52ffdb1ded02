// The command registry without a display: registering and removing commands and menus, what
// listeners are told, sensitivity, running, labels and accelerators.
#include <gtest/gtest.h>

#include "model/NodeFactory.h"
#include "project/CommandRegistry.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

// A registry with one listener added at construction: changes counts every notice it gives, and
// runs counts every run of a command built by counting.
struct Counted {
  CommandRegistry registry;
  int changes = 0;
  int runs = 0;
  Counted() {
    registry.addListener([this] { ++changes; });
  }
  // Builds a command with a run operation but no sensitivity rule; the "always" case below shows
  // such a command is always sensitive.
  Command counting(std::string id) {
    Command c;
    c.id = std::move(id);
    c.label = "&Run";
    c.run = [this](const CommandContext&) { ++runs; };
    return c;
  }
};

// Changes tally: adding pack gives 1, while the duplicate and empty ids are refused without a
// notice. The three setMenu calls bring it to 4, removing the menu to 5 (a second removal finds
// nothing and says nothing), the quick buttons and popup to 7, and removing pack to 8; merge and
// compare bring it to 10.
TEST(CommandRegistry, CommandsComeAndGoAndListenersAreTold) {
  Counted c;
  ASSERT_TRUE(c.registry.add(c.counting("pack")));
  EXPECT_EQ(c.changes, 1);
  EXPECT_FALSE(c.registry.add(c.counting("pack"))) << "an id names one command";
  EXPECT_FALSE(c.registry.add(c.counting(""))) << "a command has an id";
  EXPECT_EQ(c.changes, 1);
  ASSERT_NE(c.registry.find("pack"), nullptr);
  EXPECT_EQ(c.registry.find("pack")->widgetName(), "pack");

  c.registry.setMenu({"&Tools", "tools", {{"pack"}}});
  c.registry.setMenu({"&File", "file", {}});
  // An existing menu id replaces that menu in its place, so "tools" stays first, and the empty
  // item counts among the three items.
  c.registry.setMenu({"T&ools", "tools", {{"pack"}, {}, {"pack", "&Again"}}});
  EXPECT_EQ(c.changes, 4);
  ASSERT_EQ(c.registry.menus().size(), 2u);
  EXPECT_EQ(c.registry.menus()[0].label, "T&ools") << "replaced in its place";
  EXPECT_EQ(c.registry.menus()[0].items.size(), 3u);
  EXPECT_TRUE(c.registry.removeMenu("tools"));
  EXPECT_FALSE(c.registry.removeMenu("tools"));
  EXPECT_EQ(c.registry.menus().size(), 1u);
  EXPECT_EQ(c.changes, 5);

  c.registry.setQuickButtons({{"QBPack", "Pack", "pack"}});
  c.registry.setPopup(PopupKind::kDocument, {{"pack"}});
  EXPECT_EQ(c.changes, 7);
  EXPECT_TRUE(c.registry.remove("pack"));
  EXPECT_FALSE(c.registry.remove("pack"));
  EXPECT_EQ(c.registry.find("pack"), nullptr);
  EXPECT_EQ(c.changes, 8);

  // A listener taken away hears nothing more; one that takes itself away while told is safe.
  int second = 0;
  int handle = c.registry.addListener([&] { ++second; });
  c.registry.removeListener(handle);
  int once = 0;
  int self = 0;
  // self is assigned the handle before any notice is given, and the lambda captures it by
  // reference, so it removes exactly itself during its first notice.
  self = c.registry.addListener([&] {
    ++once;
    c.registry.removeListener(self);
  });
  ASSERT_TRUE(c.registry.add(c.counting("merge")));
  ASSERT_TRUE(c.registry.add(c.counting("compare")));
  EXPECT_EQ(second, 0);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(c.changes, 10);
}

// Notices wait until the outermost Batch ends, and the inner Batch ending does not send them, yet
// each change takes effect at once. A batch with no changes sends nothing, and outside a batch
// each change is told on its own again.
TEST(CommandRegistry, ABatchOfChangesIsToldOnce) {
  Counted c;
  {
    CommandRegistry::Batch outer(c.registry);
    ASSERT_TRUE(c.registry.add(c.counting("a")));
    {
      CommandRegistry::Batch inner(c.registry);
      ASSERT_TRUE(c.registry.add(c.counting("b")));
      c.registry.setMenu({"&Tools", "tools", {{"a"}, {"b"}}});
    }
    EXPECT_EQ(c.changes, 0) << "the outer batch still runs";
    EXPECT_EQ(c.registry.menus().size(), 1u) << "the changes themselves are made at once";
  }
  EXPECT_EQ(c.changes, 1);
  { CommandRegistry::Batch nothing(c.registry); }
  EXPECT_EQ(c.changes, 1) << "no change, nothing to tell";
  EXPECT_TRUE(c.registry.remove("a"));
  EXPECT_EQ(c.changes, 2);
}

// run returns whether the command ran, and sensitive predicts it. A rule decides when one is
// given; a command without a rule but with run is always allowed; a command without run
// ("analyze") is never allowed, whatever the rule says; an unknown id is refused. Each actual run
// adds exactly one interface event.
TEST(CommandRegistry, SensitivityDecidesWhatRuns) {
  Counted c;
  test::ScriptedUserInterface ui;
  bool allowed = false;
  Command ruled = c.counting("ruled");
  ruled.sensitive = [&allowed](const CommandContext&) { return allowed; };
  ASSERT_TRUE(c.registry.add(std::move(ruled)));
  ASSERT_TRUE(c.registry.add(c.counting("always")));
  Command pending;
  pending.id = "analyze";
  pending.label = "A&nalyze...";
  ASSERT_TRUE(c.registry.add(std::move(pending)));

  struct Case {
    const char* id;
    bool allowed;
    bool runs;
  } cases[] = {
      {"ruled", false, false},  {"ruled", true, true},
      {"always", false, true},  {"analyze", true, false},  // not built yet: shown, never run
      {"unknown", true, false},
  };
  for (const Case& k : cases) {
    allowed = k.allowed;
    const int before = c.runs;
    const size_t menus = ui.events.size();
    EXPECT_EQ(c.registry.sensitive(k.id, {ui}), k.runs) << k.id << " " << k.allowed;
    EXPECT_EQ(c.registry.run(k.id, {ui}), k.runs) << k.id << " " << k.allowed;
    EXPECT_EQ(c.runs, before + (k.runs ? 1 : 0)) << k.id;
    // After a command ran, the interface shows the new states.
    EXPECT_EQ(ui.events.size(), menus + (k.runs ? 1 : 0)) << k.id;
  }

  // The node of the context reaches the rule and the operation.
  auto node = NodeFactory::forType(1);
  KRVNode* seen = nullptr;
  Command onNode;
  onNode.id = "onNode";
  onNode.run = [&seen](const CommandContext& context) { seen = context.node; };
  onNode.sensitive = [](const CommandContext& context) { return context.node != nullptr; };
  ASSERT_TRUE(c.registry.add(std::move(onNode)));
  // The context {ui} carries no node, so the rule refuses and run is never called.
  EXPECT_FALSE(c.registry.run("onNode", {ui}));
  EXPECT_TRUE(c.registry.run("onNode", {ui, node.get()}));
  EXPECT_EQ(seen, node.get());

  // A command may take itself out of the registry while it runs.
  Command once;
  once.id = "once";
  // The command removes itself from inside its own run; the test requires run to still return
  // true, and later lookups and runs find nothing.
  once.run = [&c](const CommandContext&) { (void)c.registry.remove("once"); };
  ASSERT_TRUE(c.registry.add(std::move(once)));
  EXPECT_TRUE(c.registry.run("once", {ui}));
  EXPECT_EQ(c.registry.find("once"), nullptr);
  EXPECT_FALSE(c.registry.run("once", {ui}));
}

// label joins the label and the accelerator with a tab, and currentLabel, when set, replaces the
// stored label. parseMenuLabel drops the &, takes the letter after it as the mnemonic, and keeps
// the text after the tab as accelText; it also converts that text into the key form, so
// "Ctrl+Shift+P" becomes "Ctrl Shift<Key>p". An unknown id gives an empty label, which parses to
// empty fields and a zero mnemonic.
TEST(CommandRegistry, LabelsAcceleratorsAndToggles) {
  CommandRegistry registry;
  bool modified = false, on = true;
  Command save;
  save.id = "save";
  save.label = "&Save\tCtrl+S";
  save.run = [](const CommandContext&) {};
  save.currentLabel = [&modified] {
    return std::string(modified ? "&Save\tCtrl+S" : "&Save (not needed)\tCtrl+S");
  };
  Command print;
  print.id = "print";
  print.label = "&Print...";
  print.accelerator = "Ctrl+Shift+P";
  print.resource = "printDocument";
  Command pages;
  pages.id = "pages";
  pages.label = "Show &Pages";
  pages.accelerator = "Ctrl+P";
  pages.run = [&on](const CommandContext&) { on = !on; };
  pages.checked = [&on] { return on; };
  ASSERT_TRUE(registry.add(std::move(save)));
  ASSERT_TRUE(registry.add(std::move(print)));
  ASSERT_TRUE(registry.add(std::move(pages)));

  struct Case {
    const char* id;
    const char* label;
    MenuLabel parsed;
  } cases[] = {
      {"save", "&Save (not needed)\tCtrl+S", {"Save (not needed)", 'S', "Ctrl+S", "Ctrl<Key>s"}},
      {"print", "&Print...\tCtrl+Shift+P", {"Print...", 'P', "Ctrl+Shift+P", "Ctrl Shift<Key>p"}},
      {"pages", "Show &Pages\tCtrl+P", {"Show Pages", 'P', "Ctrl+P", "Ctrl<Key>p"}},
      {"none", "", {"", 0, "", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(registry.label(c.id), c.label) << c.id;
    MenuLabel got = parseMenuLabel(registry.label(c.id));
    EXPECT_EQ(got.text, c.parsed.text) << c.id;
    EXPECT_EQ(got.mnemonic, c.parsed.mnemonic) << c.id;
    EXPECT_EQ(got.accelText, c.parsed.accelText) << c.id;
    EXPECT_EQ(got.accelerator, c.parsed.accelerator) << c.id;
  }
  modified = true;
  EXPECT_EQ(registry.label("save"), "&Save\tCtrl+S") << "the label follows the state";
  EXPECT_EQ(registry.find("print")->widgetName(), "printDocument");

  test::ScriptedUserInterface ui;
  // A command is a toggle when it has a checked callback, and checked reads that callback; for
  // non-toggles and unknown ids it is false, and running pages flips on.
  EXPECT_TRUE(registry.find("pages")->isToggle());
  EXPECT_FALSE(registry.find("save")->isToggle());
  EXPECT_TRUE(registry.checked("pages"));
  ASSERT_TRUE(registry.run("pages", {ui}));
  EXPECT_FALSE(registry.checked("pages"));
  EXPECT_FALSE(registry.checked("save"));
  EXPECT_FALSE(registry.checked("none"));
}

// File nodes take the kDocument table and other rows take kOther; while no kOther table is set,
// their popup is empty. The empty item in the document table still counts, making three.
TEST(CommandRegistry, PopupMenuByTheKindOfRow) {
  CommandRegistry registry;
  registry.setPopup(PopupKind::kDocument, {{"edit"}, {}, {"expand", "E&xpand"}});
  auto document = NodeFactory::forType(1);
  auto group = NodeFactory::forType(22);
  ASSERT_TRUE(document->isFileNode());
  ASSERT_FALSE(group->isFileNode());
  EXPECT_EQ(registry.popup(*document).size(), 3u);
  EXPECT_TRUE(registry.popup(*group).empty()) << "no table for other rows yet";
  registry.setPopup(PopupKind::kOther, {{"expand"}});
  ASSERT_EQ(registry.popup(*group).size(), 1u);
  EXPECT_EQ(registry.popup(*group)[0].command, "expand");
}

}  // namespace
}  // namespace krv
