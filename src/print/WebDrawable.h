// The HTML export: every printed page becomes a page file showing the page as a PNG image
// (or, for a text document, its text), with links to the table of contents, the item above,
// the previous and next pages, the item's other pages and the items below; "index.html" is
// the table of contents.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "print/ExportSupport.h"
#include "print/WebImageDrawable.h"

namespace krv {

class WebDrawable final : public PrintDrawable {
 public:
  // Failures of single files go to report (the error stream when none is given); the export
  // goes on with the next file.
  using Reporter = std::function<void(const std::string&)>;
  explicit WebDrawable(std::string directory, Reporter report = {});
  ~WebDrawable() override;

  static constexpr const char* kContentsFile = "index.html";

  bool beginDocument(const DocumentInfo& info, std::string* err) override;
  bool endDocument(std::string* err) override;
  void describeItem(const PrintItemInfo& info) override;
  bool beginItem(std::string_view name, std::string* err) override;
  bool endItem(std::string* err) override;
  void beginPage(const PageLabel& label) override;
  void pageFrame(bool frame) override;
  void endPage() override;
  void beginArea(int x, int y) override;
  void endArea() override;
  void line(int x1, int y1, int x2, int y2) override;
  void arc(int cx, int cy, int rx, int ry, int startAngle, int endAngle, FillMode mode,
           Rgb brush) override;
  void rectangle(const PrintRect& r, FillMode mode, Rgb brush) override;
  void polygon(std::span<const PrintPoint> points, FillMode mode, Rgb brush) override;
  void text(int x, int y, std::string_view text, const PrintRect& box) override;
  void setPen(const Pen& pen) override;
  void setFont(const FontSpec& font) override;
  void shadedBox(const PrintRect& r, Shade shade) override;
  void clipTo(const PrintRect& r) override;
  void pageReference(std::string_view text, ReferenceDirection direction, int x, int y) override;
  bool includeEPS(const std::string& path, int x, int y, std::string* err) override;
  bool textLines(std::span<const std::string> lines) override;
  void expandedText(std::string_view text) override;
  bool showsExpandedTexts() const override { return true; }
  const std::string& output() const override { return none_; }
  bool writesOwnFiles() const override { return true; }

  // The files written, page files and images, in order; the contents file last.
  const std::vector<std::string>& filesWritten() const { return written_; }
  // The time spent encoding PNG files, in seconds.
  double encodingSeconds() const { return encoding_; }

 private:
  struct Item {
    std::string name;
    int level = 0;
    std::vector<std::string> pageNames;
    std::vector<std::size_t> pages;  // indices into pages_
  };
  struct Page {
    std::string stem;
    std::size_t item = 0;
    int number = 0;  // within the item, from 1
    std::string pageName;
    std::vector<std::string> text;
    bool isText = false;
    std::vector<std::string> expanded;
  };
  bool drawing() const { return inPage_ && !pageIsText_ && image_; }
  void report(const std::string& message);
  std::string pageLabel(const Page& p) const;

  std::string directory_;
  Reporter report_;
  // Made when the document begins: the drawing of images is loaded only for an export.
  std::unique_ptr<WebImageDrawable> image_;
  std::vector<std::string> used_;
  std::vector<Item> items_;
  std::vector<Page> pages_;
  bool described_ = false, inItem_ = false, inPage_ = false, pageIsText_ = false;
  std::vector<std::string> written_;
  double encoding_ = 0;
  std::string none_;
};

}  // namespace krv
