// The link endpoints placed in a diagram: "!%&()LinkEndpoints", where a node of type 119 sets
// the endpoint type (attribute 71) for the endpoints after it, and each node of type 120 is one
// endpoint (72 = object reference, 12 = text, 11 = identifier). Other nodes are passed through.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "diagram/LinkEndpoint.h"
#include "diagram/SDDataSequence.h"

namespace krv {

class LinkEndpointListReader final : public SDInputDataSequence {
 public:
  LinkEndpointListReader(SDLObject& object, std::vector<LinkEndpoint>* endpoints,
                         std::string filePath)
      : SDInputDataSequence(object), endpoints_(endpoints), file_(std::move(filePath)) {}

  [[nodiscard]] bool readEndpoints(std::string* err);

 protected:
  bool attribute(int, std::span<const std::uint8_t>) override { return true; }
  bool node(int type, std::int32_t id, int extra1, int extra2, int depth, void* parent) override;

 private:
  std::vector<LinkEndpoint>* endpoints_;
  std::string file_;
  std::string type_ = "UNKNOWN";
};

// The endpoints of an open diagram file; path is recorded as each endpoint's file.
[[nodiscard]] bool readDiagramEndpoints(SDLObject& object, const std::string& path,
                                        std::vector<LinkEndpoint>* endpoints, std::string* err);

// Scans a text document for its endpoint anchors; provided by the link layer.
using TextEndpointScanner = std::function<bool(
    const std::string& path, std::vector<LinkEndpoint>* endpoints, std::string* err)>;
void setTextEndpointScanner(TextEndpointScanner scanner);

// The endpoints of a document: diagrams (editor families 0 to 5) from their storage file, text
// documents (family 7, except type 32) through the text scanner.
[[nodiscard]] bool readLinkEndpoints(int family, int documentType, const std::string& path,
                                     std::vector<LinkEndpoint>* endpoints, std::string* err);

}  // namespace krv
