// Small text helpers of the link layer's line formats: trimming and reading a quoted field.
#pragma once

#include <string>
#include <string_view>

namespace krv {

inline bool isSpaceChar(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
std::string_view trimLeft(std::string_view text);
std::string_view trim(std::string_view text);

// text starts with a double quote: reads up to the matching unescaped one, undoing "\"" and
// "\\" into *out; *used is the length taken, quotes included. False when the quote never closes.
bool readQuoted(std::string_view text, std::string* out, size_t* used);

// A text that is enclosed in double quotes loses them and its escapes; any other is trimmed.
std::string unquoteText(std::string_view text);

}  // namespace krv
