/*
 * Runs the -files command: it reports a missing system-file argument, otherwise lets
 * listSystemFiles write the list, and maps the reader's status to 2 for a read or version report
 * and 0 otherwise.
 */
#include "model/FilesCommand.h"

#include "model/SystemFileReader.h"

namespace krv {

int runFilesCommand(const std::string& systemFile, KWOutputStream& out, KWOutputStream& err) {
  if (systemFile.empty()) {
    err.print("-files: no system file given\n", kLogError);
    return 0;
  }
  std::string messages;
  SystemReadStatus status = listSystemFiles(systemFile, out, err, &messages);
  if (status != SystemReadStatus::kRead && status != SystemReadStatus::kVersionReport) {
    if (!messages.empty()) err.print(messages + "\n", kLogError);
    return 0;
  }
  return 2;
}

}  // namespace krv
