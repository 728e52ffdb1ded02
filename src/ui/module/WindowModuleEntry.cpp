// The entry points of trellisor-x11.so, the module that holds the Motif windows and the cairo
// drawing of page images. trellisor loads it only for a run with windows or an HTML export with
// pictures; everything else the windows use (the current system, the command registry, the
// broker client) is the executable's own, so both sides share one of each.
#include "ui/module/WindowModuleEntry.h"
#include "app/Application.h"
#include "print/PrintCommands.h"
#include "print/cairo/CairoImageDrawable.h"
#include "project/CommandRegistry.h"
#include "project/CurrentSystem.h"
#include "project/compare/CompareBatch.h"
#include "ui/CompareWindow.h"
#include "ui/MainWindowOpener.h"
#include "ui/PrintDialog.h"
#include "ui/XtBackend.h"

extern "C" {

void trellisor_install_windows(krv::Application* app) {
  app->setGraphicsBackend(krv::makeXtBackend());
  krv::installMainWindow(*app);
  krv::installCompareBatch(*app, krv::compareWindowOpener());
  // The print command asks its choices in the dialog from now on.
  krv::installPrintCommands(krv::CommandRegistry::instance(), krv::CurrentSystem::instance(),
                            &krv::motifPrintHost());
  krv::installCairoImages();
}

void trellisor_install_page_images() { krv::installCairoImages(); }

}  // extern "C"
