/*
 * Turns the argument vector into a CommandLineResult in one pass, with a cursor that starts after
 * the program name. Each argument is matched against the option table in order, and a match hands
 * the cursor to that entry's apply function, which may take the following arguments as values.
 * Arguments the table does not know are checked against the X toolkit's options, then kept as
 * unknown options or taken as the system file. The same table builds the usage text. An apply that
 * returns false ends parsing with stoppedEarly set.
 */
#include "app/CommandLine.h"

#include <string_view>

namespace krv {
namespace {

// A forward-only cursor over the arguments shared by every parse function; next() does no bounds
// check, so callers test done() or hasValue() first.
class ArgReader {
 public:
  explicit ArgReader(const std::vector<std::string>& args) : args_(args) {}
  bool done() const { return i_ >= args_.size(); }
  const std::string& next() { return args_[i_++]; }
  bool hasValue() const { return i_ < args_.size(); }
  // An optional value is taken only when the next argument is not an option.
  bool hasOptionalValue() const { return i_ < args_.size() && !args_[i_].starts_with("-"); }
  // Lets a parser look for a sub-option without taking it, so an argument that does not match
  // stays for the main loop.
  bool peekIs(std::string_view s) const { return i_ < args_.size() && args_[i_] == s; }

 private:
  const std::vector<std::string>& args_;
  // Starts at 1 so that args[0], the program name, is never parsed.
  size_t i_ = 1;
};

// Takes up to count file names; false when they run out.
bool takeFiles(ArgReader& r, size_t count, std::vector<std::string>* files) {
  for (size_t k = 0; k < count; ++k) {
    if (!r.hasValue()) return false;
    files->push_back(r.next());
  }
  return true;
}

// Collects exactly two file names, with sub-options allowed before or between them: "-grdiff a
// -notmoved b" gives fileList {a, b} and diffMoved false. Any other argument, even one starting
// with '-', counts as a file, and the loop stops after the second one so later arguments go back
// to the main loop.
bool parseGrdiff(ArgReader& r, CommandLineResult& res) {
  res.graphicalCompare = true;
  size_t files = 0;
  while (files < 2 && r.hasValue()) {
    const std::string& a = r.next();
    if (a == "-notmoved") {
      res.options.diffMoved = false;
    } else if (a == "-original") {
      if (!r.hasValue()) return false;
      res.originalFile = r.next();
    } else if (a == "-mergeto") {
      // A -mergeto with no name after it ends parsing.
      if (!r.hasValue()) return false;
      res.mergeFile = r.next();
      // A merge target makes this a graphical merge and turns off the detection of moved objects.
      res.options.mergeTo = true;
      res.graphicalMerge = true;
      res.options.diffMoved = false;
    } else {
      res.options.fileList.push_back(a);
      ++files;
    }
  }
  // False when the arguments ran out before two files were seen, which ends parsing.
  return files == 2;
}

// Both files must come first; -mergeto is recognised only directly after them, and anything else
// is left for the main loop.
bool parseKrvdiff(ArgReader& r, CommandLineResult& res) {
  res.textualCompare = true;
  res.options.compareWrite = true;
  if (!takeFiles(r, 2, &res.options.fileList)) return false;
  if (r.peekIs("-mergeto")) {
    r.next();
    if (!r.hasValue()) return false;
    res.mergeFile = r.next();
    res.options.mergeTo = true;
    res.options.diffMoved = false;
  }
  return true;
}

// -merge BASE OURS THEIRS [-o OUT]: the -o here names the result, not an options file.
bool parseMerge(ArgReader& r, CommandLineResult& res) {
  res.merge = true;
  // If fewer than three names remain, the ones there are still pushed and parsing ends.
  if (!takeFiles(r, 3, &res.options.fileList)) return false;
  if (r.peekIs("-o")) {
    r.next();
    if (!r.hasValue()) return false;
    res.mergeFile = r.next();
  }
  return true;
}

// Takes -comment and -keyword WORD in any order and as often as given; it stops at the first other
// argument and leaves it for the main loop.
void parseExtract(ArgReader& r, CommandLineResult& res) {
  res.extract = true;
  while (r.hasValue()) {
    if (r.peekIs("-comment")) {
      r.next();
      res.options.comment = true;
    } else if (r.peekIs("-keyword")) {
      r.next();
      // A trailing -keyword with no word only ends this loop, since the arguments are used up
      // anyway.
      if (!r.hasValue()) return;
      res.keywords.push_back(r.next());
    } else {
      return;
    }
  }
}

using Apply = bool (*)(const std::string& name, ArgReader& r, CommandLineResult& res);

// Trellisor's options in the order they are tried. The usage text is made from this table, so
// what -help says and what the parser does cannot drift apart. apply returns false when a
// required value is missing, which ends parsing.
struct OptionSpec {
  // Every alias in this array matches; unused places are empty and are skipped during matching and
  // in the usage text.
  std::string_view names[3];  // unused places are empty
  const char* arguments;      // for the usage text
  const char* help;
  Apply apply;
};

// Sets one bool of the options record through a member pointer and always returns true, so a flag
// never ends parsing.
bool flag(bool CommandLineOptions::*field, CommandLineResult& res) {
  res.options.*field = true;
  return true;
}

// Takes the next argument only when it does not start with '-': "-links -f" leaves -f to be parsed
// as its own option. It never fails.
bool takeOptional(ArgReader& r, std::string* value) {
  if (r.hasOptionalValue()) *value = r.next();
  return true;
}

// False when the line ends where a value is required; the caller's apply returns that and parsing
// ends.
bool takeRequired(ArgReader& r, std::string* value) {
  if (!r.hasValue()) return false;
  *value = r.next();
  return true;
}

// Accepts -rstate and -idsector in either order: "-rstate -idsector sys.krv" sets both flags and
// makes sys.krv the system file.
bool rstateOrIdSector(const std::string& name, ArgReader& r, CommandLineResult& res) {
  CommandLineOptions& o = res.options;
  bool rstate = name == "-rstate";
  (rstate ? o.rstate : o.idSector) = true;
  if (r.peekIs(rstate ? "-idsector" : "-rstate")) {
    r.next();
    (rstate ? o.idSector : o.rstate) = true;
  }
  return takeOptional(r, &res.systemFile);
}

// The flags are read only in this order: a -b that comes after -n is not taken as a flag.
bool diff(const std::string&, ArgReader& r, CommandLineResult& res) {
  CommandLineOptions& o = res.options;
  o.diff = true;
  if (r.peekIs("-b")) r.next(), o.diffBrief = true;
  if (r.peekIs("-n")) r.next(), o.diffMoved = false;
  return takeFiles(r, 2, &o.fileList);
}

// Takes every remaining argument, joined by single spaces, so nothing after -vork is parsed as an
// option.
bool vork(const std::string&, ArgReader& r, CommandLineResult& res) {
  res.vork = true;
  res.options.compareWrite = true;
  while (r.hasValue()) {
    if (!res.vorkArguments.empty()) res.vorkArguments += " ";
    res.vorkArguments += r.next();
  }
  return true;
}

using R = CommandLineResult;
// The first entry with a matching name wins; a lambda that returns res.x = true yields true, so
// parsing goes on.
const OptionSpec kOptions[] = {
    {{"-version", "-v"},
     "",
     "print the version and exit",
     [](const std::string&, ArgReader&, R& res) {
       return flag(&CommandLineOptions::version, res);
     }},
    {{"-viewer"},
     "",
     "viewer mode: commands that change the system are refused",
     [](const std::string&, ArgReader&, R& res) { return res.viewer = true; }},
    {{"-analyse", "-analyze", "-a"},
     "",
     "analyse the system, then exit",
     [](const std::string&, ArgReader&, R& res) { return res.analyse = true; }},
    {{"-make", "-m"},
     "",
     "make the system, then exit",
     [](const std::string&, ArgReader&, R& res) { return res.make = true; }},
    {{"-print", "-p"},
     "",
     "print the system, then exit",
     [](const std::string&, ArgReader&, R& res) { return flag(&CommandLineOptions::print, res); }},
    {{"-recursive", "-r"},
     "",
     "with -print: the documents below the selected ones too",
     [](const std::string&, ArgReader&, R& res) {
       return flag(&CommandLineOptions::recursive, res);
     }},
    {{"-saveview"},
     "",
     "save the view",
     [](const std::string&, ArgReader&, R& res) { return res.saveView = true; }},
    {{"-update", "-u"},
     "",
     "update the system",
     [](const std::string&, ArgReader&, R& res) { return res.update = true; }},
    {{"-connectpv"},
     "",
     "start the PLEX viewer",
     [](const std::string&, ArgReader&, R& res) {
       return flag(&CommandLineOptions::connectPlexViewer, res);
     }},
    {{"-checkdiagrams"},
     "",
     "check the object identifiers of the SDL diagrams",
     [](const std::string&, ArgReader&, R& res) {
       return flag(&CommandLineOptions::checkDiagrams, res);
     }},
    {{"-checkandfixdiagrams"},
     "",
     "check them and give offending objects new identifiers",
     [](const std::string&, ArgReader&, R& res) {
       return flag(&CommandLineOptions::checkAndFixDiagrams, res);
     }},
    {{"-fg"},
     "",
     "accepted and ignored here (with a display, the toolkit's -fg COLOUR)",
     [](const std::string&, ArgReader&, R&) { return true; }},
    {{"-resave"},
     "SYSTEM.krv",
     "open the system and save it in the current format",
     [](const std::string&, ArgReader&, R& res) { return res.resave = true; }},
    {{"-links"},
     "SYSTEM.krv",
     "list the links of the system, tab-separated: from, to, name, suspect (1 or 0)",
     [](const std::string&, ArgReader& r, R& res) {
       res.links = true;
       return takeOptional(r, &res.systemFile);
     }},
    {{"-mv"},
     "OLD NEW SYSTEM.krv",
     "rename or move a document's file and mend every reference to it",
     [](const std::string&, ArgReader& r, R& res) {
       res.moveFile = true;
       // Because of the &&, a missing NEW leaves moveFrom set and still ends parsing.
       return takeRequired(r, &res.moveFrom) && takeRequired(r, &res.moveTo);
     }},
    {{"-export"},
     "html|mif|interleaf OUTDIR SYSTEM.krv",
     "export the system (or the -select part) into OUTDIR, then exit",
     [](const std::string&, ArgReader& r, R& res) {
       res.exportSystem = true;
       return takeRequired(r, &res.exportFormat) && takeRequired(r, &res.exportDirectory);
     }},
    {{"-pack"},
     "[ARCHIVE.tgz]",
     "pack the system with its files into a .tgz archive",
     [](const std::string&, ArgReader& r, R& res) {
       res.options.pack = true;
       return takeOptional(r, &res.packArgument);
     }},
    {{"-rstate"},
     "[-idsector] [SYSTEM.krv]",
     "give each SDL diagram its R-state, stepped when it changed",
     [](const std::string& n, ArgReader& r, R& res) { return rstateOrIdSector(n, r, res); }},
    {{"-idsector"},
     "[-rstate] [SYSTEM.krv]",
     "give each SDL diagram an object id sector of its own",
     [](const std::string& n, ArgReader& r, R& res) { return rstateOrIdSector(n, r, res); }},
    {{"-files", "-f"},
     "[SYSTEM.krv]",
     "print the file of every document, one per line",
     [](const std::string&, ArgReader& r, R& res) {
       res.options.files = true;
       return takeOptional(r, &res.systemFile);
     }},
    {{"-select", "-s"},
     "TEXT",
     "what to select",
     [](const std::string&, ArgReader& r, R& res) {
       return takeRequired(r, &res.options.selectText);
     }},
    {{"-options", "-option", "-o"},
     "FILE",
     "read option sections from FILE",
     [](const std::string&, ArgReader& r, R& res) {
       // The options flag records whether a file name followed; without one, parsing also ends.
       return res.options.options = takeRequired(r, &res.options.optionsFile);
     }},
    {{"-changecase"},
     "[ARGUMENT]",
     "change the case of names",
     [](const std::string&, ArgReader& r, R& res) {
       res.options.changeCase = true;
       return takeOptional(r, &res.options.changeCaseArgument);
     }},
    {{"-diff", "-d"}, "[-b] [-n] F1 F2", "textual compare of two systems", diff},
    {{"-grdiff"},
     "[-notmoved] [-original F] [-mergeto F] F1 F2",
     "graphical compare",
     [](const std::string&, ArgReader& r, R& res) { return parseGrdiff(r, res); }},
    {{"-krvdiff"},
     "F1 F2 [-mergeto F]",
     "textual system compare",
     [](const std::string&, ArgReader& r, R& res) { return parseKrvdiff(r, res); }},
    {{"-merge"},
     "BASE OURS THEIRS [-o OUT]",
     "three-way merge of system files or link files",
     [](const std::string&, ArgReader& r, R& res) { return parseMerge(r, res); }},
    {{"-extract"},
     "[-comment] [-keyword WORD]...",
     "print the comments, or the lines with a keyword, of the documents",
     [](const std::string&, ArgReader& r, R& res) {
       // Extraction sub-options never end parsing.
       parseExtract(r, res);
       return true;
     }},
    {{"-vork"}, "ARGUMENTS...", "start the TTCN tool with the rest of the line", vork},
};

// The X toolkit's own options: with a display the toolkit has taken them off the line before
// the parser runs; without one they are passed over here, values and all, so that
// "-display :58" is never taken for a system file.
const std::string_view kToolkitWithValue[] = {
    "-display",    "-geometry",    "-xrm",        "-fn",    "-font",
    "-bg",         "-background",  "-foreground", "-bd",    "-bordercolor",
    "-bw",         "-borderwidth", "-name",       "-title", "-selectionTimeout",
    "-xnllanguage"};
// Toolkit options that take no value.
const std::string_view kToolkitFlags[] = {"-iconic",  "-rv",          "+rv",
                                          "-reverse", "-synchronous", "+synchronous"};

// True when a is a toolkit option; an option with a value also skips the next argument, whatever
// it looks like, so "-display :58" uses up both.
bool toolkitOption(const std::string& a, ArgReader& r) {
  for (std::string_view n : kToolkitFlags)
    if (a == n) return true;
  for (std::string_view n : kToolkitWithValue) {
    if (a != n) continue;
    if (r.hasValue()) r.next();
    return true;
  }
  return false;
}

// One argument; false ends parsing (a required value is missing).
bool parseOne(const std::string& a, ArgReader& r, CommandLineResult& res) {
  // The table is searched before the toolkit lists, so a name found in the table is always handled
  // by its entry.
  for (const OptionSpec& option : kOptions)
    for (std::string_view name : option.names)
      if (!name.empty() && a == name) return option.apply(a, r, res);
  if (toolkitOption(a, r)) return true;
  // An unknown argument starting with '+' or '-' is kept for a warning; of the bare arguments only
  // the first becomes the system file and later ones are dropped.
  if (a.starts_with("-") || a.starts_with("+"))
    res.unknownOptions.push_back(a);
  else if (res.systemFile.empty())
    res.systemFile = a;
  return true;
}

}  // namespace

// Builds the left column from each entry's names and arguments, padded to 35 characters. "
// -files, -f [SYSTEM.krv]" is 25 long and gets 10 spaces before its help; the grdiff entry's
// column is 54 long, so its help goes on the next line, indented 35 spaces.
std::string commandLineUsage() {
  std::string out;
  for (const OptionSpec& option : kOptions) {
    std::string left = " ";
    for (std::string_view n : option.names)
      if (!n.empty()) left += (left.size() > 1 ? ", " : " ") + std::string(n);
    if (*option.arguments) left += std::string(" ") + option.arguments;
    if (left.size() < 35)
      left.resize(35, ' ');
    else
      left += "\n" + std::string(35, ' ');
    out += left + option.help + "\n";
  }
  return out;
}

// Parses until the arguments run out or an option reports a missing value.
CommandLineResult parseCommandLine(const std::vector<std::string>& args) {
  CommandLineResult res;
  ArgReader r(args);
  while (!r.done()) {
    const std::string& a = r.next();
    if (!parseOne(a, r, res)) {
      res.stoppedEarly = true;
      break;
    }
  }
  return res;
}

}  // namespace krv
