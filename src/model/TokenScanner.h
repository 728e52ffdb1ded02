// Splits one line of the system file (and of the other line-oriented files) into fields in
// place: a token is either bare (up to the next white space) or quoted (up to the matching
// unescaped double quote, with "\"" and "\\" undone).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krv {

inline bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
std::string_view trimView(std::string_view text);

// Undoes the escapes of a quoted field; text is the part between the quotes.
void unescapeInto(std::string_view text, std::string* out);

// A value that is enclosed in double quotes is unquoted; any other is returned as it is.
// The result points into text or, when escapes had to be undone, into *scratch.
std::string_view unquoteValue(std::string_view text, std::string* scratch);

class TokenScanner {
 public:
  explicit TokenScanner(std::string_view line) : rest_(line) {}

  bool atEnd();
  // The next token as written (quotes included); false at the end of the line.
  bool nextRaw(std::string_view* token);
  // The next token unquoted into *out; an absent token gives "" and false.
  bool nextString(std::string* out);
  // The next token unquoted, as a view into the line or, when escapes had to be undone, into
  // *scratch (valid until the next call with the same scratch).
  bool nextView(std::string_view* out, std::string* scratch);
  // The next token as an integer; an absent or malformed token gives 0 and false.
  bool nextInt(long long* out);
  bool nextInt(int* out);
  bool nextUnsigned(std::uint64_t* out);
  // What is left of the line, trimmed.
  std::string_view rest();

 private:
  void skipBlanks();
  std::string_view rest_;
};

}  // namespace krv
