// Printing Trellisor's own views: the system tree in "Courier" with the three indentations,
// text documents page by page, chapter pages, and diagrams drawn from their symbols when no
// editor draws them.
#pragma once

#include <string>

#include "model/KRVSystem.h"
#include "print/PrintDriver.h"

namespace krv {

// The system tree as text rows, one per node in tree order.
class TreePrintServer final : public PrintServer {
 public:
  // indentations are the first three levels' indentations in millimetres.
  TreePrintServer(const KRVSystem& system, std::string title, const int (&indentations)[3]);
  std::string itemName() const override { return title_; }
  bool paginate(const PrintArea& area, std::string* err) override;
  int pageCount() const override { return pages_; }
  void printPage(PrintDrawable& out, int index, const PrintArea& area) override;

  struct Row {
    int depth = 0;
    std::string text;
  };
  const std::vector<Row>& rows() const { return rows_; }
  // The indentation of a depth, in tenths of a millimetre.
  int indentation(int depth) const;

 private:
  std::string title_;
  int indent_[3];
  std::vector<Row> rows_;
  int perPage_ = 1;
  int pages_ = 1;
};

// A text document's lines, paginated.
class TextPrintServer final : public PrintServer {
 public:
  TextPrintServer(std::string name, std::string path)
      : name_(std::move(name)), path_(std::move(path)) {}
  std::string itemName() const override { return name_; }
  // A file that cannot be read prints one page saying why.
  bool paginate(const PrintArea& area, std::string* err) override;
  int pageCount() const override { return pages_; }
  void printPage(PrintDrawable& out, int index, const PrintArea& area) override;
  std::string diagramType() const override { return "Text"; }
  std::string fileName() const override { return path_; }
  // The record of a page counts the text lines printed on it.
  PrintInfo printInfo(int index) const override;

  // The longest text printed; a larger file is cut there, with a note.
  static constexpr std::uint64_t kMaxBytes = 64u << 20;

 private:
  std::string name_, path_;
  std::vector<std::string> lines_;
  int perPage_ = 1;
  int pages_ = 1;
};

// A chapter's title page.
class ChapterPrintServer final : public PrintServer {
 public:
  ChapterPrintServer(std::string number, std::string name, int level)
      : number_(std::move(number)), name_(std::move(name)), level_(level) {}
  std::string itemName() const override { return number_ + " " + name_; }
  bool paginate(const PrintArea&, std::string*) override { return true; }
  int pageCount() const override { return 1; }
  void printPage(PrintDrawable& out, int index, const PrintArea& area) override;
  int treeLevel() const override { return level_; }
  bool isChapter() const override { return true; }

 private:
  std::string number_, name_;
  int level_;
};

// What a print of a system takes in.
struct SystemPrintSelection {
  const KRVNode* selected = nullptr;  // null: the whole system
  bool recursive = false;             // the documents below the selected node too
  bool tree = true;                   // the system tree as the first item
};

class TrellisorPrintDriver : public PrintDriver {
 public:
  using PrintDriver::PrintDriver;
  // The items of a selection in tree order: the tree, then chapters and documents.
  static PrintItems itemsFor(const KRVSystem& system, const SystemPrintSelection& selection,
                             const PrintOptions& options);
  // The printable item of one node; null for nodes that print nothing by themselves.
  static std::unique_ptr<PrintServer> itemFor(const KRVNode& node, const PrintOptions& options,
                                              const std::string& chapterNumber);
};

// The node a "-select" text names: a node name, or a path of names joined by "/"; null when
// none matches.
const KRVNode* findSelectedNode(const KRVSystem& system, std::string_view text);

}  // namespace krv
