/*
 * Builds the print items for a whole system. It starts from the items TrellisorPrintDriver makes
 * and, when an editor page source is present and the destination format is one that
 * includeEditorPages accepts, puts an EditorPrintServer in place of each diagram item whose type
 * has an editor tool. That lets the editor print the diagram instead of the diagram being drawn
 * from its symbols.
 */
#include "print/SystemPrintDriver.h"

namespace krv {

SystemPrintDriver::SystemPrintDriver(const PrintOptions& options, EditorPageSource* pages,
                                     const PrintDrawableFactory& factory)
    : TrellisorPrintDriver(options, factory), pages_(pages) {}

bool SystemPrintDriver::includesEditorPages(int destinationFormat) {
  // The printer formats of other installations print PostScript here too.
  return destinationFormat == kFormatPostScript || destinationFormat == kFormatEPS ||
         destinationFormat == kFormatEPSDir || (destinationFormat >= 9 && destinationFormat <= 11);
}

PrintItems SystemPrintDriver::itemsFor(const KRVSystem& system,
                                       const SystemPrintSelection& selection) const {
  PrintItems items = TrellisorPrintDriver::itemsFor(system, selection, options());
  if (!pages_ || !includesEditorPages(options().DestinationFormat)) return items;
  for (auto& item : items) {
    auto* diagram = dynamic_cast<DiagramPrintServer*>(item.get());
    if (!diagram || editorToolTypeFor(diagram->diagramTypeCode()) == 0) continue;
    // The replacement starts with its own tree depth, so the diagram's depth is saved first. The
    // unique_ptr adopts the diagram before the item releases it, which keeps exactly one owner
    // while it moves into the EditorPrintServer.
    int depth = item->treeDepth();
    std::unique_ptr<DiagramPrintServer> own(diagram);
    (void)item.release();
    item = std::make_unique<EditorPrintServer>(std::move(own), options(), *pages_);
    item->setTreeDepth(depth);
  }
  return items;
}

}  // namespace krv
