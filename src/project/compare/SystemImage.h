// A system file (or group file) as the compare and the merge see it: every [DIAGRAMS] line
// split into its fields and tied to its parent, every other section as keys and values. Fields
// are kept as written, so that a line nobody changed is written back byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

// What one field of a [DIAGRAMS] line means; which index holds what depends on the line form.
enum class FieldRole {
  kCode,  // the type code (virtuality in the hundreds)
  kName,
  kFile,  // file, bookmark reference; "-" of a module line
  kFlags,
  kTimeStamp,
  kLinks0,  // dependency links with direction 0 ("Associated with")
  kLinks1,  // dependency links with direction 1 ("Depending on")
  kDetail,  // kind-specific field, module text, instance texts
};

struct DocumentEntry {
  int level = 0;
  std::vector<std::string> fields;  // the tokens after the level, as written
  std::string group;                // fields of a group reference line standing before it
  int parent = -1;                  // index of the parent entry; -1 for a root
  // Identity: type (code without virtuality), name and file, unquoted.
  int code = 0;
  int type = 0;
  std::string name;
  std::string file;  // "" for no file

  FieldRole role(size_t index) const;
  // "the chapter number", "the instance text" ...: what a kDetail field is called in reports.
  std::string fieldLabel(size_t index) const;
  // "TYPE NAME", the form documents take in reports.
  std::string label() const;
};

struct SectionLine {
  std::string key;
  std::string value;  // as written (quotes kept)
  bool hasValue = true;
};

struct Section {
  std::string name;  // "[MAKEOPTIONS]"
  std::vector<SectionLine> lines;
  // [DRIVES] pairs are "drive path"; every other section "Key=Value".
  char separator() const { return name == "[DRIVES]" ? ' ' : '='; }
  const SectionLine* find(std::string_view key) const;
};

struct SystemImage {
  std::vector<std::string> preamble;     // lines up to and with the header
  std::vector<DocumentEntry> documents;  // preorder
  std::vector<Section> sections;         // without [DIAGRAMS]
  size_t diagramsAt = 0;                 // [DIAGRAMS] is written before sections[diagramsAt]
  const Section* section(std::string_view name) const;
};

// Splits text into an image. Fails (with *err) when there is no header or the tree does not
// start at root level; a line at a level too deep is taken one level below the line before it.
[[nodiscard]] bool parseSystemImage(std::string_view text, SystemImage* image, std::string* err);
std::string writeSystemImage(const SystemImage& image);

// The identity type of a code: the document type, 1000 + type for instances.
int identityType(int code);
// A file field unquoted, "" for every spelling of no file.
std::string identityFile(std::string_view field);
// The unquoted text of a field as written.
std::string unquotedField(std::string_view field);
// A field written by the quoting rule (bare when it can be); always quoted with force.
std::string quotedField(std::string_view text, bool force = false);

// The targets of a dependency link list field ("'23 Design/1 Demo/', '...'"), in order.
std::vector<std::string> splitLinkList(std::string_view field);
std::string joinLinkList(const std::vector<std::string>& targets);

}  // namespace krv
