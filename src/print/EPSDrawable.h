// Encapsulated PostScript: EPSDrawable writes one picture of one page; EPSDirDrawable writes
// one such file per printed page into a directory, named after its item.
#pragma once

#include <string>

#include "print/PostScriptDrawable.h"

namespace krv {

class EPSDrawable : public PostScriptDrawable {
 public:
  // The picture is the paper less its margins; the margins themselves are left out.
  bool beginDocument(const DocumentInfo& info, std::string* err) override;
  bool endDocument(std::string* err) override;
  // The first page is the picture; later pages are not drawn.
  void beginPage(const PageLabel& label) override;
  void endPage() override;

 private:
  bool pageBegun_ = false;
};

class EPSDirDrawable final : public EPSDrawable {
 public:
  // directory receives "<item>.eps" for an item of one page, and "<item>-1.eps",
  // "<item>-2.eps" ... for the pages of a longer one (the sheets of a poster among them), so
  // no page of an item is lost.
  explicit EPSDirDrawable(std::string directory) : directory_(std::move(directory)) {}
  bool beginDocument(const DocumentInfo& info, std::string* err) override;
  bool endDocument(std::string* err) override;
  void describeItem(const PrintItemInfo& info) override;
  bool beginItem(std::string_view name, std::string* err) override;
  bool endItem(std::string* err) override;
  void beginPage(const PageLabel& label) override;
  bool writesOwnFiles() const override { return true; }

  // The file an item goes to: its name with ".eps", "/" and NUL made harmless.
  static std::string fileNameFor(std::string_view item);
  // The file of page ordinal (from 1) of an item of pages pages.
  static std::string fileNameFor(std::string_view item, int ordinal, int pages);

 private:
  // Starts the file of the item's next page.
  bool openFile(std::string* err);
  // Ends the open file and writes it.
  bool closeFile(std::string* err);

  std::string directory_;
  DocumentInfo info_;
  std::string itemName_;
  std::string itemFile_;
  bool itemOpen_ = false;
  bool fileOpen_ = false;
  bool pageDrawn_ = false;  // the open file holds a page already
  int describedPages_ = 0;  // pages of the item announced by describeItem
  int ordinal_ = 0;         // files of the item started so far
  std::string pendingError_;
};

}  // namespace krv
