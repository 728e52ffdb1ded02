// The application object: one per process. Holds the event loop, the busy stack, the exit status
// and the broker connection state, and runs the start routine shared by every tool.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/EventLoop.h"
#include "app/OutputStreams.h"

namespace krv {

class KWTimer;
class KWTool;

// The broker connection as the framework sees it. The client in src/comm implements it; the
// framework only connects, feeds readable input, broadcasts and disconnects.
class BrokerLink {
 public:
  virtual ~BrokerLink() = default;
  // Connects as toolType; on success *grantedId holds the id the broker gave.
  [[nodiscard]] virtual bool connect(int toolType, int* grantedId, std::string* err) = 0;
  virtual int socketFd() const = 0;
  virtual void onReadable() = 0;
  virtual void broadcast(int message, std::string_view body) = 0;
  // SEEXITCODENOTIFY with "<tool type> <exit code>".
  virtual void broadcastExitCode(std::string_view body) = 0;
  virtual void disconnect() = 0;
  // Offers queued (deferred) incoming messages for dispatch again.
  virtual void offerDeferred() = 0;
};

struct BusyRecord {
  std::string reason;
  int owner;  // broker id of the tool the application is busy for; 0 = itself
};

class KWApp {
 public:
  KWApp();
  virtual ~KWApp();
  KWApp(const KWApp&) = delete;
  KWApp& operator=(const KWApp&) = delete;

  static KWApp* instance() { return instance_; }

  // The framework start routine: pre-scan, initialise, start, loop, clean up. Returns the status.
  static int Start(int argc, char** argv);
  // Process exit code for a final status: 0 for statuses 1 and 2, 1 otherwise.
  static int exitCodeFor(int status) { return status == 1 || status == 2 ? 0 : 1; }

  virtual void run();
  virtual std::string toolName() const = 0;
  virtual int toolType() const { return toolType_; }
  virtual bool usesViroDezaduByDefault() const { return false; }
  virtual int start(int argc, char** argv) = 0;
  virtual void cleanUp() {}
  // The event loop has ended and the exit code is not yet broadcast: the moment to write what
  // the user's session leaves behind.
  virtual void stopping() {}
  virtual void showFatalError(std::string_view text);
  virtual void AppHandleTimer(KWTimer& timer);
  virtual void toolGone(KWTool& tool) { (void)tool; }
  // Sees every incoming message before the broker client's request table. True: the message
  // is taken, and a request taken here is the application's to answer (or, for a stand-in of a
  // tool that hangs, deliberately not).
  virtual bool handleMessage(int number, int sender, std::string_view body);
  virtual void writeAppLog(std::string_view text);
  virtual void outputLogLine(std::string_view line);
  virtual void beforeLoop() {}
  virtual bool initialize(int argc, char** argv);
  virtual void afterLoop() {}
  virtual void eventLoop();
  virtual void quitEventLoop(bool flag);
  virtual bool addTimeout(unsigned milliseconds, int timerId, LoopHandle* handle);
  virtual void removeTimeout(LoopHandle handle);
  virtual bool messageHook(int number, int sender, std::string_view body);
  virtual void printVersion();
  virtual bool viroDezaduConnected();

  // Stores the status and leaves the event loop.
  void quitRequest(int status);
  // Shows text, disconnects from the broker and exits the process with code 1.
  [[noreturn]] void fatalError(std::string_view text);

  // Busy stack. SetNoBusy on an empty stack logs the error and returns false.
  void SetBusy(std::string_view reason, int owner = 0);
  [[nodiscard]] bool SetNoBusy();
  bool busy() const { return !busy_.empty(); }
  int busyOwner() const { return busyOwner_; }
  const std::vector<BusyRecord>& busyStack() const { return busy_; }

  // A modal wait (a dialog, a question): serves the event loop until done() holds or the loop
  // is told to quit, busy meanwhile, so that broker requests arriving during the wait follow
  // the busy rules. False when the wait ended without done() (quit, or the loop failed).
  [[nodiscard]] bool waitModal(std::string_view reason, const std::function<bool()>& done);

  // A timer's timeout fired: find it by id and deliver it (nothing when it is gone).
  void timerExpired(int timerId);

  EventLoop& loop() { return *loop_; }
  void setLoop(std::unique_ptr<EventLoop> loop);
  void setBrokerLink(BrokerLink* link) { broker_ = link; }
  BrokerLink* brokerLink() const { return broker_; }
  // Connects to the broker when the connect flag is set; reports problems to the log.
  // *err (when given) receives the connect failure instead of the log.
  bool connectToBroker(std::string* err = nullptr);
  void disconnectFromBroker();
  void broadcast(int message, std::string_view body);
  void broadcastExitCode(std::string_view body);

  // Maps a tool name to its type for "-tooltype NAME"; plugged in by the broker client.
  static void setToolTypeLookup(std::function<int(std::string_view)> lookup);

  KWOutputStream& debugLog() { return *debugLog_; }
  void setDebugLog(KWOutputStream* stream) { debugLog_ = stream ? stream : &nullOutputStream(); }
  KWOutputStream& appLog() { return appLog_; }

  bool connectFlag() const { return connect_; }
  void setConnectFlag(bool on) { connect_ = on; }
  int viroDezaduId() const { return grantedId_; }
  void setToolType(int type) { toolType_ = type; }
  bool libraryTrace() const { return traceLibs_; }
  int status() const { return status_; }
  int nesting() const { return nesting_; }
  const std::vector<std::string>& args() const { return args_; }

  // The framework pre-scan of the command line; warnings go to log. Returns what is left.
  std::vector<std::string> preScan(int argc, char** argv, KWOutputStream& log,
                                   bool* printVersionAndExit);

 protected:
  std::vector<std::string> args_;

 private:
  static KWApp* instance_;
  std::unique_ptr<EventLoop> loop_;
  BrokerLink* broker_ = nullptr;
  LoopHandle brokerInput_ = 0;
  int nesting_ = 0;
  int status_ = 0;
  bool connect_ = false;
  int grantedId_ = 0;
  int toolType_ = 0;
  bool traceLibs_ = false;
  std::vector<BusyRecord> busy_;
  int busyOwner_ = 0;
  KWOutputStream* debugLog_ = &nullOutputStream();
  KWAppLog appLog_;
};

// The application is busy for as long as the scope lives.
class BusyScope {
 public:
  BusyScope(KWApp& app, std::string_view reason) : app_(app) { app_.SetBusy(reason); }
  ~BusyScope() { (void)app_.SetNoBusy(); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  KWApp& app_;
};

// Applications without windows: the poll loop.
class KWConsoleApplication : public KWApp {
 public:
  KWConsoleApplication();
  bool initialize(int argc, char** argv) override;
  bool viroDezaduConnected() override;
};

}  // namespace krv
