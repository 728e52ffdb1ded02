/*
 * Wraps a value in single quotes, writing each inner quote as '\''.
 */
#include "app/ShellQuote.h"

namespace krv {

std::string shellQuote(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  out += "'";
  return out;
}

}  // namespace krv
