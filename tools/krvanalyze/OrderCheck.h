// The stand-in Analyzer's work on one order file: every line is checked against the commands it
// knows, every document named by a "Trellisor-Object" line is opened with our own readers, and
// the problems found are written as build-log reports ("#KRV" reference line, then the
// "ERROR n ..." or "WARNING n ..." line).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

struct OrderObject {
  int level = 0;
  int type = 0;
  std::string name;
  std::string path;  // as written; relative to the source directory
  bool module = false;
};

struct OrderResult {
  std::vector<OrderObject> objects;
  std::string sourceDirectory;
  std::string targetDirectory;
  std::string lastCommand;  // "Analyze" or the generate command, empty when missing
  bool compileAndLink = false;
  bool exitAfter = false;
  std::string reports;
  long warnings = 0;
  long errors = 0;
};

// Checks the order text. Reports go to result->reports with their counts.
void checkOrder(std::string_view text, OrderResult* result);

// A command the Analyzer knows (the first word of an order line).
bool knownAnalyzerCommand(std::string_view command);

// For a generate job: the listing of the analysed documents and a Makefile building an empty C
// program in the target directory; with CompileAndLink, make is run there (without a shell).
// Problems become reports.
void generateOutputs(OrderResult* result);

}  // namespace krv
