// The registry rows of the Print family.
#include "app/Preferences.h"

namespace krv {

std::span<const PreferenceRow> printPreferenceRows() { return {}; }

}  // namespace krv
