#include "app/Application.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

int Application::runBatch(const CommandLineResult& cmd) {
  const CommandLineOptions& o = cmd.options;
  if (o.rstate || o.idSector)
    return runOne(BatchCommand::kRstate, o.rstate ? "-rstate" : "-idsector", cmd);
  if (o.version) {
    std::printf("%s\n", formatMessage(4001, "Trellisor version %1", {versionText()}).c_str());
    std::fflush(stdout);
    return 2;
  }
  if (o.pack) return runOne(BatchCommand::kPack, "-pack", cmd);
  if (o.changeCase) return runOne(BatchCommand::kChangeCase, "-changecase", cmd);
  if (o.files) return runOne(BatchCommand::kFiles, "-files", cmd);
  if (cmd.resave) return runOne(BatchCommand::kResave, "-resave", cmd);
  if (cmd.links) return runOne(BatchCommand::kLinks, "-links", cmd);
  if (cmd.moveFile) return runOne(BatchCommand::kMoveFile, "-mv", cmd);
  if (cmd.update && !graphics()) return runOne(BatchCommand::kUpdate, "-update", cmd);
  if (cmd.merge) return runOne(BatchCommand::kMerge, "-merge", cmd);
  if (o.diff || cmd.graphicalCompare || cmd.textualCompare)
    return runOne(BatchCommand::kCompare,
                  o.diff                 ? "-diff"
                  : cmd.graphicalCompare ? "-grdiff"
                                         : "-krvdiff",
                  cmd);
  if (o.checkDiagrams || o.checkAndFixDiagrams)
    return runOne(BatchCommand::kCheckDiagrams,
                  o.checkDiagrams ? "-checkdiagrams" : "-checkandfixdiagrams", cmd);
  if (cmd.exportSystem) return runOne(BatchCommand::kExport, "-export", cmd);
  // Jobs that run without windows once the system is open; a window takes them itself.
  if (!graphics()) {
    if (cmd.analyse) return runOne(BatchCommand::kAnalyse, "-analyse", cmd);
    if (cmd.make) return runOne(BatchCommand::kMake, "-make", cmd);
    if (o.print) return runOne(BatchCommand::kPrint, "-print", cmd);
  }
  if (cmd.extract) return runOne(BatchCommand::kExtract, "-extract", cmd);
  if (cmd.vork) return runOne(BatchCommand::kVork, "-vork", cmd);
  return -1;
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
