/*
 * Runs the command-line export and returns the status to quit with. It first maps the format name
 * to a destination code, then opens the system for batch use and builds a selection from the
 * command line. It copies the system's print options into a job that only writes files. HTML
 * output goes straight into the directory, while MIF and Interleaf go into one file named after
 * the system file. TrellisorPrintDriver::itemsFor gathers the items, and a driver prints them with
 * its messages sent to the log. Each failure prints to err and returns 0.
 */
#include "print/ExportCommand.h"

#include "print/ExportSupport.h"
#include "print/PrintCommand.h"
#include "print/PrintCommands.h"
#include "print/TrellisorPrintDriver.h"
#include "project/CurrentSystem.h"
#include "project/ResaveCommand.h"

namespace krv {

namespace {

// Sends the driver's status lines to the log at info level and its progress lines at debug level,
// each with a newline added.
class LogReporter final : public PrintReporter {
 public:
  explicit LogReporter(KWOutputStream& log) : log_(log) {}
  void status(const std::string& text) override { log_.print(text + "\n", kLogInfo); }
  void progress(const std::string& text) override { log_.print(text + "\n", kLogDebug); }

 private:
  KWOutputStream& log_;
};

std::string baseName(const std::string& path) {
  // Keeps what follows the last '/' and then strips ".krv" only when something comes before it:
  // "/a/b/net.krv" gives "net", but ".krv" alone stays ".krv".
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  if (name.size() > 4 && name.ends_with(".krv")) name.resize(name.size() - 4);
  return name;
}

}  // namespace

int exportFormatCode(std::string_view name) {
  if (name == "html") return kFormatHTML;
  if (name == "mif") return kFormatMIF;
  if (name == "interleaf") return kFormatInterleaf;
  return -1;
}

int runExportCommand(const CommandLineResult& cmd, KWOutputStream& log, KWOutputStream& err) {
  int code = exportFormatCode(cmd.exportFormat);
  if (code < 0) {
    err.print("-export: unknown format " + cmd.exportFormat + " (html, mif or interleaf)\n",
              kLogError);
    return 0;
  }
  CurrentSystem* opened = openSystemForBatch("-export", cmd.systemFile, log, err);
  if (!opened) return 0;
  CurrentSystem& current = *opened;
  std::string reason;
  SystemPrintSelection selection;
  if (!selectionFromCommandLine(cmd, current.system(), &selection, err)) return 0;
  PrintOptions options = jobFromSystem(current.options().print);
  options.DestinationFormat = code;
  options.PrintToFile = true;
  options.PrintFromTo = false;
  // The export's own contents file (HTML) or text flow stands for a printed contents list.
  options.TableOfContents = false;
  // Trailing slashes are dropped but a lone "/" is kept, so "out//" becomes "out" and the joined
  // file name has a single separator.
  std::string directory = cmd.exportDirectory;
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  options.OutputFile = code == kFormatHTML
                           ? directory
                           : directory + "/" + exportFileStem(baseName(cmd.systemFile)) +
                                 (code == kFormatMIF ? ".mif" : ".iaf");
  PrintItems items = TrellisorPrintDriver::itemsFor(current.system(), selection, options);
  TrellisorPrintDriver driver(options);
  LogReporter reporter(log);
  if (!driver.run(items, reporter, &reason)) {
    err.print(reason + "\n", kLogError);
    return 0;
  }
  return 2;
}

}  // namespace krv
