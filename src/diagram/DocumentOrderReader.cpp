/*
 * Reads a diagram's document-order component into a list. readDocumentOrder clears the caller's
 * vector, and readDocuments tries the newer component name and then the older one. node appends
 * one entry for each type-92 node that carries a kind and skips every other node type.
 */
#include "diagram/DocumentOrderReader.h"

namespace krv {

bool DocumentOrderReader::readDocuments(std::string* err) {
  return readFirstOf(kSDInformation, {"!%()DocumentOrder", "DocumentOrder"}, err);
}

bool DocumentOrderReader::node(int type, std::int32_t, int, int, int, void*) {
  if (type != 92) return skipNode();
  DocumentOrderEntry entry;
  bool hasKind = false;
  bool ok = readAttributeList([&](int tag, std::span<const std::uint8_t> value) {
    if (tag == 12) entry.name = attributeText(value);
    if (tag == 30) {
      entry.kind = attributeInt16(value);
      hasKind = true;
    }
  });
  if (!ok) return false;
  // A type-92 node without a kind attribute adds nothing, even when it has a name.
  if (hasKind) documents_->push_back(std::move(entry));
  return readChildren(nullptr);
}

bool readDocumentOrder(SDLObject& object, std::vector<DocumentOrderEntry>* documents,
                       std::string* err) {
  documents->clear();
  DocumentOrderReader reader(object, documents);
  return reader.readDocuments(err);
}

}  // namespace krv
