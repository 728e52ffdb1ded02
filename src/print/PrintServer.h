// What the driver asks of a printable view: its pages, drawn one by one into a content area,
// and the field values its headers and footers show.
#pragma once

#include <string>

#include "options/PrintOptions.h"
#include "print/PrintDrawable.h"

namespace krv {

// The place a page's content goes: origin at the lower left of the content area.
struct PrintArea {
  int width = 0, height = 0;  // tenths of mm
  int scalePercent = 100;     // 0 fits the page
  std::string fontFamily = "Times";
  int textHeight = 35;  // tenths of mm
  bool blackAndWhite = false;
  // A page larger than the area at its scale goes over several sheets instead of shrinking.
  bool poster = false;
  // Sheets of such a page carry the marks that tell how they join.
  bool sheetMarks = false;
  // A symbol's text that its symbol cannot show whole is printed in full as an expanded text.
  bool printCollapsed = false;
  // The format shows a page's expanded texts beside it (expandedText); otherwise they follow
  // the page on pages of their own.
  bool expandedBeside = false;
};

class PrintServer {
 public:
  virtual ~PrintServer() = default;
  // The item's name in the progress box, the table of contents and file names.
  virtual std::string itemName() const = 0;
  // Prepares the pages for area; false with *err when the item cannot be read.
  [[nodiscard]] virtual bool paginate(const PrintArea& area, std::string* err) = 0;
  virtual int pageCount() const = 0;
  virtual void printPage(PrintDrawable& out, int index, const PrintArea& area) = 0;
  // Header and footer fields of the item.
  virtual std::string diagramType() const { return {}; }
  virtual std::string fileName() const { return {}; }
  virtual std::string pageName(int /*index*/) const { return {}; }
  // The document type code of the item; 0 for Trellisor's own views.
  virtual int diagramTypeCode() const { return 0; }
  // The record of page index of the item: its file, name, type code and page name, the text
  // lines the page holds, and whether it carries expanded texts. Header and footer fields come
  // from it.
  virtual PrintInfo printInfo(int index) const;
  // Tree level of the item, for chapter numbering; 0 at a root.
  virtual int treeLevel() const { return 0; }
  // A chapter's title page, which a contents of chapters only still lists.
  virtual bool isChapter() const { return false; }
  // How deep the item's node stands below the printed part's top (0 there); formats that link
  // items to the items above them use it.
  int treeDepth() const { return depth_; }
  void setTreeDepth(int depth) { depth_ = depth; }

  // The ruler above a text view and its text; views that print these override them.
  [[nodiscard]] virtual bool PrintTopRuler(PrintDrawable& out, std::string* err);
  [[nodiscard]] virtual bool PrintText(PrintDrawable& out, std::string* err);

 private:
  int depth_ = 0;
};

}  // namespace krv
