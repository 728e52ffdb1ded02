// The main window's menus come from the command registry: a command and a menu registered while
// the window is up show in its menu bar at once, run when chosen, and go when taken away.
// gtest first: the X headers define None, Bool and friends as macros.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/keysym.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "project/MainCommands.h"
#include "support/Xvfb.h"
#include "ui/MainWindow.h"

namespace krv {
namespace {

// Getting a label gives a copy; getting a tool tip gives the button's own string.
std::string textOf(Widget w, const char* resource, bool copy = true) {
  XmString s = nullptr;
  XtVaGetValues(w, resource, &s, nullptr);
  if (!s) return "";
  char* text = static_cast<char*>(
      XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
  std::string out = text ? text : "";
  XtFree(text);
  if (copy) XmStringFree(s);
  return out;
}

std::string labelOf(Widget w) { return textOf(w, XmNlabelString); }

class MainWindowMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    XtToolkitInitialize();
    app_ = XtCreateApplicationContext();
    int argc = 0;
    display_ =
        XtOpenDisplay(app_, xvfb_.display().c_str(), "menus", "KRV", nullptr, 0, &argc, nullptr);
    ASSERT_NE(display_, nullptr);
    shell_ = XtVaAppCreateShell("menus", "KRV", applicationShellWidgetClass, display_, XmNwidth,
                                600, XmNheight, 400, nullptr);
    installMainCommands(commands_, current_, [this] { ++quits_; });
    window_ = MainWindow::create(shell_, current_, commands_, log_);
    window_->realize();
  }
  void TearDown() override {
    if (shell_) XtDestroyWidget(shell_);  // the window goes with its widgets
    if (display_) XtCloseDisplay(display_);
    if (app_) XtDestroyApplicationContext(app_);
  }
  Widget named(const std::string& path) { return XtNameToWidget(shell_, path.c_str()); }

  test::Xvfb xvfb_;
  XtAppContext app_ = nullptr;
  Display* display_ = nullptr;
  Widget shell_ = nullptr;
  CurrentSystem current_;
  CommandRegistry commands_;
  KWStringOutputStream log_;
  MainWindow* window_ = nullptr;
  int quits_ = 0;
};

TEST_F(MainWindowMenus, StartUpMenusKeepTheirWidgetNames) {
  for (const char* path :
       {"*menuBar.file", "*menuBar.view", "*fileMenu.save", "*fileMenu.exit", "*viewMenu.showPages",
        "*viewMenu.viewOptions", "*quickButtons.QBOpen", "*quickButtons.QBAnalyze"})
    EXPECT_NE(named(path), nullptr) << path;
  EXPECT_EQ(labelOf(named("*fileMenu.save")), "Save (not needed)");
  // Mnemonic, accelerator and tool tip are given as the widgets are made.
  KeySym mnemonic = 0;
  XtVaGetValues(named("*fileMenu.save"), XmNmnemonic, &mnemonic, nullptr);
  EXPECT_EQ(mnemonic, XK_S);
  EXPECT_EQ(textOf(named("*fileMenu.save"), XmNacceleratorText), "Ctrl+S");
  EXPECT_EQ(textOf(named("*quickButtons.QBOpen"), XmNtoolTipString, false), "Open...  (Ctrl+O)");
  EXPECT_TRUE(XmIsToggleButton(named("*viewMenu.showPages")));
  EXPECT_FALSE(XtIsSensitive(named("*quickButtons.QBAnalyze"))) << "not built: shown, insensitive";
  EXPECT_TRUE(XtIsSensitive(named("*quickButtons.QBOpen")));

  // Running a command brings labels and check marks up to date.
  window_->run("showPages");
  EXPECT_TRUE(XmToggleButtonGetState(named("*viewMenu.showPages")));
  EXPECT_EQ(labelOf(named("*fileMenu.save")), "Save");
  window_->run("showPages");
  EXPECT_FALSE(XmToggleButtonGetState(named("*viewMenu.showPages")));
  EXPECT_EQ(labelOf(named("*fileMenu.save")), "Save (not needed)") << "the change taken back";
}

TEST_F(MainWindowMenus, CommandsRegisteredAtRunTimeShowInTheMenuBar) {
  ASSERT_EQ(named("*menuBar.tools"), nullptr);
  int runs = 0;
  Command pack;
  pack.id = "pack";
  pack.label = "&Pack System...";
  pack.accelerator = "Ctrl+Shift+K";
  pack.run = [&runs](const CommandContext&) { ++runs; };
  ASSERT_TRUE(commands_.add(std::move(pack)));
  Command unpack;
  unpack.id = "unpack";
  unpack.label = "&Unpack...";
  ASSERT_TRUE(commands_.add(std::move(unpack)));
  commands_.setMenu({"&Tools", "tools", {{"pack"}, {}, {"unpack"}}});

  Widget cascade = named("*menuBar.tools");
  ASSERT_NE(cascade, nullptr) << "the menu bar was built again";
  EXPECT_EQ(labelOf(cascade), "Tools");
  Widget entry = named("*toolsMenu.pack");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(labelOf(entry), "Pack System...");
  char* accelerator = nullptr;
  XtVaGetValues(entry, XmNaccelerator, &accelerator, nullptr);
  EXPECT_STREQ(accelerator, "Ctrl Shift<Key>k");
  EXPECT_TRUE(XtIsSensitive(entry));
  ASSERT_NE(named("*toolsMenu.unpack"), nullptr);
  EXPECT_FALSE(XtIsSensitive(named("*toolsMenu.unpack")));
  // The menus that were there keep their places and names.
  EXPECT_NE(named("*menuBar.file"), nullptr);
  EXPECT_NE(named("*fileMenu.saveAs"), nullptr);

  XtCallCallbacks(entry, XmNactivateCallback, nullptr);
  EXPECT_EQ(runs, 1);

  // Taken away again: the menu goes, the others stay and still run.
  commands_.removeMenu("tools");
  (void)commands_.remove("pack");
  EXPECT_EQ(named("*menuBar.tools"), nullptr);
  EXPECT_EQ(named("*toolsMenu.pack"), nullptr);
  Widget exit = named("*fileMenu.exit");
  ASSERT_NE(exit, nullptr);
  XtCallCallbacks(exit, XmNactivateCallback, nullptr);
  EXPECT_EQ(quits_, 1) << "nothing unsaved, so Exit ends at once";
}

}  // namespace
}  // namespace krv
