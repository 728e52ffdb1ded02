// Header and footer files: the items a file describes (boxes, frames, separators, included EPS
// files and text lines with fields) and how each draws into its area.
//
// One item a line; the first word chooses the form. Coordinates are whole millimetres from the
// area's top left corner, y growing downwards:
//   BOX x1 y1 x2 y2 [shade]        shaded box; shade 50 (dark) unless given, below 50 light
//   FRAME x1 y1 x2 y2 [style]      frame; style single, double, 3D/3d, filled or plain (default)
//   SEPARATOR x1 y x2 [style]      line; style as for frames, single by default
//   EPSF x y file                  an EPS file with its lower left corner at (x, y)
//   IFFIRST / IFNOTFIRST / ENDIF   the following items are for the first page / the others / all
//   x y text                       a text line; "<page>", "<totalpages>", "<date>" ... are fields
// Any other keyword ends up ignored; an empty line is skipped.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "print/PrintDrawable.h"

namespace krv {

// The values of the fields of one page.
struct HFFields {
  std::string chapterName, chapterNumber, date, file, diagramName, diagramType, directory, mscPage,
      pageName;
  PageLabel page;
  int totalPages = 0;
  FontSpec font;       // text items
  FontSpec titleFont;  // text items holding a "<#Title...>" field
};

class HFInfo {
 public:
  // The keywords with their codes; 26 stands for literal text.
  static int keywordCode(std::string_view word);
  static constexpr int kLiteral = 26;

  class HFItem {
   public:
    virtual ~HFItem() = default;
    // Draws into the area begun at its top left corner.
    virtual void draw(PrintDrawable& out, const HFFields& fields) const = 0;
    // The lowest point the item reaches, in millimetres below the area's top.
    virtual int depth() const = 0;
  };
  class HFBox;
  class HFEPSF;
  class HFFrame;
  class HFSeparator;
  class HFText;

  // Reads a file's text. searchDirs are tried in order for relative EPS file names. On a bad
  // line: false with "%1:Error in line %2: missing coordinates" filled in.
  [[nodiscard]] bool parse(std::string_view text, const std::string& fileName,
                           const std::vector<std::string>& searchDirs, std::string* err);

  const std::vector<std::shared_ptr<const HFItem>>& firstPageItems() const { return first_; }
  const std::vector<std::shared_ptr<const HFItem>>& otherPageItems() const { return other_; }
  // The height the first page's items need, in millimetres.
  int height() const;
  // Draws the items of the page.
  void draw(PrintDrawable& out, bool firstPage, const HFFields& fields) const;

  // The longest line taken; the rest of a longer line is dropped.
  static constexpr std::size_t kMaxLine = 4096;
  // Coordinates are clamped to this many millimetres either way.
  static constexpr long kMaxCoordinate = 10000;

 private:
  std::vector<std::shared_ptr<const HFItem>> first_, other_;
};

// A text line's content with its fields filled in; *title says whether the title font applies.
std::string expandHFText(std::string_view text, const HFFields& fields, bool* title);

}  // namespace krv
