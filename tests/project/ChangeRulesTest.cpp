// What may change the system, decided without a display: viewer mode and another tool's lock
// refuse the commands that change or replace the system, in their sensitivity and when run
// anyway; the status line of an open; the view-options dialog's typed scale.
#include <gtest/gtest.h>

#include <fstream>

#include "project/CurrentSystem.h"
#include "project/MainCommands.h"
#include "project/ProjectTestUtil.h"
#include "project/ViewOptionsInput.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

const std::string kViewerText = "Trellisor: Error: Issued command not allowed in viewermode.";

// The demo system opened from a scratch copy, with the main commands installed.
struct Opened {
  test::ScratchDir dir;
  CurrentSystem current;
  KWStringOutputStream log;
  KWStringOutputStream status;
  CommandRegistry commands;
  test::ScriptedUserInterface ui;
  std::string path;
  Opened() {
    fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
    path = dir.path + "/demo.krv";
    current.setLog(&log);
    current.setStatus(&status);
    installMainCommands(commands, current, [] {});
    std::string err;
    EXPECT_TRUE(current.openSystem(path, true, &err)) << err;
  }
  bool sensitive(const char* id) { return commands.sensitive(id, {ui}); }
};

TEST(ChangeRules, ViewerModeRefusesWhatChangesTheSystemOrItsFiles) {
  Opened o;
  o.current.guard().setViewer(true);
  EXPECT_EQ(mainWindowTitle(o.current), "Trellisor - demo.krv (viewer)");
  // Looking, another system to look at, a copy for viewing and the end stay; saving goes.
  const struct {
    const char* id;
    bool sensitive;
  } cases[] = {
      {"save", false},       {"saveAs", false}, {"saveForViewing", true},     {"open", true},
      {"new", true},         {"exit", true},    {"showPages", true},          {"zoomIn", true},
      {"viewOptions", true}, {"log", true},     {"treeRepresentation", true},
  };
  o.current.setModified(true);
  for (const auto& c : cases) EXPECT_EQ(o.sensitive(c.id), c.sensitive) << c.id;

  // Run anyway (an accelerator, a stale entry): refused with the viewer text, nothing written.
  const std::string before = test::readText(o.path);
  o.ui.fileNames = {o.dir.path + "/copy.krv"};
  EXPECT_FALSE(o.commands.run("save", {o.ui}));
  EXPECT_FALSE(o.commands.run("saveAs", {o.ui}));
  EXPECT_EQ(o.ui.errors, (std::vector<std::string>{kViewerText, kViewerText}));
  EXPECT_TRUE(o.ui.fileDialogs.empty()) << "refused before asking for a name";
  EXPECT_EQ(test::readText(o.path), before);
  EXPECT_FALSE(fs::exists(o.dir.path + "/copy.krv"));

  // A viewer may change what it shows; there is nothing to save afterwards.
  o.current.setModified(false);
  EXPECT_TRUE(o.commands.run("showPages", {o.ui}));
  EXPECT_TRUE(o.current.options().view.ShowPages);
  EXPECT_FALSE(o.current.isModified()) << "a viewer would be asked to save what it cannot";

  o.current.guard().setViewer(false);
  EXPECT_EQ(mainWindowTitle(o.current), "Trellisor - demo.krv");
  EXPECT_TRUE(o.sensitive("save"));
}

TEST(ChangeRules, AnotherToolsLockRefusesChangesUntilReleased) {
  Opened o;
  int told = 0;
  int handle = o.current.guard().addListener([&told] { ++told; });
  o.current.guard().setLockedBy("SDL Editor");
  o.current.guard().setLockedBy("SDL Editor");
  EXPECT_EQ(told, 1) << "told of changes only";
  const struct {
    const char* id;
    bool sensitive;
  } cases[] = {
      {"save", false},     {"saveAs", false}, {"saveForViewing", false},
      {"open", false},     {"new", false},    {"exit", true},
      {"showPages", true}, {"zoomIn", true},  {"log", true},
  };
  o.current.setModified(true);
  for (const auto& c : cases) EXPECT_EQ(o.sensitive(c.id), c.sensitive) << c.id;

  const std::string before = test::readText(o.path);
  EXPECT_FALSE(o.commands.run("save", {o.ui}));
  EXPECT_FALSE(o.commands.run("new", {o.ui}));
  EXPECT_EQ(o.ui.errors, (std::vector<std::string>{"Trellisor: Locked by SDL Editor",
                                                   "Trellisor: Locked by SDL Editor"}));
  EXPECT_TRUE(o.ui.asked.empty()) << "new did not get as far as its question";
  EXPECT_EQ(test::readText(o.path), before);
  EXPECT_EQ(o.current.roots().size(), 4u);

  // The lock also wins in viewer mode: it names who holds it.
  o.current.guard().setViewer(true);
  EXPECT_EQ(o.commands.refusal("open"), "Locked by SDL Editor");
  o.current.guard().setViewer(false);

  o.current.guard().setLockedBy("");
  EXPECT_EQ(told, 4);
  o.current.guard().removeListener(handle);
  for (const auto& c : cases) EXPECT_TRUE(o.sensitive(c.id)) << c.id;
  EXPECT_TRUE(o.commands.run("save", {o.ui}));
  EXPECT_FALSE(o.current.isModified());
  EXPECT_EQ(o.ui.errors.size(), 2u);
}

// The status line follows the open and ends with its outcome, never with a step that is over.
TEST(ChangeRules, StatusLineEndsWithTheOutcomeOfAnOpen) {
  Opened o;
  const std::string shown = o.status.str();
  EXPECT_EQ(shown, "Opening " + o.path + "...\nOpening link file...\n+ Open complete\n");

  o.status.clear();
  std::ofstream(o.dir.path + "/broken.krv") << "not a system file\n";
  std::string err;
  EXPECT_FALSE(o.current.openSystem(o.dir.path + "/broken.krv", true, &err));
  EXPECT_EQ(o.status.str(), "Opening " + o.dir.path +
                                "/broken.krv...\nCould not read system file " + o.dir.path +
                                "/broken.krv\n");

  // Another tool's open keeps its own texts.
  o.status.clear();
  EXPECT_TRUE(o.current.openSystem(o.path, false, &err)) << err;
  EXPECT_EQ(o.status.str(),
            "Opening " + o.path + "...\nOpening link file...\nOpen " + o.path + " done\n");
}

TEST(ViewOptionsInput, ScaleMustBeAWholeNumberInRange) {
  const struct {
    const char* text;
    int expected;  // 0: refused
  } cases[] = {
      {"150", 150}, {" 20 ", 20}, {"800", 800}, {"abc", 0}, {"", 0},    {"12x", 0},
      {"1.5", 0},   {"-100", 0},  {"19", 0},    {"801", 0}, {"1e2", 0}, {"99999999999", 0},
  };
  for (const auto& c : cases) {
    ViewOptions view;
    view.Scale = 125;
    std::string err = applyViewOptionsInput(c.text, &view);
    if (c.expected) {
      EXPECT_EQ(err, "") << c.text;
      EXPECT_EQ(view.Scale, c.expected) << c.text;
    } else {
      EXPECT_EQ(err,
                std::string("The scale \"") + c.text + "\" is not a whole number from 20 to 800.");
      EXPECT_EQ(view.Scale, 125) << c.text << ": the value stays as it was";
    }
  }
}

}  // namespace
}  // namespace krv
