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
  // One page per sheet: a page split over several sheets counts each of them.
  int pageCount() const override { return static_cast<int>(sheets_.size()); }
  void printPage(PrintDrawable& out, int index, const PrintArea& area) override;
  std::string diagramType() const override { return typeName_; }
  std::string fileName() const override { return path_; }
  std::string pageName(int index) const override;
  int diagramTypeCode() const override { return type_; }
  // A page's record says whether the page has expanded texts.
  PrintInfo printInfo(int index) const override;

  struct Page {
    std::string name;
    std::unique_ptr<SDLSymbolNode> root;
    PageInformation info;
    std::string problem;  // why the page has no symbols to show
    // Each symbol with its place on the page, and the extent they cover.
    std::vector<std::pair<const SDLSymbolNode*, PrintRect>> placed;
    int width = 1, height = 1;
    double scale = 1;
    int columns = 1, rows = 1;  // sheets the page is printed on
    // Per placed symbol: its text does not fit and is printed expanded.
    std::vector<bool> collapsed;
    // The texts printed expanded, in full, in the order of their symbols.
    std::vector<std::string> expanded;
    // Their lines as the pages after the page print them, the marks among them.
    std::vector<std::string> expandedLines;
  };
  // One printed sheet: a page, one part of a page split over columns and rows, or a page of the
  // page's expanded texts (expandedPart from 0).
  struct Sheet {
    int page = 0, column = 0, row = 0;
    int expandedPart = -1;
  };
  const std::vector<Page>& pages() const { return pages_; }
  const std::vector<Sheet>& sheets() const { return sheets_; }

 private:
  std::string name_, path_;
  int type_;
  std::string typeName_;
  std::string heading_;
  std::vector<Page> pages_;
  std::vector<Sheet> sheets_;
  int expandedPerSheet_ = 1;
  void findCollapsed(Page& page, const PrintArea& area) const;
  void printExpanded(PrintDrawable& out, const Sheet& sheet, const PrintArea& area) const;
};

// The text of the mark at a cut edge of a sheet ("X" for columns, "Y" for rows, numbered from
// 1), and how far it stands to the left of the edge's middle: wider numbers move it further.
std::string sheetMarkText(char axis, int number);
int sheetMarkShift(int number);

// The shape a symbol kind is drawn in.
enum class SymbolShape { kBox, kTypeBox, kOctagon, kProcedure, kText, kComment, kDashedBox, kLine };
SymbolShape shapeOfSymbol(int kind);

// Where a symbol sits on its page: top left corner and size in the editor's tenths of mm, y
// growing downwards. False when the symbol carries no position.
bool symbolGeometry(const SDLSymbolNode& symbol, PrintRect* r);

}  // namespace krv
