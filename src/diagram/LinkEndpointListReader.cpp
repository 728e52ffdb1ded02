/*
 * Reads the link endpoints of diagrams and text documents. LinkEndpointListReader walks the
 * "!%&()LinkEndpoints" sequence: a type-119 node updates type_, and each later type-120 node
 * copies it into the endpoint it appends, so node order decides each endpoint's type.
 * readLinkEndpoints chooses by family: diagram families open the file and go through
 * readDiagramEndpoints, and text documents use the scanner installed with setTextEndpointScanner.
 */
#include "diagram/LinkEndpointListReader.h"

namespace krv {
namespace {

// A function-local static shared by setTextEndpointScanner and readLinkEndpoints; each set call
// replaces the one scanner for the whole program.
TextEndpointScanner& textScanner() {
  static TextEndpointScanner scanner;
  return scanner;
}

}  // namespace

bool LinkEndpointListReader::readEndpoints(std::string* err) {
  return read(kSDInformation, "!%&()LinkEndpoints", err);
}

bool LinkEndpointListReader::node(int type, std::int32_t, int, int, int, void*) {
  if (type == 119) {
    if (!readAttributeList([&](int tag, std::span<const std::uint8_t> value) {
          if (tag == 71) type_ = attributeText(value);
        }))
      return false;
  } else if (type == 120) {
    // Every endpoint read here is connected and carries the diagram's path; bufferId keeps its
    // default of -1.
    LinkEndpoint e;
    e.type = type_;
    e.connected = true;
    e.file = file_;
    if (!readAttributeList([&](int tag, std::span<const std::uint8_t> value) {
          if (tag == 72) e.objectReference = attributeText(value);
          if (tag == 12) e.text = attributeText(value);
          if (tag == 11) e.identifier = attributeInt32(value);
        }))
      return false;
    endpoints_->push_back(std::move(e));
  } else if (!readAttributeList([](int, std::span<const std::uint8_t>) {})) {
    return false;
  }
  // Children are read for every node type, so endpoints nested under any node are found too.
  return readChildren(nullptr);
}

bool readDiagramEndpoints(SDLObject& object, const std::string& path,
                          std::vector<LinkEndpoint>* endpoints, std::string* err) {
  endpoints->clear();
  LinkEndpointListReader reader(object, endpoints, path);
  std::string why;
  if (reader.readEndpoints(&why)) return true;
  // A diagram without endpoints has no endpoint component.
  if (reader.status() == kSDNonexisting && endpoints->empty()) return true;
  if (err) *err = why;
  return false;
}

void setTextEndpointScanner(TextEndpointScanner scanner) { textScanner() = std::move(scanner); }

bool readLinkEndpoints(int family, int documentType, const std::string& path,
                       std::vector<LinkEndpoint>* endpoints, std::string* err) {
  endpoints->clear();
  if (family >= 0 && family <= 5) {
    SDLObject object;
    std::string name;
    int type = 0, version = 0;
    if (!object.openForReading(path, &name, &type, &version, err)) return false;
    return readDiagramEndpoints(object, path, endpoints, err);
  }
  if (family == 7 && documentType != 32) {
    if (!textScanner()) {
      if (err) *err = "No endpoint scanner for text documents";
      return false;
    }
    return textScanner()(path, endpoints, err);
  }
  // Other families, and text documents of type 32, give an empty list and true.
  return true;
}

}  // namespace krv
