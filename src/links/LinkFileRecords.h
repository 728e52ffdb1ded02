// Splits a link file into records: one trimmed line, or, while a double quote is open at the end
// of a line, that line joined with the following ones by line breaks until the quote closes.
#pragma once

#include <string>
#include <string_view>

namespace krv {

class LinkFileRecords {
 public:
  explicit LinkFileRecords(std::string_view text) : rest_(text) {}
  // The next non-empty record and the number of its first line; false at the end of the text.
  bool next(std::string* record, int* line);
  // The next line as it stands (without its line break); false at the end of the text.
  bool nextLine(std::string_view* line);
  // A quoted text was still open at the end of the text: what followed it is lost in it.
  bool unterminated() const { return unterminated_; }

 private:
  std::string_view rest_;
  bool unterminated_ = false;
  int lineNo_ = 0;
};

}  // namespace krv
