#include "model/FilesCommand.h"

#include "model/NodeOperations.h"
#include "model/SystemFileReader.h"

namespace krv {

int runFilesCommand(const std::string& systemFile, KWOutputStream& out, KWOutputStream& err,
                    bool processEnds) {
  if (systemFile.empty()) {
    err.print("-files: no system file given\n", kLogError);
    return 0;
  }
  KRVSystem system;
  std::string messages;
  SystemReadStatus status = loadSystemFile(systemFile, system, true, err, &messages);
  if (status != SystemReadStatus::kRead && status != SystemReadStatus::kVersionReport) {
    if (!messages.empty()) err.print(messages + "\n", kLogError);
    return 0;
  }
  system.walkInline([&out](KRVNode& node) {
    auto* file = asFileNode(&node);
    if (!file || file->fileName().empty()) return true;
    // Only a "$" reference needs a new string; any other name is written as it stands.
    const std::string& name = file->fileName();
    if (name[0] == '$')
      out.writeLine(fileNameForDisplay(node, true));
    else
      out.writeLine(name);
    return true;
  });
  if (processEnds) system.leaveNodesToExit();
  return 2;
}

}  // namespace krv
