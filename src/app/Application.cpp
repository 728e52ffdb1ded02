#include "app/Application.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/Preferences.h"
#include "app/ShellQuote.h"
#include "app/StringCatalog.h"
#include "app/Version.h"

extern char** environ;

namespace krv {

Application::Application() = default;

void Application::stopping() {
  for (auto& hook : stopHooks_) hook(*this);
}

std::string Application::toolName() const { return toolDisplayName(); }

int Application::toolType() const {
  int t = KWApp::toolType();
  return t ? t : kToolType;
}

void Application::printVersion() {
  std::printf("%s %s\n", toolDisplayName().c_str(), versionText().c_str());
  std::fflush(stdout);
}

void Application::registerBatch(BatchCommand command, BatchHandler handler) {
  batch_[command] = std::move(handler);
}

std::string Application::usageText() {
  return "usage: trellisor [options] [SYSTEM.krv]\n"
         "  -h, -help, --help                print this text and exit\n"
         "  -nographics                      run without windows (batch mode)\n"
         "  -post                            connect to the running virodezadu\n"
         "  -postpid PID                     as -post, with the virodezadu of process PID\n"
         "  -tooltype TYPE                   after -post: connect as this tool type\n"
         "  -tracelibs                       trace the libraries\n" +
         commandLineUsage() +
         "  and the X toolkit's options: -display, -geometry, -xrm, -fn, -bg, -fg, -iconic,\n"
         "  -name, -title ...\n";
}

bool Application::initialize(int argc, char** argv) {
  // Help is given before anything is opened or connected.
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "-h" || a == "-help" || a == "--help") {
      helpAsked_ = true;
      return true;
    }
  }
  // A display opened for a batch command that reads and writes files only would cost the
  // X connection and the window code at every run, and a display that cannot be reached would
  // put its complaints among the command's output.
  if (batchWithoutDisplay(argc, argv)) skipDisplay();
  return GraphicsApplication::initialize(argc, argv);
}

int Application::runOne(BatchCommand command, const char* option, const CommandLineResult& cmd) {
  auto it = batch_.find(command);
  if (it == batch_.end()) {
    std::fprintf(stderr, "%s: the batch command %s is not available in this version\n",
                 toolDisplayName().c_str(), option);
    return 0;
  }
  return it->second(*this, cmd);
}

namespace {

struct BatchChoice {
  BatchCommand command;
  const char* option;
  bool operator==(const BatchChoice& other) const { return command == other.command; }
};

// The batch command a command line asks for, in the order they are tried; none when it asks for
// the window or for serving the other tools. With a window (graphics), the window takes some
// jobs over.
std::optional<BatchChoice> chooseBatch(const CommandLineResult& cmd, bool graphics) {
  using B = BatchCommand;
  const CommandLineOptions& o = cmd.options;
  if (o.rstate || o.idSector) return BatchChoice{B::kRstate, o.rstate ? "-rstate" : "-idsector"};
  if (o.version) return BatchChoice{B::kVersion, "-version"};
  if (o.pack) return BatchChoice{B::kPack, "-pack"};
  if (o.changeCase) return BatchChoice{B::kChangeCase, "-changecase"};
  if (o.files) return BatchChoice{B::kFiles, "-files"};
  if (cmd.resave) return BatchChoice{B::kResave, "-resave"};
  if (cmd.links) return BatchChoice{B::kLinks, "-links"};
  if (cmd.moveFile) return BatchChoice{B::kMoveFile, "-mv"};
  if (cmd.update && !graphics) return BatchChoice{B::kUpdate, "-update"};
  if (cmd.merge) return BatchChoice{B::kMerge, "-merge"};
  if (o.diff || cmd.graphicalCompare || cmd.textualCompare)
    return BatchChoice{B::kCompare, o.diff                 ? "-diff"
                                    : cmd.graphicalCompare ? "-grdiff"
                                                           : "-krvdiff"};
  if (o.checkDiagrams || o.checkAndFixDiagrams)
    return BatchChoice{B::kCheckDiagrams,
                       o.checkDiagrams ? "-checkdiagrams" : "-checkandfixdiagrams"};
  if (cmd.exportSystem) return BatchChoice{B::kExport, "-export"};
  // Jobs that run without windows once the system is open; a window takes them itself.
  if (!graphics) {
    if (cmd.analyse) return BatchChoice{B::kAnalyse, "-analyse"};
    if (cmd.make) return BatchChoice{B::kMake, "-make"};
    if (o.print) return BatchChoice{B::kPrint, "-print"};
  }
  if (cmd.extract) return BatchChoice{B::kExtract, "-extract"};
  if (cmd.vork) return BatchChoice{B::kVork, "-vork"};
  return std::nullopt;
}

// Batch commands that read and write files only: nothing of theirs opens a window or asks
// another tool, so they run the same with a display as without one.
bool needsNoDisplay(BatchCommand command) {
  using B = BatchCommand;
  switch (command) {
    case B::kRstate:
    case B::kVersion:
    case B::kPack:
    case B::kFiles:
    case B::kResave:
    case B::kLinks:
    case B::kMoveFile:
    case B::kCheckDiagrams:
    case B::kExtract:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool Application::batchWithoutDisplay(int argc, char** argv) {
  CommandLineResult cmd = parseCommandLine(std::vector<std::string>(argv, argv + argc));
  // An option the parser does not know may be one of the toolkit's, which only an opened
  // display takes off the line; the line is then taken as it always was.
  if (!cmd.unknownOptions.empty()) return false;
  std::optional<BatchChoice> choice = chooseBatch(cmd, true);
  return choice && choice == chooseBatch(cmd, false) && needsNoDisplay(choice->command);
}

int Application::runBatch(const CommandLineResult& cmd) {
  std::optional<BatchChoice> choice = chooseBatch(cmd, graphics());
  if (!choice) return -1;
  if (choice->command == BatchCommand::kVersion) {
    std::printf("%s\n", formatMessage(4001, "Trellisor version %1", {versionText()}).c_str());
    std::fflush(stdout);
    return 2;
  }
  return runOne(choice->command, choice->option, cmd);
}

namespace {
bool changesSystem(const CommandLineResult& cmd) {
  const CommandLineOptions& o = cmd.options;
  return o.rstate || o.idSector || o.changeCase || o.checkAndFixDiagrams || cmd.resave ||
         cmd.moveFile || cmd.update || o.mergeTo || cmd.merge || cmd.analyse || cmd.make;
}
}  // namespace

int Application::startPlexViewer() {
  const char* q = std::getenv("quorvanix");
  std::string bin = std::string(q ? q : "") + "/krvbin";
  std::string command = shellQuote(bin + "/krvsimui") + " -buttonfile " +
                        shellQuote(bin + "/def_plexview.btns") + " -post mediator " +
                        shellQuote(bin + "/plexview.vxe");
  std::string reason;
  if (::access((bin + "/krvsimui").c_str(), X_OK) != 0) {
    reason = std::strerror(errno);
  } else {
    std::string line = "exec " + command;
    const char* argv[] = {"/bin/sh", "-ce", line.c_str(), nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
    if (rc != 0) reason = std::strerror(rc);
  }
  if (!reason.empty())
    appLog().print(formatMessage(4002, "Could not execute command\n%1\n%2", {command, reason}) +
                   "\n");
  return 1;
}

// A packed system (".tgz") on the command line is unpacked beside itself first, and the system
// inside stands in for it from then on.
bool Application::unpackNamedArchive() {
  if (!openArchive_ || !cmd_.systemFile.ends_with(".tgz")) return true;
  std::string systemFile, err;
  if (openArchive_(cmd_.systemFile, &systemFile, &err)) {
    cmd_.systemFile = systemFile;
    return true;
  }
  std::fprintf(stderr, "%s\n%s\n", err.c_str(),
               formatMessage(4004, "A valid system must be supplied").c_str());
  return false;
}

int Application::start(int, char**) {
  if (helpAsked_) {
    std::fputs(usageText().c_str(), stdout);
    std::fflush(stdout);
    return 2;
  }
  cmd_ = parseCommandLine(args_);
  for (const std::string& unknown : cmd_.unknownOptions)
    std::fprintf(stderr, "%s: unknown option %s ignored (see -help)\n", toolDisplayName().c_str(),
                 unknown.c_str());
  if (cmd_.viewer && changesSystem(cmd_)) {
    std::printf("%s\n",
                formatMessage(4003, "Error: Issued command not allowed in viewermode.").c_str());
    std::fflush(stdout);
    return 0;
  }
  Preferences::load();

  if (!unpackNamedArchive()) return 0;
  int status = runBatch(cmd_);
  if (status >= 0) return status;

  if (cmd_.options.connectPlexViewer) startPlexViewer();

  if (graphics() && openMainWindow_) {
    std::string err;
    if (openMainWindow_(*this, cmd_, &err)) return 1;
    appLog().print(err + "\n");
    return 0;
  }
  // Without windows but connected, Trellisor serves the other tools until one of them (or the
  // broker going away) ends it.
  if (headless_ && (viroDezaduId() > 0 || cmd_.analyse || cmd_.make || cmd_.options.print))
    return headless_(*this, cmd_) ? 1 : 0;
  if (viroDezaduId() > 0) return 1;

  if (!graphicsLoadError().empty()) {
    // The reason was logged at the start; a user who sees only this line still learns it.
    std::fprintf(stderr, "%s: the main window cannot be opened: %s\n", toolDisplayName().c_str(),
                 graphicsLoadError().c_str());
    return 0;
  }
  std::fprintf(stderr, "%s: %s\n", toolDisplayName().c_str(),
               noGraphicsRequested() ? "nothing to do without windows: give a batch command"
                                     : "no display: the main window cannot be opened "
                                       "(is DISPLAY set?)");
  std::fprintf(stderr, "%s %s\n%s", toolDisplayName().c_str(), versionText().c_str(),
               usageText().c_str());
  return 0;
}

}  // namespace krv
