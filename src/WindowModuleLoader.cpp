/*
 * Gives the application two loaders, one for windows and one for web page images; each looks up
 * its entry point in one shared module, passing err along, and returns false when the lookup
 * yields nothing, else calls the entry and returns true.
 */
#include "WindowModuleLoader.h"

#include "app/Application.h"
#include "app/LoadableModule.h"
#include "print/WebImageDrawable.h"
#include "ui/module/WindowModuleEntry.h"

namespace krv {

namespace {

// A function-local static, so the module is built on first use and both loaders share it.
LoadableModule& windowModule() {
  static LoadableModule module(KRV_WINDOW_MODULE_FILE);
  return module;
}

}  // namespace

void installWindowModuleLoader(Application& app) {
  app.setGraphicsLoader([&app](GraphicsApplication&, std::string* err) {
    auto install = reinterpret_cast<TrellisorInstallWindows>(
        windowModule().entry(KRV_INSTALL_WINDOWS_ENTRY, err));
    if (!install) return false;
    install(&app);
    return true;
  });
  setWebImageLoader([](std::string* err) {
    auto install = reinterpret_cast<TrellisorInstallPageImages>(
        windowModule().entry(KRV_INSTALL_PAGE_IMAGES_ENTRY, err));
    if (!install) return false;
    install();
    return true;
  });
}

}  // namespace krv
