// The entry points trellisor looks up in trellisor-x11.so after loading it.
#pragma once

namespace krv {
class Application;
}

#define KRV_WINDOW_MODULE_FILE "trellisor-x11.so"
#define KRV_INSTALL_WINDOWS_ENTRY "trellisor_install_windows"
#define KRV_INSTALL_PAGE_IMAGES_ENTRY "trellisor_install_page_images"

extern "C" {
// Sets the window system backend and plugs the main window, the compare window and the print
// dialog into app; also installs the drawing of page images.
void trellisor_install_windows(krv::Application* app);
// Installs the drawing of page images only (an export without windows).
void trellisor_install_page_images();
using TrellisorInstallWindows = void (*)(krv::Application*);
using TrellisorInstallPageImages = void (*)();
}
