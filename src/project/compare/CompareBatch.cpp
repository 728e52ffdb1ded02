/*
 * Registers the handlers for BatchCommand::kCompare and kMerge. Each prints its failures to the
 * console, puts the outcome into the application's exit code through finish, and returns finish's
 * value.
 */
#include "project/compare/CompareBatch.h"

#include "project/compare/CompareCommand.h"
#include "project/compare/MergeCommand.h"

namespace krv {
namespace {

// The exit code tells the outcome (as diff and merge tools do); the status only ends the run.
int finish(Application& app, int code) {
  app.setExitCode(code);
  return 2;
}

}  // namespace

void installCompareBatch(Application& app, CompareWindowOpener window) {
  app.registerBatch(BatchCommand::kCompare, [window](Application& a, const CommandLineResult& cmd) {
    ConsoleOutputStream out;
    ConsoleErrorStream err(kLogWarning);
    const CommandLineOptions& o = cmd.options;
    // With mergeTo, cmd.originalFile is the base and the first two listed files are the two sides;
    // any further files are ignored.
    if (o.mergeTo) {
      if (o.fileList.size() < 2) {
        err.print("Operation failed:\ntwo system files are needed\n", kLogError);
        return finish(a, kMergeTrouble);
      }
      return finish(a, runMergeCommand(cmd.originalFile, o.fileList[0], o.fileList[1],
                                       cmd.mergeFile, out, err));
    }
    // The window is tried only with an opener and a display; otherwise this falls through to the
    // text comparison.
    if (cmd.graphicalCompare && window && a.graphics()) {
      std::string why;
      // On success no exit code is set here and 1 is returned instead of finish's value.
      if (window(a, cmd, &why)) return 1;
      err.print("Operation failed:\n" + why + "\n", kLogError);
      return finish(a, kCompareTrouble);
    }
    return finish(a, runCompareCommand(o.fileList, o.diffBrief, o.diffMoved, out, err));
  });
  app.registerBatch(BatchCommand::kMerge, [](Application& a, const CommandLineResult& cmd) {
    ConsoleOutputStream out;
    ConsoleErrorStream err(kLogWarning);
    const std::vector<std::string>& f = cmd.options.fileList;
    // The files are positional: base, ours and theirs; extra files are ignored.
    if (f.size() < 3) {
      err.print("Operation failed:\n-merge needs BASE OURS THEIRS\n", kLogError);
      return finish(a, kMergeTrouble);
    }
    return finish(a, runMergeCommand(f[0], f[1], f[2], cmd.mergeFile, out, err));
  });
}

}  // namespace krv
