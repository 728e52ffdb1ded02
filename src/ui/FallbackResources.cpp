#include "ui/XtShell.h"

namespace krv {
namespace {

// Fonts are those of xfonts-base so that every X server with the base fonts shows them.
const char* kResources[] = {
    "KRV*fontList: -misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1",
    "KRV*background: #d8d8d8",
    "KRV*foreground: black",
    "KRV*mainWindow.width: 720",
    "KRV*mainWindow.height: 520",
    "KRV*tree.background: white",
    "KRV*treeScroll*ClipWindow.background: white",
    "KRV*statusLine.marginHeight: 3",
    "KRV*quickButtons.spacing: 2",
    "KRV*quickButtons.marginHeight: 2",
    "KRV*XmText*background: white",
    "KRV*XmTextField*background: white",
    "KRV*XmList*background: white",
    nullptr,
};

}  // namespace

String* fallbackResources() { return const_cast<String*>(kResources); }

}  // namespace krv
