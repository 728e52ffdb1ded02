/*
 * Runs the one application object through its life: the constructor registers the single instance,
 * and Start pre-scans the command line, calls initialize and start, and only when start returns 1
 * serves the event loop before broadcasting the exit code, cleaning up and disconnecting. Timeouts
 * and the broker socket are registered on the current loop, whose after-each hook re-offers
 * deferred broker messages. A busy stack keeps nested reasons together with the owner each one
 * replaced. KWConsoleApplication connects to the broker during initialize when the connect flag
 * and a tool type allow it.
 */
#include "app/KWApp.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/KWTimer.h"
#include "app/LogLines.h"
#include "app/PollLoop.h"
#include "app/StringCatalog.h"

namespace krv {

KWApp* KWApp::instance_ = nullptr;

namespace {
// A function-local static exists before anyone sets it; while unset it is empty, and preScan then
// treats every name as unknown.
std::function<int(std::string_view)>& toolTypeLookup() {
  static std::function<int(std::string_view)> lookup;
  return lookup;
}
}  // namespace

void KWApp::setToolTypeLookup(std::function<int(std::string_view)> lookup) {
  toolTypeLookup() = std::move(lookup);
}

KWApp::KWApp() {
  if (instance_) {
    // No virtual dispatch is possible during construction: report straight to the console.
    std::fputs("Programming error - Only one instance of application class allowed\n", stderr);
    std::exit(1);
  }
  instance_ = this;
  setLoop(std::make_unique<PollLoop>());
}

KWApp::~KWApp() {
  KWTimer::stopAll();
  if (instance_ == this) instance_ = nullptr;
}

void KWApp::setLoop(std::unique_ptr<EventLoop> loop) {
  KWTimer::stopAll();  // their handles belong to the old loop
  loop_ = std::move(loop);
  // After each event the loop handles, queued broker messages are offered again; with no link set
  // this does nothing.
  loop_->setAfterEachHook([this] {
    if (broker_) broker_->offerDeferred();
  });
}

void KWApp::run() {
  // nesting_ counts the loops being served, so a modal wait inside run reads 2.
  ++nesting_;
  eventLoop();
  --nesting_;
}

void KWApp::eventLoop() {
  if (!loop_->runUntil(nullptr)) {
    std::fprintf(stderr, "Internal Error in %s: %s\n", "eventLoop", loop_->lastError());
  }
}

bool KWApp::waitModal(std::string_view reason, const std::function<bool()>& done) {
  BusyScope busy(*this, reason);
  bool finished = false;
  ++nesting_;
  // The condition stores done()'s result so that a satisfied wait can be told from a quit: a quit
  // while done() is still false gives served true and finished false, and the result is false.
  bool served = loop_->runUntil([&] { return finished = done(); });
  --nesting_;
  return served && finished;
}

void KWApp::quitEventLoop(bool flag) {
  if (flag) loop_->quit();
}

void KWApp::quitRequest(int status) {
  // Stored before quitting: Start reads it after run returns, for the exit code and as its own
  // return value.
  status_ = status;
  quitEventLoop(true);
}

void KWApp::showFatalError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  // A newline is added only when missing, so an empty text prints just "\n".
  if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
}

void KWApp::fatalError(std::string_view text) {
  showFatalError(text);
  disconnectFromBroker();
  std::exit(1);
}

void KWApp::AppHandleTimer(KWTimer&) { writeAppLog("KWApp::AppHandleTimer: Unhandled timer"); }

bool KWApp::handleMessage(int, int, std::string_view) { return false; }

bool KWApp::messageHook(int, int, std::string_view) { return false; }

void KWApp::writeAppLog(std::string_view text) { appLog_.print(std::string(text) + "\n"); }

// The framework's log is diagnostics: standard error, so that what a batch command prints on
// standard output stays clean for scripts. The last lines are also kept for the log window.
void KWApp::outputLogLine(std::string_view line) {
  std::fflush(stdout);  // what a batch command printed so far stays before the log line
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  LogLines::application().add(line);
}

bool KWApp::initialize(int, char**) { return true; }

bool KWApp::addTimeout(unsigned milliseconds, int timerId, LoopHandle* handle) {
  *handle = loop_->addTimeout(milliseconds, [this, timerId] { timerExpired(timerId); });
  return *handle != 0;
}

void KWApp::removeTimeout(LoopHandle handle) { loop_->removeTimeout(handle); }

void KWApp::timerExpired(int timerId) {
  KWTimer* timer = KWTimer::find(timerId);
  if (!timer) return;
  timer->handle_ = 0;  // one-shot: the loop has already forgotten it
  if (!timer->expire()) AppHandleTimer(*timer);
}

void KWApp::printVersion() {}

bool KWApp::viroDezaduConnected() {
  if (!broker_) return false;
  // The callback checks broker_ again because setBrokerLink accepts null after registration.
  brokerInput_ = loop_->addInput(broker_->socketFd(), [this] {
    if (broker_) broker_->onReadable();
  });
  return brokerInput_ != 0;
}

void KWApp::SetBusy(std::string_view reason, int owner) {
  debugLog() << "Set busy " << reason;
  debugLog().endLine(kLogDebug);
  // The record keeps the previous owner: SetBusy("a", 5) then SetBusy("b", 7) leaves {a,0},{b,5}
  // with owner 7, and two SetNoBusy calls restore 5, then 0.
  busy_.push_back(BusyRecord{std::string(reason), busyOwner_});
  busyOwner_ = owner;
}

bool KWApp::SetNoBusy() {
  debugLog() << "SetNoBusy ";
  debugLog().endLine(kLogDebug);
  if (busy_.empty()) {
    writeAppLog("ERROR - SetNoBusy called once too many");
    return false;
  }
  busyOwner_ = busy_.back().owner;
  busy_.pop_back();
  return true;
}

bool KWApp::connectToBroker(std::string* errOut) {
  if (!connect_) return false;
  if (!broker_) {
    writeAppLog("Starting without virodezadu");
    return false;
  }
  std::string err;
  if (!broker_->connect(toolType(), &grantedId_, &err)) {
    // A failed connect leaves no granted id, so broadcasts and disconnect stay no-ops.
    grantedId_ = 0;
    if (errOut && !err.empty())
      *errOut = err;
    else
      writeAppLog(err.empty() ? "Starting without virodezadu" : err);
    return false;
  }
  // Ignored so that a write to a broker socket that has closed returns an error instead of ending
  // the process.
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}

void KWApp::disconnectFromBroker() {
  // The socket input goes first, so no readable callback reaches a closed link; zeroing the id
  // makes repeated calls harmless.
  if (brokerInput_) loop_->removeInput(brokerInput_);
  brokerInput_ = 0;
  if (broker_ && grantedId_ > 0) broker_->disconnect();
  grantedId_ = 0;
}

void KWApp::broadcast(int message, std::string_view body) {
  if (broker_ && grantedId_ > 0) broker_->broadcast(message, body);
}

void KWApp::broadcastExitCode(std::string_view body) {
  if (broker_ && grantedId_ > 0) broker_->broadcastExitCode(body);
}

std::vector<std::string> KWApp::preScan(int argc, char** argv, KWOutputStream& log,
                                        bool* printVersionAndExit) {
  std::vector<std::string> out;
  *printVersionAndExit = false;
  // argv[0] stays first and unrecognised arguments keep their order; "-v" ends the scan at once,
  // so "tool -post a -v b" yields {tool, a} with the version flag set.
  if (argc > 0) out.emplace_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "-version" || a == "-v") {
      *printVersionAndExit = true;
      return out;
    }
    if (a == "-post") {
      connect_ = true;
    } else if (a == "-postpid") {
      if (i + 1 >= argc) {
        log.print("Warning: -postid option must have argument\n");
        continue;
      }
      std::string_view pid = argv[++i];
      // "-postpid 0" is consumed without connecting.
      if (pid != "0") {
        connect_ = true;
        ::setenv("krvpostpid", std::string(pid).c_str(), 1);
      }
    } else if (a == "-tracelibs") {
      traceLibs_ = true;
    } else if (a == "-tooltype") {
      // The flag must already be set, by an earlier -post or the application's default: "-tooltype
      // 5 -post" skips the 5 and leaves the type unchanged.
      if (!connect_) {
        log.print("Warning: -tooltype option without -post\n");
        ++i;
        continue;
      }
      if (i + 1 >= argc) {
        log.print("Warning: -tooltype option must have argument\n");
        continue;
      }
      std::string value = argv[++i];
      char* end = nullptr;
      long n = std::strtol(value.c_str(), &end, 10);
      // Only a whole decimal number from 1 to 999999 is taken as it stands; any other text goes to
      // the name lookup, and a value neither accepts resets the type to 0.
      if (end && *end == '\0' && n > 0 && n < 1000000) {
        toolType_ = static_cast<int>(n);
      } else if (int t = toolTypeLookup() ? toolTypeLookup()(value) : 0; t > 0) {
        toolType_ = t;
      } else {
        log.print("Warning: -tooltype arg not valid tool type\n");
        toolType_ = 0;
      }
    } else {
      out.emplace_back(a);
    }
  }
  return out;
}

int KWApp::Start(int argc, char** argv) {
  KWApp* app = instance_;
  if (!app) {
    std::fputs("Programming error: KWApp class not instantiated\n", stderr);
    return 0;
  }
  // Set before the pre-scan, so -post can only turn connecting on, never off.
  app->connect_ = app->usesViroDezaduByDefault();
  std::string catalogReport;
  if (!StringCatalog::loadForLocale(&catalogReport) && !catalogReport.empty())
    app->appLog().print(catalogReport);
  bool versionOnly = false;
  std::vector<std::string> rest = app->preScan(argc, argv, app->appLog(), &versionOnly);
  if (versionOnly) {
    app->printVersion();
    std::exit(0);
  }
  std::string started = " started with argv: ";
  for (int i = 0; i < argc; ++i) started += std::string(argv[i]) + " ";
  app->debugLog() << started;
  app->debugLog().endLine(kLogDebug);

  app->args_ = rest;
  std::vector<char*> cargv;
  // cargv points into args_'s strings, so args_ must stay unchanged while initialize and start use
  // the array; the null ends it as in argv.
  for (auto& s : app->args_) cargv.push_back(s.data());
  cargv.push_back(nullptr);
  int cargc = static_cast<int>(app->args_.size());
  if (!app->initialize(cargc, cargv.data()))
    app->fatalError("Application class initialization failed");

  app->SetBusy("start");
  int result = app->start(cargc, cargv.data());
  (void)app->SetNoBusy();
  std::string exitBody;
  // Only 1 enters the loop, and the final status then comes from quitRequest; any other result is
  // returned directly, with exitCodeFor mapping 2 to code 0 and, for example, 0 or 3 to code 1.
  if (result == 1) {
    app->beforeLoop();
    app->run();
    app->stopping();
    exitBody = std::to_string(app->toolType()) + " " + std::to_string(exitCodeFor(app->status_));
    app->broadcastExitCode(exitBody);
    app->cleanUp();
    KWTimer::stopAll();
    app->disconnectFromBroker();
    app->afterLoop();
    return app->status_;
  }
  exitBody = std::to_string(app->toolType()) + " " + std::to_string(exitCodeFor(result));
  app->broadcastExitCode(exitBody);
  app->disconnectFromBroker();
  return result;
}

}  // namespace krv

namespace krv {

KWConsoleApplication::KWConsoleApplication() = default;

// Never fails: unconnected runs just log the reason; only a connected broker whose socket cannot
// be added to the loop is fatal.
bool KWConsoleApplication::initialize(int, char**) {
  if (!connectFlag()) return true;
  if (toolType() == 0) {
    writeAppLog("Application type is zero; ignoring virodezadu...");
    return true;
  }
  if (!connectToBroker()) {
    writeAppLog("- Starting without virodezadu");
    return true;
  }
  if (!viroDezaduConnected()) fatalError("Can't add virodezadu input for select");
  return true;
}

bool KWConsoleApplication::viroDezaduConnected() { return KWApp::viroDezaduConnected(); }

}  // namespace krv
