/*
 * Turns an XML description of signals and data types into SDL declaration text and writes it as a
 * one-page package diagram. Expat calls startElement and endElement on a shared Parse, which
 * tracks the open elements in path and gathers one Item per child of <package>. fail records only
 * the first error and stops the parser. readPackageXml then drops the items the avoid lists match
 * and renders the rest through declare into signal text and type text. convertXmlToPackage
 * resolves the paths, reads and parses the file, writes the diagram through a temporary file and
 * adds it to the system when no file node already names it.
 */
#include "project/PackageFromXml.h"

#include <expat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/AtomicFile.h"
#include "app/Preferences.h"
#include "app/StringCatalog.h"
#include "diagram/DiagramGenerator.h"
#include "model/NodeKinds.h"
#include "model/SystemPaths.h"
#include "project/editing/StructureEditor.h"

namespace krv {
namespace {

constexpr int kPackageType = 11;
constexpr int kPackagePageKind = 9;
constexpr int kTextSymbol = 57;
// The most bytes of XML that are read: 16 << 20, that is 16 MiB, given as the limit to
// readWholeFile.
constexpr size_t kMaxXmlBytes = 16u << 20;

// A letter first, then letters, digits or underscores, so "A_1" passes and "1A" or "A-B" do not;
// empty fails.
bool isSdlName(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// A value or a range: literals, numbers, signs, points and the range colon; never a separator
// that would end the declaration it stands in.
bool isPlainValue(std::string_view s) {
  if (s.empty()) return false;
  // Blanks are allowed, so "0 : 10" passes, while ';', ',' and '(' never do.
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) &&
        std::string_view("_.:+- ").find(c) == std::string_view::npos)
      return false;
  return true;
}

// One child of <package>. A newtype's parts are either all bare literal names or all "field type"
// pairs holding one blank, and declare tells the two apart by that blank.
struct Item {
  std::string element;
  std::string name;
  std::vector<std::string> parts;  // params, literals or "field type"
};

// State shared by the Expat callbacks through the user data pointer; error stays empty while the
// parse is good.
struct Parse {
  XML_Parser parser = nullptr;
  const std::string* file = nullptr;
  std::string error;
  std::string packageName;
  std::vector<std::string> path;  // the open elements
  std::vector<Item> items;

  // Keeps only the first message and stops the parser, so XML_Parse reports failure.
  void fail(std::string text) {
    if (!error.empty()) return;
    error = substituteArgs("%1 at line %2 of %3",
                           {text, std::to_string(XML_GetCurrentLineNumber(parser)), *file});
    XML_StopParser(parser, XML_FALSE);
  }
};

// Expat passes attributes as name, value pairs ending in a null name; gives the value of the first
// match, or null.
const char* attribute(const XML_Char** attrs, const char* name) {
  for (int i = 0; attrs[i]; i += 2)
    if (std::string_view(attrs[i]) == name) return attrs[i + 1];
  return nullptr;
}

// An attribute that must be an SDL name; empty (and the parse failed) when it is not.
std::string nameAttribute(Parse& p, const XML_Char** attrs, const char* key,
                          const std::string& element) {
  const char* v = attribute(attrs, key);
  if (!v) {
    p.fail("<" + element + "> without " + key);
    return {};
  }
  if (!isSdlName(v)) {
    p.fail("<" + element + "> " + key + " \"" + v + "\" is not an SDL name");
    return {};
  }
  return v;
}

std::string valueAttribute(Parse& p, const XML_Char** attrs, const char* key,
                           const std::string& element, bool required) {
  // Unlike nameAttribute, a missing optional attribute gives empty without failing; declare reads
  // an empty range as no constants clause.
  const char* v = attribute(attrs, key);
  if (!v) {
    if (required) p.fail("<" + element + "> without " + key);
    return {};
  }
  if (!isPlainValue(v)) {
    p.fail("<" + element + "> " + key + " \"" + v + "\" is not a plain value");
    return {};
  }
  return v;
}

// Called by Expat for each opening tag, and the depth decides the rule: the root must be
// <package>, its children become Items, and their children add parts to the last Item. Each
// element is pushed on path before any check, so the pop in endElement stays matched.
void XMLCALL startElement(void* data, const XML_Char* tag, const XML_Char** attrs) {
  auto& p = *static_cast<Parse*>(data);
  const std::string element = tag;
  const std::string parent = p.path.empty() ? "" : p.path.back();
  p.path.push_back(element);
  if (parent.empty()) {
    if (element != "package") return p.fail("The top element is <" + element + ">, not <package>");
    // The name is optional: without it packageName stays empty and convertXmlToPackage picks a
    // fallback.
    if (attribute(attrs, "name")) p.packageName = nameAttribute(p, attrs, "name", element);
    return;
  }
  if (parent == "package") {
    Item item{element, {}, {}};
    if (element != "signal" && element != "newtype" && element != "syntype" && element != "synonym")
      return p.fail("Unknown element <" + element + "> in <package>");
    item.name = nameAttribute(p, attrs, "name", element);
    // syntype and synonym always push two parts, empty where an attribute failed, so declare can
    // index parts[0] and parts[1]; a failed parse never reaches declare.
    if (element == "syntype") {
      item.parts.push_back(nameAttribute(p, attrs, "type", element));
      item.parts.push_back(valueAttribute(p, attrs, "range", element, false));
    } else if (element == "synonym") {
      item.parts.push_back(nameAttribute(p, attrs, "type", element));
      item.parts.push_back(valueAttribute(p, attrs, "value", element, true));
    }
    p.items.push_back(std::move(item));
    return;
  }
  // Only <param> under <signal> and <literal> or <field> under <newtype> may nest; anything under
  // syntype or synonym, or any third level, fails.
  const bool underSignal = parent == "signal" && element == "param";
  const bool underNewtype = parent == "newtype" && (element == "literal" || element == "field");
  if (!underSignal && !underNewtype)
    return p.fail("Unknown element <" + element + "> in <" + parent + ">");
  // The parent's Item is the last one pushed, since each accepted child of <package> pushes
  // exactly one Item before its own children start.
  Item& item = p.items.back();
  if (element == "param") {
    item.parts.push_back(nameAttribute(p, attrs, "type", element));
  } else if (element == "literal") {
    // The first part decides the newtype's form: a blank in it means fields, so a <literal> after
    // a <field>, or the reverse, fails.
    if (!item.parts.empty() && item.parts.front().find(' ') != std::string::npos)
      return p.fail("<newtype> " + item.name + " mixes literals and fields");
    item.parts.push_back(nameAttribute(p, attrs, "name", element));
  } else {
    if (!item.parts.empty() && item.parts.front().find(' ') == std::string::npos)
      return p.fail("<newtype> " + item.name + " mixes literals and fields");
    std::string field = nameAttribute(p, attrs, "name", element);
    // Stored as "name type", e.g. "first Integer", which declare writes as one struct line.
    item.parts.push_back(field + " " + nameAttribute(p, attrs, "type", element));
  }
}

void XMLCALL endElement(void* data, const XML_Char*) {
  auto& p = *static_cast<Parse*>(data);
  if (!p.path.empty()) p.path.pop_back();
}

// An XML file has no business declaring entities: refusing them keeps expansion attacks out.
void XMLCALL entityDeclared(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                            const XML_Char*, const XML_Char*, const XML_Char*) {
  static_cast<Parse*>(data)->fail("Entity declarations are not accepted");
}

// Puts separator between parts: {"a", "b"} with ", " gives "a, b".
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& s : parts) out += (out.empty() ? "" : std::string(separator)) + s;
  return out;
}

// Renders one Item as PR text: signal Start with one Integer param gives "signal Start(Integer);",
// and newtype Mode with literals Idle and Busy gives "newtype Mode", "  literals Idle, Busy;" and
// "endnewtype Mode;". Signals go to out.signals, everything else to out.types.
void declare(const Item& item, PackageDeclarations& out) {
  if (item.element == "signal") {
    out.signals += "signal " + item.name;
    if (!item.parts.empty()) out.signals += "(" + joined(item.parts, ", ") + ")";
    out.signals += ";\n";
  } else if (item.element == "newtype") {
    out.types += "newtype " + item.name;
    bool fields = !item.parts.empty() && item.parts.front().find(' ') != std::string::npos;
    if (fields) {
      out.types += " struct\n";
      for (const std::string& f : item.parts) out.types += "  " + f + ";\n";
    } else if (!item.parts.empty()) {
      out.types += "\n  literals " + joined(item.parts, ", ") + ";\n";
    } else {
      out.types += "\n";
    }
    out.types += "endnewtype " + item.name + ";\n";
  } else if (item.element == "syntype") {
    // Small of Integer with range "0:10" gives "syntype Small = Integer", "  constants 0:10" and
    // "endsyntype Small;".
    out.types += "syntype " + item.name + " = " + item.parts[0];
    if (!item.parts[1].empty()) out.types += "\n  constants " + item.parts[1];
    out.types += "\nendsyntype " + item.name + ";\n";
  } else {
    out.types += "synonym " + item.name + " " + item.parts[0] + " = " + item.parts[1] + ";\n";
  }
}

}  // namespace

// With patterns "Tmp* Debug", "TmpX" matches by prefix and "Debug" only exactly, while "Debugger"
// does not match.
bool matchesAvoidList(std::string_view name, std::string_view patterns) {
  size_t at = 0;
  while (at < patterns.size()) {
    size_t end = patterns.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = patterns.size();
    std::string_view pattern = patterns.substr(at, end - at);
    at = end + 1;
    // A run of blanks or tabs gives empty patterns, which are skipped.
    if (pattern.empty()) continue;
    // A lone "*" has an empty prefix and so matches every name.
    if (pattern.back() == '*' ? name.starts_with(pattern.substr(0, pattern.size() - 1))
                              : name == pattern)
      return true;
  }
  return false;
}

bool readPackageXml(std::string_view xml, const std::string& file, const std::string& avoidSignals,
                    const std::string& avoidTypes, PackageDeclarations* out, std::string* err) {
  Parse p;
  p.file = &file;
  p.parser = XML_ParserCreate(nullptr);
  if (!p.parser) {
    *err = "Could not start reading XML";
    return false;
  }
  XML_SetUserData(p.parser, &p);
  XML_SetElementHandler(p.parser, startElement, endElement);
  // Registered before parsing, so any entity declaration fails the whole read.
  XML_SetEntityDeclHandler(p.parser, entityDeclared);
  // The whole text goes in as one final buffer.
  bool parsed =
      XML_Parse(p.parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
  // The message from fail wins; otherwise Expat's own error is used, with its line.
  if (!parsed && p.error.empty())
    p.error = substituteArgs("%1 at line %2 of %3",
                             {XML_ErrorString(XML_GetErrorCode(p.parser)),
                              std::to_string(XML_GetCurrentLineNumber(p.parser)), file});
  XML_ParserFree(p.parser);
  if (!p.error.empty()) {
    *err = "XML error: " + p.error;
    return false;
  }
  *out = {};
  out->name = p.packageName;
  for (const Item& item : p.items) {
    // Signals are checked against avoidSignals; newtypes, syntypes and synonyms against
    // avoidTypes.
    const std::string& avoid = item.element == "signal" ? avoidSignals : avoidTypes;
    if (matchesAvoidList(item.name, avoid)) {
      out->leftOut.push_back(item.name);
      continue;
    }
    declare(item, *out);
  }
  return true;
}

bool convertXmlToPackage(CurrentSystem& current, UserInterface& ui, const std::string& xmlFile,
                         const std::string& packageFile, KWOutputStream& log, std::string* err) {
  // Nothing is read or written while the guard refuses file access; its message becomes the error.
  if (std::string refusal = current.guard().refusal(Touches::kFiles); !refusal.empty()) {
    *err = refusal;
    return false;
  }
  const GeneratePackageOptions& options = current.options().packages;
  const std::string base = current.system().pathBase();
  const std::string xmlPath = makeAbsolute(xmlFile, base);
  std::string directory = base;
  // A relative packageFile goes into the options' package directory when UseDirectory is set and
  // the directory is not empty, else into the system's path base; the XML path always resolves
  // against that base.
  if (options.UseDirectory && !options.Directory.empty())
    directory = makeAbsolute(expandDollarPath(options.Directory), base);
  if (packageFile.empty()) {
    *err = "No package file given";
    return false;
  }
  const std::string target = makeAbsolute(packageFile, directory);
  std::string xml;
  if (!readWholeFile(xmlPath, &xml, err, kMaxXmlBytes)) return false;
  PackageDeclarations declarations;
  if (!readPackageXml(xml, xmlPath, preferenceText("Trellisor*PackageGenerator*AvoidSignal"),
                      preferenceText("Trellisor*PackageGenerator*AvoidDataType"), &declarations,
                      err))
    return false;
  // The XML's name, then the options' signal package name, then the file stem: "/x/Demo.xml" with
  // neither set gives "Demo".
  std::string name = declarations.name;
  if (name.empty()) name = options.SignalPackageName;
  if (name.empty()) name = std::filesystem::path(xmlPath).stem().string();
  if (!isSdlName(name)) {
    *err = "The package name \"" + name + "\" is not an SDL name";
    return false;
  }
  for (const std::string& left : declarations.leftOut)
    log.print(name + ": " + left + " left out by the avoid list\n", kLogInfo);

  DiagramDescription diagram;
  diagram.name = name;
  diagram.type = kPackageType;
  diagram.heading = "package " + name;
  GeneratedPage page;
  page.name = "Declarations";
  page.kind = kPackagePageKind;
  // Text symbol ids start at 10 and rise by one: both texts give 10 and 11, types alone get 10,
  // and with neither the page has no symbols.
  std::int32_t id = 10;
  if (!declarations.signals.empty())
    page.symbols.push_back({kTextSymbol, id++, declarations.signals});
  if (!declarations.types.empty()) page.symbols.push_back({kTextSymbol, id++, declarations.types});
  diagram.pages.push_back(std::move(page));
  // Written beside the target and renamed over it, so a package that exists is replaced whole
  // or not at all.
  std::string temporary = target + ".XXXXXX";
  // mkstemp replaces the X's with a unique name and creates the file; the descriptor is closed
  // because writeDiagramFile is given the path.
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    *err = substituteArgs("Cannot write %1: %2", {target, std::strerror(errno)});
    return false;
  }
  ::close(fd);
  if (!writeDiagramFile(temporary, diagram, err) ||
      std::rename(temporary.c_str(), target.c_str()) != 0) {
    // Keeps the message writeDiagramFile set, else uses errno from rename; the temporary is
    // removed in both cases.
    if (err->empty()) *err = substituteArgs("Cannot write %1: %2", {target, std::strerror(errno)});
    std::remove(temporary.c_str());
    return false;
  }
  bool present = false;
  // Looks for a file node whose expanded absolute path equals target; returning false stops the
  // walk at the first hit, so a package already listed is not added again.
  current.system().walk([&](KRVNode& n) {
    if (n.isFileNode() &&
        makeAbsolute(expandDollarPath(static_cast<OFileNode&>(n).fileName()), base) == target)
      present = true;
    return !present;
  });
  log.print("Package " + name + " written to " + target + "\n", kLogInfo);
  if (present) return true;
  // On failure the file stays written and the message says so.
  if (!StructureEditor(current, ui).addExisting(nullptr, AddExistingInput{target, false})) {
    *err = "The package was written to " + target + " but could not be added to the system";
    return false;
  }
  return true;
}

}  // namespace krv
