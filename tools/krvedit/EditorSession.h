// The stand-in editor's one document: what it was loaded from, what the readers found in it,
// and the bodies of the notifications that report it to Trellisor.
#pragma once

#include <string>
#include <vector>

namespace krv {

struct EditorDocument {
  std::string file;
  std::string name;
  int type = 0;  // document type code
  std::string heading;
  std::vector<std::string> pages;
  std::vector<std::string> endpoints;  // in their one-line form
  bool dirty = false;
};

// The editor kinds the stand-in plays: tool type, command-line word and the notifications that
// are its own (0 when that editor has none).
struct EditorKind {
  int toolType;
  const char* word;
  long renameNotify;
  long referenceAddedNotify;
  long referenceRemovedNotify;
};
const EditorKind* editorKindByWord(const std::string& word);
const EditorKind* editorKindByType(int toolType);

// Reads path: a diagram storage file through the diagram readers; for the text editor any
// readable file (type 33, named after the file). False with *err otherwise.
[[nodiscard]] bool loadDocument(const EditorKind& kind, const std::string& path,
                                EditorDocument* doc, std::string* err);

// Writes the document's bytes to target (its own file when empty) through a temporary file that
// is renamed over it, so an editor stopped half way leaves the old file.
[[nodiscard]] bool saveDocument(EditorDocument& doc, const std::string& target, std::string* err);

// A document type given as a number or as its display name in any case ("Block", "process").
int documentTypeFromWord(const std::string& word);

}  // namespace krv
