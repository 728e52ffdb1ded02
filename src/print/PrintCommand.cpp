/*
 * Runs the batch print in a fixed order: open the system file, turn "-select" and "-recursive"
 * into a selection, start the job from the system's stored print options, have the system print
 * driver collect the items, then run them with a reporter that writes to the log. Any failing step
 * ends the run with status 0.
 */
#include "print/PrintCommand.h"

#include "print/PrintCommands.h"
#include "print/PrintReporter.h"
#include "print/SystemPrintDriver.h"
#include "project/CurrentSystem.h"
#include "project/ResaveCommand.h"

namespace krv {

namespace {

// Progress goes to the log a line at a time, pages only at debug level.
class LogPrintReporter final : public PrintReporter {
 public:
  explicit LogPrintReporter(KWOutputStream& log) : log_(log) {}
  void status(const std::string& text) override { log_.print(text + "\n", kLogInfo); }
  void progress(const std::string& text) override { log_.print(text + "\n", kLogDebug); }

 private:
  KWOutputStream& log_;
};

}  // namespace

bool selectionFromCommandLine(const CommandLineResult& cmd, const KRVSystem& system,
                              SystemPrintSelection* selection, KWOutputStream& err) {
  // Without "-select" the selection is left as the caller built it, and the call succeeds.
  if (cmd.options.selectText.empty()) return true;
  selection->selected = findSelectedNode(system, cmd.options.selectText);
  selection->recursive = cmd.options.recursive;
  // A named selection prints without the system's tree. printSelection likewise leaves the tree
  // off for a node unless the job asks for the trellisor view.
  selection->tree = false;
  if (selection->selected) return true;
  err.print("-select: no document named " + cmd.options.selectText + "\n", kLogError);
  return false;
}

int runPrintCommand(const CommandLineResult& cmd, KWOutputStream& log, KWOutputStream& err) {
  // A null result means no system is open. The command quits with 0 and adds no message of its own
  // here.
  CurrentSystem* opened = openSystemForBatch("-print", cmd.systemFile, log, err);
  if (!opened) return 0;
  CurrentSystem& current = *opened;
  std::string reason;
  SystemPrintSelection selection;
  if (!selectionFromCommandLine(cmd, current.system(), &selection, err)) return 0;
  PrintOptions options = jobFromSystem(current.options().print);
  BrokerEditorPages editors;
  SystemPrintDriver driver(options, &editors);
  PrintItems items = driver.itemsFor(current.system(), selection);
  LogPrintReporter reporter(log);
  if (!driver.run(items, reporter, &reason)) {
    err.print(reason + "\n", kLogError);
    return 0;
  }
  // 2 is the quit status for a finished print; every failure path above returns 0.
  return 2;
}

}  // namespace krv
