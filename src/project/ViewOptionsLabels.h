// What the View Options dialog calls each switch of the view options: words a user reads, with
// a mnemonic ("&"), instead of the key the system file stores.
#pragma once

#include <string_view>

namespace krv {

// The label of the boolean view option key ("ShowDashed"); the key itself for a key it does not
// know, so that a new switch still shows.
std::string_view viewOptionLabel(std::string_view key);

}  // namespace krv
