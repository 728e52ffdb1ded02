// The print of a system asked for as a whole (trellisor -print, a new start's -print, File >
// Print): Trellisor's own views as TrellisorPrintDriver prints them, and each diagram printed by
// the editor that holds it when one serves the job, else drawn from its symbols.
#pragma once

#include "print/EditorPages.h"
#include "print/TrellisorPrintDriver.h"

namespace krv {

class SystemPrintDriver : public TrellisorPrintDriver {
 public:
  // pages may be null: every diagram is then drawn from its symbols.
  SystemPrintDriver(const PrintOptions& options, EditorPageSource* pages,
                    const PrintDrawableFactory& factory = PrintDrawableFactory::instance());

  // The items of a selection in tree order, diagrams offered to their editors first. Editors
  // print PostScript pictures, so only the PostScript formats ask them.
  PrintItems itemsFor(const KRVSystem& system, const SystemPrintSelection& selection) const;

  // True for the formats whose pages can hold an editor's EPS pictures.
  static bool includesEditorPages(int destinationFormat);

 private:
  EditorPageSource* pages_;
};

}  // namespace krv
