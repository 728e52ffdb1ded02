#include "EditorSession.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/AtomicFile.h"
#include "comm/MessageCatalog.h"
#include "diagram/DiagramFileScanner.h"
#include "diagram/LinkEndpointListReader.h"
#include "diagram/PageOrderReader.h"
#include "diagram/SDLObject.h"
#include "links/EndpointLineForm.h"
#include "model/DocumentTypes.h"

namespace krv {
namespace {

// Both lookups search this table in order. A 0 notification means that editor lacks the edit, and
// the edit command then answers with an error.
constexpr EditorKind kKinds[] = {
    {6000, "sdl", kSESDLECHANGENAMENOTIFY, kSEREFERENCESYMBOLADDEDEXNOTIFY,
     kSEREFERENCESYMBOLREMOVEDEXNOTIFY},
    {7000, "msc", kSEMSCECHANGENAMENOTIFY, kSEMSCEADDNOTIFY, 0},
    {35000, "om", kSEOMECHANGENAMENOTIFY, 0, 0},
    {38000, "text", 0, 0, 0},
};

constexpr int kTextType = 33;
constexpr std::uintmax_t kMaxTextBytes = 64 << 20;

bool readDiagram(const std::string& path, EditorDocument* doc, std::string* err) {
  SDLObject object;
  int version = 0;
  if (!object.openForReading(path, &doc->name, &doc->type, &version, err)) return false;
  std::vector<PageOrderEntry> pages;
  std::string ignored;
  if (readPageOrder(object, doc->type, &pages, &ignored))
    for (const PageOrderEntry& p : pages) doc->pages.push_back(p.name);
  std::vector<LinkEndpoint> endpoints;
  if (readDiagramEndpoints(object, path, &endpoints, &ignored))
    for (const LinkEndpoint& e : endpoints) doc->endpoints.push_back(formatEndpoint(e));
  DiagramFileInfo info;
  if (readDiagramFileInfo(path, &info) && info.heading) doc->heading = *info.heading;
  return true;
}

}  // namespace

const EditorKind* editorKindByWord(const std::string& word) {
  for (const EditorKind& k : kKinds)
    if (word == k.word || word == std::to_string(k.toolType)) return &k;
  return nullptr;
}

const EditorKind* editorKindByType(int toolType) {
  for (const EditorKind& k : kKinds)
    if (k.toolType == toolType) return &k;
  return nullptr;
}

bool loadDocument(const EditorKind& kind, const std::string& path, EditorDocument* doc,
                  std::string* err) {
  *doc = EditorDocument();
  doc->file = std::filesystem::absolute(path).lexically_normal().string();
  if (kind.toolType != 38000) return readDiagram(doc->file, doc, err);
  std::error_code ec;
  // The error_code overload of file_size returns the largest uintmax_t on failure, so a file whose
  // size cannot be read is refused as well.
  if (::access(doc->file.c_str(), R_OK) != 0 ||
      std::filesystem::file_size(doc->file, ec) > kMaxTextBytes) {
    *err = "cannot read " + doc->file;
    return false;
  }
  doc->type = kTextType;
  doc->name = std::filesystem::path(doc->file).stem().string();
  return true;
}

bool saveDocument(EditorDocument& doc, const std::string& target, std::string* err) {
  std::string to =
      target.empty() ? doc.file : std::filesystem::absolute(target).lexically_normal().string();
  std::ifstream in(doc.file, std::ios::binary);
  if (!in) {
    *err = "cannot read " + doc.file;
    return false;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!writeFileAtomically(to, bytes.str(), err)) return false;
  // The file name changes only after the write succeeded, so later saves without a target go to
  // the new file.
  doc.file = to;
  doc.dirty = false;
  return true;
}

int documentTypeFromWord(const std::string& word) {
  char* end = nullptr;
  long n = std::strtol(word.c_str(), &end, 10);
  // A word that is all digits is taken only as a number: "150" gives 0 without the display names
  // being tried.
  if (!word.empty() && *end == '\0') return n > 0 && n < 100 ? static_cast<int>(n) : 0;
  for (int t = 1; t < 100; ++t)
    if (strcasecmp(std::string(typeDisplayName(t)).c_str(), word.c_str()) == 0) return t;
  return 0;
}

}  // namespace krv
