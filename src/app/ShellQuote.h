// Quoting for /bin/sh: what the tools substitute into a command line must stay one word.
#pragma once

#include <string>
#include <string_view>

namespace krv {

// Quotes a value for /bin/sh so that it is one word, whatever it holds.
std::string shellQuote(std::string_view value);

}  // namespace krv
