// This binary draws page images with the cairo drawing linked into it, as trellisor does once
// it has loaded its window module.
#include "print/cairo/CairoImageDrawable.h"

namespace {
const bool kInstalled = (krv::installCairoImages(), true);
}  // namespace
