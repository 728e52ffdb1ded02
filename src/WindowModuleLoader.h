// Wires the lazy loading of trellisor-x11.so (the Motif windows and the cairo drawing of page
// images) into the application: it is loaded when a run is to have windows, or when an HTML
// export without windows first draws a page image.
#pragma once

namespace krv {

class Application;

void installWindowModuleLoader(Application& app);

}  // namespace krv
