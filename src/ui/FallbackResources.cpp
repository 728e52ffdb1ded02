#include "ui/XtShell.h"

namespace krv {
namespace {

// The lines of the app-defaults file (data/app-defaults/KRV), made into strings at build time,
// so that the program looks the same with or without the installed file.
const char* kResources[] = {
#include "FallbackResourcesTable.inc"
    nullptr,
};

}  // namespace

String* fallbackResources() { return const_cast<String*>(kResources); }

}  // namespace krv
