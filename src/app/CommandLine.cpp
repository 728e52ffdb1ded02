#include "app/CommandLine.h"

#include <initializer_list>
#include <string_view>

namespace krv {
namespace {

class ArgReader {
 public:
  explicit ArgReader(const std::vector<std::string>& args) : args_(args) {}
  bool done() const { return i_ >= args_.size(); }
  const std::string& next() { return args_[i_++]; }
  bool hasValue() const { return i_ < args_.size(); }
  // An optional value is taken only when the next argument is not an option.
  bool hasOptionalValue() const { return i_ < args_.size() && !args_[i_].starts_with("-"); }
  bool peekIs(std::string_view s) const { return i_ < args_.size() && args_[i_] == s; }

 private:
  const std::vector<std::string>& args_;
  size_t i_ = 1;
};

bool is(std::string_view a, std::initializer_list<std::string_view> names) {
  for (auto n : names)
    if (a == n) return true;
  return false;
}

// Takes up to count file names; false when they run out.
bool takeFiles(ArgReader& r, size_t count, std::vector<std::string>* files) {
  for (size_t k = 0; k < count; ++k) {
    if (!r.hasValue()) return false;
    files->push_back(r.next());
  }
  return true;
}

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
      if (!r.hasValue()) return false;
      res.mergeFile = r.next();
      res.options.mergeTo = true;
      res.graphicalMerge = true;
      res.options.diffMoved = false;
    } else {
      res.options.fileList.push_back(a);
      ++files;
    }
  }
  return files == 2;
}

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

void parseExtract(ArgReader& r, CommandLineResult& res) {
  res.extract = true;
  while (r.hasValue()) {
    if (r.peekIs("-comment")) {
      r.next();
      res.options.comment = true;
    } else if (r.peekIs("-keyword")) {
      r.next();
      if (!r.hasValue()) return;
      res.keywords.push_back(r.next());
    } else {
      return;
    }
  }
}

// One option; false ends parsing (a required value is missing).
bool parseOne(const std::string& a, ArgReader& r, CommandLineResult& res) {
  CommandLineOptions& o = res.options;
  if (is(a, {"-version", "-v"}))
    o.version = true;
  else if (a == "-viewer")
    res.viewer = true;
  else if (is(a, {"-analyse", "-analyze", "-a"}))
    res.analyse = true;
  else if (is(a, {"-make", "-m"}))
    res.make = true;
  else if (is(a, {"-print", "-p"}))
    o.print = true;
  else if (is(a, {"-recursive", "-r"}))
    o.recursive = true;
  else if (a == "-saveview")
    res.saveView = true;
  else if (is(a, {"-update", "-u"}))
    res.update = true;
  else if (a == "-connectpv")
    o.connectPlexViewer = true;
  else if (a == "-checkdiagrams")
    o.checkDiagrams = true;
  else if (a == "-checkandfixdiagrams")
    o.checkAndFixDiagrams = true;
  else if (a == "-fg") {
  } else if (a == "-resave")
    res.resave = true;
  else if (a == "-pack") {
    o.pack = true;
    if (r.hasOptionalValue()) res.packArgument = r.next();
  } else if (a == "-rstate" || a == "-idsector") {
    (a == "-rstate" ? o.rstate : o.idSector) = true;
    std::string other = a == "-rstate" ? "-idsector" : "-rstate";
    if (r.peekIs(other)) {
      r.next();
      (a == "-rstate" ? o.idSector : o.rstate) = true;
    }
    if (r.hasOptionalValue()) res.systemFile = r.next();
  } else if (is(a, {"-files", "-f"})) {
    o.files = true;
    if (r.hasOptionalValue()) res.systemFile = r.next();
  } else if (is(a, {"-select", "-s"})) {
    if (!r.hasValue()) return false;
    o.selectText = r.next();
  } else if (is(a, {"-options", "-option", "-o"})) {
    if (!r.hasValue()) return false;
    o.optionsFile = r.next();
    o.options = true;
  } else if (a == "-changecase") {
    o.changeCase = true;
    if (r.hasOptionalValue()) o.changeCaseArgument = r.next();
  } else if (is(a, {"-diff", "-d"})) {
    o.diff = true;
    if (r.peekIs("-b")) r.next(), o.diffBrief = true;
    if (r.peekIs("-n")) r.next(), o.diffMoved = false;
    return takeFiles(r, 2, &o.fileList);
  } else if (a == "-grdiff") {
    return parseGrdiff(r, res);
  } else if (a == "-krvdiff") {
    return parseKrvdiff(r, res);
  } else if (a == "-extract") {
    parseExtract(r, res);
  } else if (a == "-vork") {
    o.compareWrite = true;
    while (r.hasValue()) {
      if (!res.vorkArguments.empty()) res.vorkArguments += " ";
      res.vorkArguments += r.next();
    }
  } else if (res.systemFile.empty() && !a.starts_with("-")) {
    res.systemFile = a;
  }
  return true;
}

}  // namespace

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
