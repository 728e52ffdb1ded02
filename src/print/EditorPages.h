// Diagram pages printed by the editor that holds the diagram. Trellisor sends the print job in
// its text form with SEPRINT: SubFile names the diagram, TempFile a directory Trellisor made for
// the run, and the frame paper (FramePaperFormat User, FrameUserPaperWidth and
// FrameUserPaperHeight in millimetres, no frame margins) the room a page has between header and
// footer. The editor that holds SubFile writes each page as an EPS picture of that size,
// "page-1.eps", "page-2.eps" ... in TempFile, and replies with the number of pages and their
// names; any other editor refuses. The pictures are included into the run's pages as they stand.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "print/DiagramPrintServer.h"

namespace krv {

// SEPRINT: the print job's text form to an editor; the reply is the page count and the names.
inline constexpr long kEditorPrintRequest = 3110;

class EditorPageSource {
 public:
  virtual ~EditorPageSource() = default;
  // Offers the job to the running editors of toolType; true with the names of the pages one of
  // them wrote, in order; false when none printed the document.
  [[nodiscard]] virtual bool printPages(int toolType, const std::string& jobText,
                                        std::vector<std::string>* pageNames) = 0;
};

// Asks through the broker: the editors of a type are found with SEGETTOOLPID and offered the
// job in turn with SEPRINT, a synchronous call each.
class BrokerEditorPages final : public EditorPageSource {
 public:
  bool printPages(int toolType, const std::string& jobText,
                  std::vector<std::string>* pageNames) override;
  // More pages than this from one editor is a broken reply.
  static constexpr long long kMaxPages = 10000;
};

// The editor's tool type for a document type code: SDL editor, MSC editor or the editor of
// object models, state charts and deployment diagrams.
int editorToolTypeFor(int documentType);

// The file of a page the editor wrote, ordinal from 1.
std::string editorPageFile(const std::string& directory, int ordinal);

// A diagram printed by its editor when one serves it, else drawn from its symbols.
class EditorPrintServer final : public PrintServer {
 public:
  EditorPrintServer(std::unique_ptr<DiagramPrintServer> own, PrintOptions job,
                    EditorPageSource& source);
  ~EditorPrintServer() override;
  EditorPrintServer(const EditorPrintServer&) = delete;
  EditorPrintServer& operator=(const EditorPrintServer&) = delete;

  std::string itemName() const override { return own_->itemName(); }
  bool paginate(const PrintArea& area, std::string* err) override;
  int pageCount() const override;
  void printPage(PrintDrawable& out, int index, const PrintArea& area) override;
  std::string diagramType() const override { return own_->diagramType(); }
  std::string fileName() const override { return own_->fileName(); }
  std::string pageName(int index) const override;
  int diagramTypeCode() const override { return own_->diagramTypeCode(); }
  PrintInfo printInfo(int index) const override;

  // True once an editor has printed the pages.
  bool servedByEditor() const { return served_; }

 private:
  bool askEditor(const PrintArea& area);
  void removeDirectory();

  std::unique_ptr<DiagramPrintServer> own_;
  PrintOptions job_;
  EditorPageSource& source_;
  std::string directory_;
  std::vector<std::string> pageNames_;
  bool served_ = false;
};

}  // namespace krv
