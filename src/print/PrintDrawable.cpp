/*
 * Supplies the defaults shared by all output formats: page labels in decimal or lower-case roman
 * numerals, and separators, shaded boxes and ruled lines built from the abstract line and
 * rectangle calls. It also gives a rough text width derived from the current font's size.
 */
#include "print/PrintDrawable.h"

#include <array>
#include <utility>

namespace krv {

std::string romanNumeral(int number) {
  // Zero and negative numbers have no roman form and fall back to decimal.
  if (number < 1) return std::to_string(number);
  static constexpr std::array<std::pair<int, const char*>, 13> kDigits{{{1000, "m"},
                                                                        {900, "cm"},
                                                                        {500, "d"},
                                                                        {400, "cd"},
                                                                        {100, "c"},
                                                                        {90, "xc"},
                                                                        {50, "l"},
                                                                        {40, "xl"},
                                                                        {10, "x"},
                                                                        {9, "ix"},
                                                                        {5, "v"},
                                                                        {4, "iv"},
                                                                        {1, "i"}}};
  std::string out;
  // Greedy from the largest value. For example, 1994 takes m (leaving 994), cm (94), xc (4) and
  // iv, giving "mcmxciv".
  for (const auto& [value, letters] : kDigits) {
    while (number >= value) {
      out += letters;
      number -= value;
    }
  }
  return out;
}

std::string PageLabel::text() const {
  return roman ? romanNumeral(number) : std::to_string(number);
}

void PrintDrawable::separator(int y, int width) { line(0, y, width, y); }

void PrintDrawable::shadedBox(const PrintRect& r, Shade shade) {
  // Dark is 50% grey and light is 75%, drawn as a filled rectangle.
  double grey = shade == Shade::kDark ? 0.5 : 0.75;
  rectangle(r, FillMode::kFill, Rgb{grey, grey, grey});
}

void PrintDrawable::ruledLines(int x1, int x2, int top, int bottom, int pitch) {
  if (pitch <= 0) return;
  // Walks down from top and includes bottom only when it falls on a step. For example, top 100,
  // bottom 70 and pitch 20 draw y 100 and 80. A non-positive pitch would never reach bottom, hence
  // the early return.
  for (int y = top; y >= bottom; y -= pitch) line(x1, y, x2, y);
}

int PrintDrawable::textWidth(std::string_view text) const {
  // Courier advances 0.6 of the size; the proportional faces average about half of it.
  int per = font_.family == "Courier" ? font_.size * 6 / 10 : font_.size / 2;
  return static_cast<int>(text.size()) * per;
}

}  // namespace krv
