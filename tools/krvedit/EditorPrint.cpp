/*
 * Prints the one loaded editor document for a print job given in its text form. The job's option
 * lines fill a PrintOptions, and the job must name the document's own file and an existing
 * directory for the pages. The page area comes from the job's frame paper and text settings, and
 * DiagramPrintServer splits the document into pages. Each page becomes its own one-page EPS
 * document, written atomically to the page file for its 1-based number, and the page names are
 * returned in print order.
 */
#include "EditorPrint.h"

#include <algorithm>
#include <filesystem>

#include "app/AtomicFile.h"
#include "model/DocumentTypes.h"
#include "options/OptionValues.h"
#include "options/PrintOptions.h"
#include "print/DiagramPrintServer.h"
#include "print/EPSDrawable.h"
#include "print/EditorPages.h"

namespace krv {

namespace {

bool sameDocument(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  // Both paths go through weakly_canonical, so two spellings of one file match, and an error on
  // either side counts as a different document.
  auto ca = std::filesystem::weakly_canonical(a, ec1);
  auto cb = std::filesystem::weakly_canonical(b, ec2);
  return !ec1 && !ec2 && ca == cb;
}

// The room a page has, from the job's frame paper; the print defaults where it names none.
PrintArea areaFor(const PrintOptions& job) {
  PrintArea area;
  // Sizes outside 10..10000 are pulled to the nearer bound before scaling: 210 gives 2100, and 5
  // gives 100.
  area.width = std::clamp(job.FrameUserPaperWidth, 10, 10000) * 10;
  area.height = std::clamp(job.FrameUserPaperHeight, 10, 10000) * 10;
  area.scalePercent = job.ScaleMode == PrintOptions::kPercent ? job.ScalePercent : 0;
  area.fontFamily = job.FontFamily.empty() ? "Times" : job.FontFamily;
  // This is integer arithmetic: a text height of 12 gives 12*254/72 = 42, and 0 is first raised to
  // 1.
  area.textHeight = std::clamp(job.TextHeight, 1, 72) * 254 / 72;
  area.blackAndWhite = job.BlackAndWhite;
  area.printCollapsed = job.PrintCollapsed;
  return area;
}

}  // namespace

bool printForJob(const EditorDocument& doc, const std::string& jobText,
                 std::vector<std::string>* pageNames, std::string* err) {
  PrintOptions job;
  forEachOptionLine(jobText, [&](std::string_view key, const std::string& value) {
    (void)job.ReadOption(key, value, nullptr);
  });
  if (!sameDocument(job.SubFile, doc.file)) return *err = "Document not loaded", false;
  std::error_code ec;
  if (job.TempFile.empty() || !std::filesystem::is_directory(job.TempFile, ec))
    return *err = "No directory for the pages: " + job.TempFile, false;
  PrintArea area = areaFor(job);
  DiagramPrintServer server(doc.name, doc.file, doc.type,
                            std::string(typeDisplayName(doc.type % 100)));
  if (!server.paginate(area, err)) return false;
  pageNames->clear();
  for (int i = 0; i < server.pageCount(); ++i) {
    EPSDrawable out;
    DocumentInfo info;
    info.title = doc.name + " " + server.pageName(i);
    info.paper = PaperSetup{area.width, area.height, kPaperUser, 0, 0, 0, 0, false};
    if (!out.beginDocument(info, err)) return false;
    out.beginPage(PageLabel{i + 1, false});
    out.pageFrame(false);
    server.printPage(out, i, area);
    out.endPage();
    if (!out.endDocument(err)) return false;
    std::string reason;
    if (!writeFileAtomically(editorPageFile(job.TempFile, i + 1), out.output(), &reason))
      return *err = reason, false;
    pageNames->push_back(server.pageName(i));
  }
  return true;
}

}  // namespace krv
