// Trellisor's application object: its start operation (command line, batch commands, main
// window) and the plug-in points through which the higher layers serve it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GraphicsApplication.h"

namespace krv {

// The batch commands in the order the start operation tries them.
enum class BatchCommand {
  kRstate,
  kVersion,
  kPack,
  kChangeCase,
  kFiles,
  kResave,
  kMoveFile,
  kUpdate,
  kCompare,
  kCheckDiagrams,
  kAnalyse,
  kMake,
  kPrint,
  kExtract,
  kVork,
  kExport,
  kLinks,
  kMerge,
};

class Application;

// A batch command returns the status to quit with: 2 when it succeeded, anything else fails.
using BatchHandler = std::function<int(Application& app, const CommandLineResult& cmd)>;

// Opens the main window (and the system named on the command line); provided by src/ui.
// Returns false with *err when no window could be built.
using MainWindowOpener =
    std::function<bool(Application& app, const CommandLineResult& cmd, std::string* err)>;

// Serves a run without windows that stays connected to the broker; provided by src/project.
using HeadlessServer = std::function<bool(Application& app, const CommandLineResult& cmd)>;
using StopHook = std::function<void(Application& app)>;
// Unpacks a packed system named on the command line; *systemFile gets the system inside.
using ArchiveOpener =
    std::function<bool(const std::string& archive, std::string* systemFile, std::string* err)>;

class Application : public GraphicsApplication {
 public:
  static constexpr int kToolType = 5000;

  Application();
  std::string toolName() const override;
  int toolType() const override;
  bool initialize(int argc, char** argv) override;
  int start(int argc, char** argv) override;
  void printVersion() override;

  void registerBatch(BatchCommand command, BatchHandler handler);
  void setMainWindowOpener(MainWindowOpener opener) { openMainWindow_ = std::move(opener); }
  void setHeadlessServer(HeadlessServer server) { headless_ = std::move(server); }
  void setArchiveOpener(ArchiveOpener opener) { openArchive_ = std::move(opener); }
  // Runs when the event loop has ended, before the exit code is broadcast.
  void addStopHook(StopHook hook) { stopHooks_.push_back(std::move(hook)); }
  void stopping() override;

  // A batch command whose exit code says more than success or failure (a compare: 0 equal,
  // 1 different, 2 trouble) gives it here; exitCode then returns it instead of the status's.
  void setExitCode(int code) { exitCode_ = code; }
  int exitCode(int status) const { return exitCode_ >= 0 ? exitCode_ : exitCodeFor(status); }

  const CommandLineResult& commandLine() const { return cmd_; }
  bool viewerMode() const { return cmd_.viewer; }

  // Runs the first batch command the command line asks for. Returns -1 when it asks for none,
  // else the status to quit with.
  int runBatch(const CommandLineResult& cmd);
  // Whether the command line asks for a batch command that runs the same without a display.
  static bool batchWithoutDisplay(int argc, char** argv);

  static std::string usageText();

 private:
  int runOne(BatchCommand command, const char* option, const CommandLineResult& cmd);
  int startPlexViewer();
  bool unpackNamedArchive();

  CommandLineResult cmd_;
  bool helpAsked_ = false;
  int exitCode_ = -1;
  std::map<BatchCommand, BatchHandler> batch_;
  MainWindowOpener openMainWindow_;
  HeadlessServer headless_;
  ArchiveOpener openArchive_;
  std::vector<StopHook> stopHooks_;
};

}  // namespace krv
