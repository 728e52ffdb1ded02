// Opens arbitrary bytes as a diagram file in memory and runs every diagram reader over it: page
// order, document order, header and unit texts, heading, reference symbols, endpoints, and the
// symbol reader on every sequence component.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diagram/DiagramHeading.h"
#include "diagram/DocumentOrderReader.h"
#include "diagram/LinkEndpointListReader.h"
#include "diagram/PageSymbolReader.h"
#include "diagram/ReferenceSymbols.h"

namespace {

void readEverySequenceAsPage(krv::SDLObject& object) {
  std::string name, err;
  int type = 0;
  bool found = false;
  std::vector<std::string> names;
  if (!object.firstComponent(krv::kSDInformation, &name, &type, &found, &err)) return;
  // Keys come in increasing order, so even a damaged directory ends; the bound keeps it short.
  while (found && names.size() < 64) {
    names.push_back(name);
    if (!object.nextComponent(krv::kSDInformation, &name, &type, &found, &err)) break;
  }
  for (const std::string& page : names) {
    krv::SDLSymbolNode root(krv::kSymbolPageRoot, 0, false);
    krv::PageInformation info;
    krv::PageSymbolReader reader(object, &root, &info);
    bool missing = false;
    if (!reader.readPage(page, &missing, &err)) continue;
    std::vector<krv::ReferenceSymbolEntry> refs;
    bool syntaxErrors = false;
    krv::extractReferences(root, true, &refs, &syntaxErrors);
    (void)krv::referencesUnique(refs, false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (krv::setStorageWarningSink(nullptr), true);
  (void)quiet;
  krv::SDLObject object;
  std::string name, err;
  int type = 0, version = 0;
  std::vector<std::uint8_t> bytes(data, data + size);
  if (!object.openForReading(std::make_unique<krv::MemoryBlockFile>(std::move(bytes)), "fuzz",
                             &name, &type, &version, &err))
    return 0;
  std::vector<krv::PageOrderEntry> pages;
  (void)krv::readPageOrder(object, type, &pages, &err);
  std::vector<krv::DocumentOrderEntry> documents;
  (void)krv::readDocumentOrder(object, &documents, &err);
  krv::ReaderMessages messages;
  std::vector<std::string> texts;
  (void)krv::readHeaderTexts(object, type, &texts, &messages);
  (void)krv::readPackageUseClause(object, &texts, &messages);
  std::string heading;
  bool hasHeading = false;
  (void)krv::readHeading(object, &heading, &hasHeading, &err);
  std::vector<krv::ReferenceSymbolEntry> refs;
  (void)krv::readReferenceSymbols(object, "fuzz", type, false, &refs, &messages);
  std::vector<krv::LinkEndpoint> endpoints;
  (void)krv::readDiagramEndpoints(object, "fuzz", &endpoints, &err);
  readEverySequenceAsPage(object);
  return 0;
}
