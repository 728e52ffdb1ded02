// The build log window as a user drives it: Analyze from the main window with a real broker and
// the stand-in Analyzer, the reports in the log (saved through the window to read them), Save
// onto an existing file answered Cancel, and Show Error asking the SDL editor for the place.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "gui/GuiSession.h"
#include "integration/Process.h"

namespace krv::test {
namespace {

// A broker in dir/sockets whose tool table starts, as the SDL editor, a krvmsg that writes what
// it is sent (or the given editor, which writes what it does) to dir/editor.out; the Analyzer is
// the broker's own stand-in.
class BrokerWithEditor {
 public:
  // editor: the command that serves as the SDL editor, given the broker's start argument.
  explicit BrokerWithEditor(const std::string& dir, const std::string& editor = {})
      : sockets_(dir + "/sockets") {
    std::filesystem::create_directories(sockets_);
    writeText(dir + "/editor.sh",
              "exec " +
                  (editor.empty() ? quote(binDir() + "/krvmsg") + " -type 6000 listen SESHOWOBJECT"
                                  : editor + " \"$@\"") +
                  " > " + quote(dir + "/editor.out") + " 2>&1\n");
    writeText(dir + "/tools", "6000 1 sh " + quote(dir + "/editor.sh") + "\n");
    ::setenv("krvtmp", sockets_.c_str(), 1);
    for (const char* v : {"POSTPID", "krvpostpid", "POSTPORT", "POSTHOST"}) ::unsetenv(v);
    ok_ = process_.start({binary("virodezadu"), "-config", dir + "/tools"}) &&
          process_.waitForLine("virodezadu ");
  }
  ~BrokerWithEditor() {
    process_.signal(SIGTERM);
    process_.wait();
    ::unsetenv("krvtmp");
  }
  bool ok() const { return ok_; }
  std::string environment() const { return "krvtmp=" + sockets_; }

 private:
  std::string sockets_;
  Process process_;
  bool ok_ = false;
};

// Places in the Make dialog (as the screenshots show it): the "..." button of the template row
// and the Make button.
constexpr const char* kTemplateBrowse = "439 246";
constexpr const char* kMakeButton = "55 418";

TEST(BuildLogWindow, AnalyzeReportsSaveAndShowError) {
  GuiSession gui("build-log");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("build-log");
  std::filesystem::create_directories(dir + "/tmp");
  // The system diagram's reference to block Ctrl now names a block B2 that no document is.
  const std::string store = quote(binDir() + "/krvstore"), ssy = quote(dir + "/demo.ssy");
  int code = -1;
  shell(store + " tree " + ssy +
            " 9 Structure | sed -E 's/attr 12 len=[0-9]+ text=\"Ctrl\"( int=[0-9-]+)?/attr 12 "
            "text=\"B2\"/' | " +
            store + " put-tree " + ssy + " 9 Structure",
        &code);
  ASSERT_EQ(code, 0);
  BrokerWithEditor broker(dir);
  ASSERT_TRUE(broker.ok());
  ASSERT_TRUE(
      gui.start(dir, "demo.krv", {"-post"}, {broker.environment(), "TMPDIR=" + dir + "/tmp"}));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  gui.focus(win);
  gui.stableShot(win, "01-main");

  // The Analyze quick button with nothing selected: the system diagram is analysed.
  gui.xdo("mousemove --window " + win + " 391 45 click 1");
  std::string log = gui.waitWindow("^Build Log$");
  ASSERT_FALSE(log.empty()) << readText(dir + "/trellisor.out");
  gui.focus(log);

  // The window's own Save shows what it holds once the Analyzer has answered.
  auto save = [&](const std::string& name) {
    gui.keys("ctrl+s");
    std::string dialog = gui.waitWindow("^Save Log$");
    if (dialog.empty()) return false;
    gui.focus(dialog);
    gui.type(name);
    gui.keys("Return");
    return true;
  };
  ASSERT_TRUE(save("first.log"));
  ASSERT_TRUE(GuiSession::waitFileContains(dir + "/first.log", "Analyzer done"))
      << readText(dir + "/trellisor.out");
  std::string text = readText(dir + "/first.log");
  if (text.find("+ Analysis completed") == std::string::npos) {
    // Saved before the completion line came: save again.
    gui.focus(log);
    std::filesystem::remove(dir + "/first.log");
    ASSERT_TRUE(save("first.log"));
    ASSERT_TRUE(GuiSession::waitFileContains(dir + "/first.log", "+ Analysis completed"));
    text = readText(dir + "/first.log");
  }
  EXPECT_NE(text.find("\n+ Analysis started\n#KRVREF(SDL," + dir + "/demo.ssy,Demo,"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nERROR 300 Referenced block B2 not found\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nAnalyzer done: 1 error and no warnings\n+ Analysis completed\n"),
            std::string::npos)
      << text;
  gui.focus(log);
  std::string reports = gui.stableShot(log, "02-reports");

  // Saving onto an existing file and answering Cancel leaves the file as it was.
  writeText(dir + "/kept.log", "an earlier log\n");
  ASSERT_TRUE(save("kept.log"));
  std::string question = gui.waitWindow("^Overwrite Log$");
  ASSERT_FALSE(question.empty()) << readText(dir + "/trellisor.out");
  gui.focus(question);
  gui.shot(question, "03-overwrite");
  gui.keys("Escape");
  ASSERT_TRUE(gui.waitWindowGone("^Overwrite Log$"));
  EXPECT_EQ(readText(dir + "/kept.log"), "an earlier log\n");

  // Show Error moves to the first error and asks the SDL editor for its place.
  gui.focus(log);
  gui.keys("ctrl+e");
  ASSERT_TRUE(GuiSession::waitFileContains(dir + "/editor.out", "SESHOWOBJECT"))
      << readText(dir + "/editor.out") << readText(dir + "/trellisor.out");
  std::string request = readText(dir + "/editor.out");
  // The file of the document and the symbol of the reference.
  EXPECT_NE(request.find(" " + dir + "/demo.ssy 10 "), std::string::npos) << request;
  EXPECT_TRUE(gui.waitPicture(log, reports, "04-show-error")) << "the report was not selected";
}

// Show Error with the stand-in editor itself: the broker starts it on the report's document,
// which it loads, and it is asked to show the reference's symbol there.
TEST(BuildLogWindow, ShowErrorOpensTheDocumentInTheEditor) {
  GuiSession gui("build-log-editor");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("build-log-editor");
  std::filesystem::create_directories(dir + "/tmp");
  const std::string store = quote(binDir() + "/krvstore"), ssy = quote(dir + "/demo.ssy");
  int code = -1;
  shell(store + " tree " + ssy +
            " 9 Structure | sed -E 's/attr 12 len=[0-9]+ text=\"Ctrl\"( int=[0-9-]+)?/attr 12 "
            "text=\"B2\"/' | " +
            store + " put-tree " + ssy + " 9 Structure",
        &code);
  ASSERT_EQ(code, 0);
  BrokerWithEditor broker(dir, quote(binary("krvedit")) + " --serve --type sdl");
  ASSERT_TRUE(broker.ok());
  ASSERT_TRUE(
      gui.start(dir, "demo.krv", {"-post"}, {broker.environment(), "TMPDIR=" + dir + "/tmp"}));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  gui.focus(win);
  gui.xdo("mousemove --window " + win + " 391 45 click 1");
  std::string log = gui.waitWindow("^Build Log$");
  ASSERT_FALSE(log.empty()) << readText(dir + "/trellisor.out");
  // The reports are in once the Analyzer has answered: saving shows it.
  for (int tries = 0; tries < 20; ++tries) {
    gui.focus(log);
    std::filesystem::remove(dir + "/run.log");
    gui.keys("ctrl+s");
    std::string dialog = gui.waitWindow("^Save Log$");
    ASSERT_FALSE(dialog.empty());
    gui.focus(dialog);
    gui.type("run.log");
    gui.keys("Return");
    if (GuiSession::waitFileContains(dir + "/run.log", "+ Analysis completed")) break;
  }
  ASSERT_NE(readText(dir + "/run.log").find("+ Analysis completed"), std::string::npos);
  gui.focus(log);
  gui.keys("ctrl+e");
  ASSERT_TRUE(GuiSession::waitFileContains(dir + "/editor.out", "shown "))
      << readText(dir + "/editor.out") << readText(dir + "/trellisor.out");
  std::string out = readText(dir + "/editor.out");
  // It loaded the report's document before it was asked to show the symbol there.
  EXPECT_EQ(out.find("ready "), 0u) << out;
  EXPECT_NE(out.find("\nshown " + dir + "/demo.ssy 10"), std::string::npos) << out;
  gui.stableShot(log, "05-show-error-editor");
}

// Another tool pops the Analyze dialog up: the request is answered at once, the dialog shows
// the options, and Analyze keeps what the user typed (the system is modified) and runs.
TEST(BuildLogWindow, AnalyzeDialogFromAnotherToolKeepsTheOptionsAndRuns) {
  GuiSession gui("analyze-dialog");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("analyze-dialog");
  BrokerWithEditor broker(dir);
  ASSERT_TRUE(broker.ok());
  ASSERT_TRUE(
      gui.start(dir, "demo.krv", {"-post"}, {broker.environment(), "TMPDIR=" + dir + "/tmp"}));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");

  Process krvmsg;
  ASSERT_TRUE(krvmsg.start({binary("krvmsg"), "send", "trellisor", "SEPOPUPANALYZEDIALOG", "1"}));
  std::string line;
  ASSERT_TRUE(krvmsg.readLine(&line)) << krvmsg.readStderr(100);
  EXPECT_EQ(line, "0");
  EXPECT_EQ(krvmsg.wait(), 0);
  std::string dialog = gui.waitWindow("^Analyze Demo$");
  ASSERT_FALSE(dialog.empty()) << readText(dir + "/trellisor.out");
  gui.focus(dialog);
  gui.stableShot(dialog, "01-analyze-dialog");
  // The keys go to the first number, the error limit.
  gui.keys("End BackSpace BackSpace BackSpace BackSpace");
  gui.type("45");
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^Analyze Demo$"));
  // The changed options are unsaved changes, which the Analyzer would not see.
  std::string question = gui.waitWindow("^Save Before");
  ASSERT_FALSE(question.empty()) << "the changed options did not mark the system modified";
  gui.focus(question);
  gui.stableShot(question, "02-save-before");
  gui.keys("Return");
  ASSERT_TRUE(GuiSession::waitFileContains(dir + "/demo.krv", "ErrorLimit=45"));
  EXPECT_FALSE(gui.waitWindow("^Build Log$").empty()) << "Analyze did not run";
}

// Help in the log window: Help On Log (Ctrl+H) takes the help viewer to the build log's section
// of the user guide, and Help On Error explains the number of the first error.
TEST(BuildLogWindow, HelpGoesToTheGuidesSectionAndHelpOnErrorExplainsTheNumber) {
  GuiSession gui("build-log-help");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("build-log-help");
  std::filesystem::create_directories(dir + "/tmp");
  const std::string store = quote(binDir() + "/krvstore"), ssy = quote(dir + "/demo.ssy");
  int code = -1;
  shell(store + " tree " + ssy +
            " 9 Structure | sed -E 's/attr 12 len=[0-9]+ text=\"Ctrl\"( int=[0-9-]+)?/attr 12 "
            "text=\"B2\"/' | " +
            store + " put-tree " + ssy + " 9 Structure",
        &code);
  ASSERT_EQ(code, 0);
  // The help viewer writes down the address it was given.
  writeText(dir + "/viewer.sh", "printf '%s\\n' \"$1\" >> " + quote(dir + "/viewer.out") + "\n");
  BrokerWithEditor broker(dir);
  ASSERT_TRUE(broker.ok());
  ASSERT_TRUE(gui.start(dir, "demo.krv", {"-post"},
                        {broker.environment(), "TMPDIR=" + dir + "/tmp",
                         "BROWSER=/bin/sh " + dir + "/viewer.sh %s"}));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  gui.focus(win);
  gui.xdo("mousemove --window " + win + " 391 45 click 1");
  std::string log = gui.waitWindow("^Build Log$");
  ASSERT_FALSE(log.empty()) << readText(dir + "/trellisor.out");
  // The error is in once the Analyzer has answered: saving shows it.
  for (int tries = 0; tries < 20; ++tries) {
    gui.focus(log);
    std::filesystem::remove(dir + "/run.log");
    gui.keys("ctrl+s");
    std::string dialog = gui.waitWindow("^Save Log$");
    ASSERT_FALSE(dialog.empty());
    gui.focus(dialog);
    gui.type("run.log");
    gui.keys("Return");
    if (GuiSession::waitFileContains(dir + "/run.log", "+ Analysis completed")) break;
  }
  ASSERT_NE(readText(dir + "/run.log").find("ERROR 300"), std::string::npos)
      << readText(dir + "/run.log");

  gui.focus(log);
  gui.keys("ctrl+h");
  ASSERT_TRUE(GuiSession::waitFileContains(dir + "/viewer.out", "\n"))
      << readText(dir + "/trellisor.out");
  const std::string guide = std::filesystem::canonical(KRV_SOURCE_DIR "/docs/user-guide.md");
  EXPECT_EQ(readText(dir + "/viewer.out"), "file://" + guide + "#the-build-log\n");

  gui.focus(log);
  gui.keys("F10 t h");  // Tools > Help On Error
  std::string help = gui.waitWindow("^Help On ERROR 300$");
  ASSERT_FALSE(help.empty()) << readText(dir + "/trellisor.out");
  gui.focus(help);
  gui.stableShot(help, "01-help-on-error");
}

// The Make dialog checks the files the make would use: a template that is not there keeps it
// open with the reason; one chosen with the file selector lets the make go.
TEST(BuildLogWindow, MakeDialogRefusesAMissingTemplateAndTakesOneChosen) {
  GuiSession gui("make-dialog");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("make-dialog");
  std::filesystem::create_directories(dir + "/tmp");
  std::string system = readText(dir + "/demo.krv");
  size_t at = system.find("[MAKEOPTIONS]\n");
  ASSERT_NE(at, std::string::npos);
  system.insert(at + 14, "MakefileMode=TemplateGenerate\nUserTemplate=gone.tpm\n");
  writeText(dir + "/demo.krv", system);
  writeText(dir + "/demo.tpm", "# the template of the demo\n");
  BrokerWithEditor broker(dir);
  ASSERT_TRUE(broker.ok());
  ASSERT_TRUE(
      gui.start(dir, "demo.krv", {"-post"}, {broker.environment(), "TMPDIR=" + dir + "/tmp"}));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  gui.focus(win);
  gui.keys("F10 g m");  // Generate > Make...
  std::string dialog = gui.waitWindow("^Make Demo$");
  ASSERT_FALSE(dialog.empty()) << readText(dir + "/trellisor.out");
  gui.focus(dialog);
  gui.stableShot(dialog, "01-dialog");

  gui.keys("Return");  // Make
  std::string refused = gui.waitWindow("^Make$");
  ASSERT_FALSE(refused.empty()) << "the missing template was not reported";
  gui.focus(refused);
  gui.stableShot(refused, "02-missing-template");
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^Make$"));
  EXPECT_FALSE(gui.waitWindow("^Make Demo$").empty()) << "the dialog closed with a missing file";
  EXPECT_FALSE(std::filesystem::exists(dir + "/target/analysed.lst"));

  // The template row's "..." button.
  gui.focus(dialog);
  gui.xdo("mousemove --window " + dialog + " " + kTemplateBrowse + " click 1");
  std::string chooser = gui.waitWindow("^Select Template File$");
  ASSERT_FALSE(chooser.empty()) << "the template's file selector did not come";
  gui.focus(chooser);
  gui.type("demo.tpm");
  gui.stableShot(chooser, "03-select-template");
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^Select Template File$"));
  gui.focus(dialog);
  gui.stableShot(dialog, "04-template-chosen");
  gui.xdo("mousemove --window " + dialog + " " + kMakeButton + " click 1");
  ASSERT_TRUE(gui.waitWindowGone("^Make Demo$")) << "the chosen template was refused";
  EXPECT_TRUE(GuiSession::waitFileContains(dir + "/target/analysed.lst", "Demo"))
      << readText(dir + "/trellisor.out");
}

}  // namespace
}  // namespace krv::test
