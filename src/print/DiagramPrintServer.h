// Prints the pages of a diagram file without its editor: every page from the symbols the page
// reader finds (kind, position, size, text), each symbol in its usual shape with its text
// inside, under the diagram's heading.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "diagram/PageSymbolReader.h"
#include "diagram/SDLSymbolNode.h"
#include "print/PrintServer.h"

namespace krv {

class DiagramPrintServer final : public PrintServer {
 public:
  DiagramPrintServer(std::string name, std::string path, int type, std::string typeName)
      : name_(std::move(name)),
        path_(std::move(path)),
        type_(type),
        typeName_(std::move(typeName)) {}

  std::string itemName() const override { return name_; }
  // A file that cannot be read still gives one page, which says why.
  bool paginate(const PrintArea& area, std::string* err) override;
  int pageCount() const override { return static_cast<int>(pages_.size()); }
  void printPage(PrintDrawable& out, int index, const PrintArea& area) override;
  std::string diagramType() const override { return typeName_; }
  std::string fileName() const override { return path_; }
  std::string pageName(int index) const override;

  struct Page {
    std::string name;
    std::unique_ptr<SDLSymbolNode> root;
    PageInformation info;
    std::string problem;  // why the page has no symbols to show
  };
  const std::vector<Page>& pages() const { return pages_; }

 private:
  std::string name_, path_;
  int type_;
  std::string typeName_;
  std::string heading_;
  std::vector<Page> pages_;
};

// The shape a symbol kind is drawn in.
enum class SymbolShape { kBox, kTypeBox, kOctagon, kProcedure, kText, kComment, kDashedBox, kLine };
SymbolShape shapeOfSymbol(int kind);

// Where a symbol sits on its page: top left corner and size in the editor's tenths of mm, y
// growing downwards. False when the symbol carries no position.
bool symbolGeometry(const SDLSymbolNode& symbol, PrintRect* r);

}  // namespace krv
