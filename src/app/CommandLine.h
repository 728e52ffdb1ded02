// Trellisor's own command-line options, parsed after the framework pre-scan.
#pragma once

#include <string>
#include <vector>

namespace krv {

struct CommandLineOptions {
  bool version = false;
  bool comment = false;
  bool print = false;
  bool recursive = false;
  bool compareWrite = false;
  bool options = false;
  bool diff = false;
  bool diffBrief = false;
  bool diffMoved = true;
  bool connectPlexViewer = false;
  bool rstate = false;
  bool idSector = false;
  bool pack = false;
  bool files = false;
  bool mergeTo = false;
  bool changeCase = false;
  bool checkDiagrams = false;
  bool checkAndFixDiagrams = false;
  std::string selectText;
  std::string optionsFile;
  std::string changeCaseArgument;
  std::vector<std::string> fileList;

  bool operator==(const CommandLineOptions&) const = default;
};

// What the parser sets besides the record.
struct CommandLineResult {
  CommandLineOptions options;
  bool viewer = false;
  bool analyse = false;
  bool make = false;
  bool update = false;
  bool saveView = false;
  bool graphicalCompare = false;
  bool graphicalMerge = false;
  bool textualCompare = false;
  bool extract = false;
  bool resave = false;    // ours: open and save in the current format
  bool links = false;     // ours: list the links with their state
  bool moveFile = false;  // ours: -mv OLD NEW, rename a document's file and its references
  bool merge = false;     // ours: -merge BASE OURS THEIRS [-o OUT], files in options.fileList
  std::string moveFrom, moveTo;
  bool exportSystem = false;  // -export FORMAT OUTDIR: export the system without a window
  std::string exportFormat, exportDirectory;
  bool vork = false;
  std::string packArgument;
  std::string originalFile;  // -grdiff -original
  std::string mergeFile;     // -mergeto
  std::string vorkArguments;
  std::vector<std::string> keywords;
  std::string systemFile;
  std::vector<std::string> unknownOptions;  // arguments that look like options of nobody's
  bool stoppedEarly = false;                // a required value was missing
};

// Parses args (args[0] is the program name). Missing required values end parsing.
CommandLineResult parseCommandLine(const std::vector<std::string>& args);

// One line per option of parseCommandLine, from the table it parses with: "  -files, -f
// [SYSTEM.krv]   print the file of every document, one per line".
std::string commandLineUsage();

}  // namespace krv
