#include "links/LinkFileRecords.h"

#include "links/QuotedText.h"

namespace krv {

namespace {

// Follows quotes and escapes through text; inQuote and escaped carry over between lines.
void trackQuotes(std::string_view text, bool* inQuote, bool* escaped) {
  for (char c : text) {
    if (*escaped) {
      *escaped = false;
    } else if (*inQuote && c == '\\') {
      *escaped = true;
    } else if (c == '"') {
      *inQuote = !*inQuote;
    }
  }
}

}  // namespace

bool LinkFileRecords::nextLine(std::string_view* line) {
  if (rest_.empty()) return false;
  size_t nl = rest_.find('\n');
  *line = rest_.substr(0, nl);
  rest_ = nl == std::string_view::npos ? std::string_view() : rest_.substr(nl + 1);
  // Every carriage return before a line break goes, so that a text read from a file with
  // DOS line ends never carries one into the file it is written to.
  while (!line->empty() && line->back() == '\r') line->remove_suffix(1);
  ++lineNo_;
  return true;
}

bool LinkFileRecords::next(std::string* record, int* line) {
  std::string_view l;
  while (nextLine(&l)) {
    l = trimLeft(l);
    if (l.empty()) continue;
    *line = lineNo_;
    bool inQuote = false, escaped = false;
    trackQuotes(l, &inQuote, &escaped);
    // A line that leaves a quote open keeps its trailing blanks: they belong to the text.
    record->assign(inQuote ? l : trim(l));
    // The lines inside a quoted text are kept as written: their blanks belong to the text.
    while (inQuote && nextLine(&l)) {
      // An escape at the end of a line escapes nothing: the line break is not a character.
      escaped = false;
      record->push_back('\n');
      record->append(l);
      trackQuotes(l, &inQuote, &escaped);
    }
    if (inQuote) unterminated_ = true;
    // Blanks after the closing quote of a joined record.
    while (!record->empty() && isSpaceChar(record->back())) record->pop_back();
    return true;
  }
  return false;
}

}  // namespace krv
