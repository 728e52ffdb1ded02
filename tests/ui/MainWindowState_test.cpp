// What the main window shows of the program's state, in-process on a private Xvfb: the status
// line from the start and after an open, viewer mode in the title and the menus, another tool's
// lock, and the log window.
// gtest first: the X headers define None, Bool and friends as macros.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <filesystem>
#include <fstream>

#include "app/LogLines.h"
#include "project/MainCommands.h"
#include "support/TestFiles.h"
#include "support/Xvfb.h"
#include "ui/MainWindow.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// Reads the label through XtVaGetValues, which hands back a copy, unparses it to plain text and
// frees both the text and the copy.
std::string labelOf(Widget w) {
  XmString s = nullptr;
  XtVaGetValues(w, XmNlabelString, &s, nullptr);
  char* text = static_cast<char*>(
      XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
  std::string out = text ? text : "";
  XtFree(text);
  XmStringFree(s);
  return out;
}

// What the open writes goes to the application log, as in the program.
class ToApplicationLog final : public KWLogStream {
 public:
  ToApplicationLog() : KWLogStream(kLogDebug) {}
  // Every line the open writes lands in the process-wide LogLines::application(), which is the
  // source the log window test later compares against.
  void writeLine(std::string_view line) override { LogLines::application().add(line); }
};

class MainWindowState : public ::testing::Test {
 protected:
  // The demo system is copied into the scratch directory first, so every open and every broken
  // file stays out of the source tree; an ASSERT failing here ends the test before it runs.
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    dir_ = scratch_.path;
    fs::copy(KRV_SOURCE_DIR "/examples/demo", dir_, fs::copy_options::recursive);
    XtToolkitInitialize();
    app_ = XtCreateApplicationContext();
    int argc = 0;
    display_ =
        XtOpenDisplay(app_, xvfb_.display().c_str(), "state", "KRV", nullptr, 0, &argc, nullptr);
    ASSERT_NE(display_, nullptr);
    shell_ = XtVaAppCreateShell("state", "KRV", applicationShellWidgetClass, display_, XmNwidth,
                                600, XmNheight, 400, nullptr);
    // Exit is given a callback that does nothing, since these tests never check quitting.
    installMainCommands(commands_, current_, [] {});
    window_ = MainWindow::create(shell_, current_, commands_, log_);
    window_->realize();
  }
  // The shell goes before the display it lives on, and the display before its context.
  void TearDown() override {
    if (shell_) XtDestroyWidget(shell_);  // the window goes with its widgets
    if (display_) XtCloseDisplay(display_);
    if (app_) XtDestroyApplicationContext(app_);
  }
  Widget named(const std::string& path) { return XtNameToWidget(shell_, path.c_str()); }
  // A missing widget fails the expectation and counts as insensitive, so a loop over paths reports
  // each path rather than stopping.
  bool sensitive(const std::string& path) {
    Widget w = named(path);
    EXPECT_NE(w, nullptr) << path;
    return w && XtIsSensitive(w);
  }
  std::string status() { return labelOf(named("*statusLine")); }
  // The title string belongs to the shell, so it is copied and never freed here.
  std::string title() {
    char* t = nullptr;
    XtVaGetValues(shell_, XmNtitle, &t, nullptr);
    return t ? t : "";
  }

  test::Xvfb xvfb_;
  test::ScratchDir scratch_;
  fs::path dir_;
  XtAppContext app_ = nullptr;
  Display* display_ = nullptr;
  Widget shell_ = nullptr;
  CurrentSystem current_;
  CommandRegistry commands_;
  ToApplicationLog log_;
  MainWindow* window_ = nullptr;
};

TEST_F(MainWindowState, StatusLineShowsTheOutcomeNeverItsWidgetName) {
  // A single space, not an empty string: the status line is set before the first open.
  EXPECT_EQ(status(), " ") << "a label never set shows its widget name";
  window_->openPath((dir_ / "demo.krv").string());
  EXPECT_EQ(title(), "Trellisor - demo.krv");
  EXPECT_EQ(status(), "+ Open complete") << "not the last step of the open";
}

TEST_F(MainWindowState, ViewerModeShowsInTheTitleAndTakesSavingAway) {
  // Viewer mode is set before the open so that the title and the menus are built with it.
  current_.guard().setViewer(true);
  window_->openPath((dir_ / "demo.krv").string());
  EXPECT_EQ(title(), "Trellisor - demo.krv (viewer)");
  // Running a view command must not bring saving back; viewing commands and Save for Viewing stay
  // usable.
  window_->run("showPages");  // what is shown may change
  const struct {
    const char* path;
    bool sensitive;
  } cases[] = {
      {"*fileMenu.save", false},       {"*fileMenu.saveAs", false},
      {"*quickButtons.QBSave", false}, {"*fileMenu.saveForViewing", true},
      {"*fileMenu.open", true},        {"*quickButtons.QBOpen", true},
      {"*viewMenu.showPages", true},   {"*quickButtons.QBLog", true},
  };
  for (const auto& c : cases) EXPECT_EQ(sensitive(c.path), c.sensitive) << c.path;
}

TEST_F(MainWindowState, AnotherToolsLockShowsAndRefusesChangesUntilReleased) {
  window_->openPath((dir_ / "demo.krv").string());
  const char* changing[] = {"*fileMenu.save",     "*fileMenu.saveAs",     "*fileMenu.open",
                            "*fileMenu.new",      "*quickButtons.QBSave", "*quickButtons.QBOpen",
                            "*quickButtons.QBNew"};
  for (const char* path : changing) EXPECT_TRUE(sensitive(path)) << path;
  // Locking and unlocking each post a status line; the commands that change or replace the system
  // go insensitive, while view and exit stay available.
  current_.guard().setLockedBy("SDL Editor");
  EXPECT_EQ(status(), "Locked by SDL Editor");
  for (const char* path : changing) EXPECT_FALSE(sensitive(path)) << path;
  EXPECT_TRUE(sensitive("*viewMenu.showPages"));
  EXPECT_TRUE(sensitive("*fileMenu.exit"));
  current_.guard().setLockedBy("");
  EXPECT_EQ(status(), "Now unlocked by SDL Editor");
  for (const char* path : changing) EXPECT_TRUE(sensitive(path)) << path;
}

TEST_F(MainWindowState, LogWindowShowsTheApplicationLogWithTheReasonOfAFailedOpen) {
  // The application log is shared by the whole process, so it is cleared first, and the lock line
  // gives it some earlier content.
  LogLines::application().clear();
  LogLines::application().add("#Trellisor# Now locked by SDL Editor");
  std::ofstream(dir_ / "broken.krv") << "not a system file\n";
  std::string err;
  // The file has no system tag, so the open fails; the error text points the user to the log, and
  // the log holds the file name and the reason.
  ASSERT_FALSE(current_.openSystem((dir_ / "broken.krv").string(), true, &err));
  // What the failure dialog sends the user to the log for.
  EXPECT_NE(err.find("See Trellisor Log for details."), std::string::npos) << err;
  const std::string logged = LogLines::application().text();
  ASSERT_NE(logged.find("broken.krv"), std::string::npos) << logged;
  ASSERT_NE(logged.find("Unrecognized file format: KRV-SYSTEM-* tag not present."),
            std::string::npos)
      << "the reason is in the log\n"
      << logged;

  // The log window does not exist until it is first asked for.
  EXPECT_EQ(named("*logWindow"), nullptr);
  ASSERT_TRUE(sensitive("*viewMenu.log"));
  XtCallCallbacks(named("*quickButtons.QBLog"), XmNactivateCallback, nullptr);
  Widget log = named("*logWindow");
  ASSERT_NE(log, nullptr);
  Widget text = XtNameToWidget(log, "*text");
  ASSERT_NE(text, nullptr);
  auto shown = [text] {
    char* s = XmTextGetString(text);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
  };
  // The window starts with the full log text as it stood when the window opened.
  EXPECT_EQ(shown(), logged);
  // Lines logged while it is open follow; the window is built once.
  LogLines::application().add("#Trellisor# Now unlocked by SDL Editor");
  // Each added line appears at the end of the window's text with its own newline.
  EXPECT_EQ(shown(), logged + "#Trellisor# Now unlocked by SDL Editor\n");
  XtCallCallbacks(named("*viewMenu.log"), XmNactivateCallback, nullptr);
  // Choosing the menu entry again reuses the same window instead of building a second one.
  EXPECT_EQ(named("*logWindow"), log);
  XtCallCallbacks(XtNameToWidget(log, "*close"), XmNactivateCallback, nullptr);
  window_->run("log");
  // After Close, running "log" shows the window again with its text unchanged.
  EXPECT_EQ(shown(), logged + "#Trellisor# Now unlocked by SDL Editor\n");
}

}  // namespace
}  // namespace krv
