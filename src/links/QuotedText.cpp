/*
 * Trims white space and reads double-quoted fields with backslash escapes.
 */
#include "links/QuotedText.h"

namespace krv {

std::string_view trimLeft(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isSpaceChar(text[i])) ++i;
  return text.substr(i);
}

std::string_view trim(std::string_view text) {
  text = trimLeft(text);
  size_t n = text.size();
  while (n > 0 && isSpaceChar(text[n - 1])) --n;
  return text.substr(0, n);
}

bool readQuoted(std::string_view text, std::string* out, size_t* used) {
  out->clear();
  // text[0] is taken to be the opening quote and is not checked. A backslash takes the next
  // character as it stands, so the input "a\"b" x gives a"b with *used 6.
  for (size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      *used = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < text.size()) c = text[++i];
    out->push_back(c);
  }
  return false;
}

std::string unquoteText(std::string_view text) {
  text = trim(text);
  std::string out;
  size_t used = 0;
  if (!text.empty() && text[0] == '"' && readQuoted(text, &out, &used) && used == text.size())
    return out;
  return std::string(text);
}

}  // namespace krv
