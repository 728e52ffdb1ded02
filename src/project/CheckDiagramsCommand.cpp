/*
 * Loads a system file, collects the files of its SDL diagrams, and runs checkDiagramIds on each
 * one, repairing them when fix is set. Results go to out, one line per file and an indented line
 * per problem. Failures go to err. The status is 2 only when every file could be checked and every
 * problem found was fixed with a new identifier. It is 0 otherwise, including when no system file
 * is given or the system cannot be read.
 */
#include "project/CheckDiagramsCommand.h"

#include <set>
#include <vector>

#include "app/StringCatalog.h"
#include "diagram/ObjectIdCheck.h"
#include "model/NodeOperations.h"
#include "model/SystemFileReader.h"

namespace krv {
namespace {

// The SDL diagram types: system to macro, package, the type diagrams, operator, overview and the
// signal and type diagrams.
bool isSdlDiagram(const KRVNode& node) {
  // Membership in this set of diagram type numbers alone decides.
  static const std::set<int> kTypes = {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 19, 20, 60, 61};
  return node.kind() == NodeKind::kDiagram && kTypes.count(node.type());
}

}  // namespace

std::vector<std::string> sdlDiagramFiles(KRVSystem& system) {
  std::vector<std::string> files;
  std::set<std::string> seen;
  system.walk([&](KRVNode& node) {
    // Returning true keeps the walk going past nodes that are not taken.
    if (!isSdlDiagram(node) || !node.isFileNode()) return true;
    std::string file = fileNameForDisplay(node, true);
    // Nodes with an empty stored file name are passed over. The set of display names makes a file
    // shared by several diagrams appear once, at its first place.
    if (!static_cast<OFileNode&>(node).fileName().empty() && seen.insert(file).second)
      files.push_back(file);
    return true;
  });
  return files;
}

int runCheckDiagramsCommand(const std::string& systemFile, bool fix, KWOutputStream& out,
                            KWOutputStream& err) {
  const char* option = fix ? "-checkandfixdiagrams" : "-checkdiagrams";
  if (systemFile.empty()) {
    err.print(std::string(option) + ": no system file given\n", kLogError);
    return 0;
  }
  KRVSystem system;
  std::string messages;
  SystemReadStatus status = loadSystemFile(systemFile, system, true, err, &messages);
  // A version report still counts as a loaded system.
  if (status != SystemReadStatus::kRead && status != SystemReadStatus::kVersionReport) {
    err.print(messages + "\n", kLogError);
    return 0;
  }
  std::vector<std::string> files = sdlDiagramFiles(system);
  out.writeLine(formatMessage(4110, "checking all SDL diagrams"));
  bool allGood = true;
  for (const std::string& file : files) {
    std::vector<ObjectIdProblem> problems;
    std::string reason;
    // A file that cannot be checked is reported on err and forces status 0, but the other files
    // are still checked.
    if (!checkDiagramIds(file, fix, &problems, &reason)) {
      err.print(file + ": " + reason + "\n", kLogError);
      allGood = false;
      continue;
    }
    if (problems.empty()) {
      out.writeLine(file + " " + formatMessage(4111, "is OK"));
      continue;
    }
    std::string line = file + " " + formatMessage(4112, "has problem with IDs");
    if (fix) line += " " + formatMessage(4113, "and has been fixed");
    out.writeLine(line);
    for (const ObjectIdProblem& p : problems) {
      out.writeLine("  " + describeProblem(p));
      // A problem counts as settled only when fixing and the problem got a new id.
      if (!fix || !p.newId) allGood = false;
    }
  }
  return allGood ? 2 : 0;
}

}  // namespace krv
