// Encapsulated PostScript: EPSDrawable writes one picture of one page; EPSDirDrawable writes
// one such file per printed item into a directory.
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
  // directory receives "<item>.eps" for every item.
  explicit EPSDirDrawable(std::string directory) : directory_(std::move(directory)) {}
  bool beginDocument(const DocumentInfo& info, std::string* err) override;
  bool endDocument(std::string* err) override;
  bool beginItem(std::string_view name, std::string* err) override;
  bool endItem(std::string* err) override;
  bool writesOwnFiles() const override { return true; }

  // The file an item goes to: its name with ".eps", "/" and NUL made harmless.
  static std::string fileNameFor(std::string_view item);

 private:
  std::string directory_;
  DocumentInfo info_;
  std::string itemFile_;
  bool itemOpen_ = false;
};

}  // namespace krv
