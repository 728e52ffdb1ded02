#include "project/ViewOptionsInput.h"

#include <charconv>

#include "app/StringCatalog.h"
#include "project/TreeMetrics.h"

namespace krv {

std::string readScaleInput(std::string_view text, int* scale) {
  const std::string_view blanks = " \t";
  size_t first = text.find_first_not_of(blanks);
  size_t last = text.find_last_not_of(blanks);
  std::string_view digits =
      first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
  int value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  const bool number = !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
  if (!number || value < kMinScale || value > kMaxScale)
    return substituteArgs(
        "The scale \"%1\" is not a whole number from %2 to %3.",
        {std::string(text), std::to_string(kMinScale), std::to_string(kMaxScale)});
  *scale = value;
  return {};
}

std::string applyViewOptionsInput(std::string_view scaleText, ViewOptions* options) {
  int scale = options->Scale;
  std::string err = readScaleInput(scaleText, &scale);
  if (err.empty()) options->Scale = scale;
  return err;
}

}  // namespace krv
