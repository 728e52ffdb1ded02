/*
 * Checks typed numbers before they reach the record. The text is trimmed of blanks, parsed with
 * from_chars, range-checked and, when refused, reported with a message whose arguments
 * substituteArgs fills in. The scale reader and applyViewOptionsInput build on this, writing only
 * when the check passes.
 */
#include "project/ViewOptionsInput.h"

#include <charconv>

#include "app/StringCatalog.h"
#include "project/TreeMetrics.h"

namespace krv {

std::string readWholeNumberInput(std::string_view text, std::string_view what, int min, int max,
                                 int* value) {
  const std::string_view blanks = " \t";
  size_t first = text.find_first_not_of(blanks);
  size_t last = text.find_last_not_of(blanks);
  std::string_view digits =
      first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
  int read = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), read);
  // Rejects empty or blank text, trailing characters ("12abc"), a leading "+", and numbers that
  // overflow int, which from_chars reports as out of range. "-3" parses and is then refused by the
  // range check.
  const bool number = !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
  // The message quotes the text as typed, blanks included.
  if (!number || read < min || read > max)
    return substituteArgs(
        "The %1 \"%2\" is not a whole number from %3 to %4.",
        {std::string(what), std::string(text), std::to_string(min), std::to_string(max)});
  *value = read;
  return {};
}

std::string readScaleInput(std::string_view text, int* scale) {
  return readWholeNumberInput(text, "scale", kMinScale, kMaxScale, scale);
}

std::string applyViewOptionsInput(std::string_view scaleText, ViewOptions* options) {
  int scale = options->Scale;
  std::string err = readScaleInput(scaleText, &scale);
  if (err.empty()) options->Scale = scale;
  return err;
}

}  // namespace krv
