/*
 * Checks the print dialog's text fields and copies them into a print job. Each number is trimmed
 * of spaces and tabs and must parse as a whole decimal int. Page numbers are checked only when
 * their switch is on, margins must not be negative, and the scale must lie in 1..799. All work is
 * done on a copy, so *options changes only when every field passes.
 */
#include "print/PrintDialogInput.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "app/StringCatalog.h"
#include "print/PrintTexts.h"

namespace krv {

namespace pt = printtexts;

namespace {

std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool readNumber(const std::string& text, int* out) {
  std::string t = trimmed(text);
  // Texts longer than 12 characters are refused before parsing. The parse must reach the
  // terminator, so "12a" fails.
  if (t.empty() || t.size() > 12) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(t.c_str(), &end, 10);
  // The range checks matter where long is wider than int; strtol's ERANGE covers only overflow of
  // long.
  if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

PrintDialogInput dialogInputFor(const PrintOptions& o) {
  return PrintDialogInput{std::to_string(o.FirstPageNo), std::to_string(o.PrintFrom),
                          std::to_string(o.PrintTo),     std::to_string(o.ScalePercent),
                          std::to_string(o.MarginUpper), std::to_string(o.MarginLower),
                          std::to_string(o.MarginLeft),  std::to_string(o.MarginRight)};
}

InputVerdict applyPrintDialogInput(const PrintDialogInput& in, PrintOptions* options,
                                   std::string* message) {
  PrintOptions o = *options;
  struct Field {
    const std::string& text;
    int* value;
    std::string_view label;
    bool counts;
  } fields[] = {
      {in.firstPageNo, &o.FirstPageNo, "First page number", o.FirstPage},
      {in.printFrom, &o.PrintFrom, "From number", o.PrintFromTo},
      {in.printTo, &o.PrintTo, "To number", o.PrintFromTo},
      {in.marginUpper, &o.MarginUpper, "Upper margin", true},
      {in.marginLower, &o.MarginLower, "Lower margin", true},
      {in.marginLeft, &o.MarginLeft, "Left margin", true},
      {in.marginRight, &o.MarginRight, "Right margin", true},
  };
  for (const Field& f : fields) {
    if (!f.counts) continue;
    // A negative margin is refused after its value was written into the copy; the copy is dropped
    // on refusal.
    if (!readNumber(f.text, f.value) || (*f.value < 0 && f.label.ends_with("margin"))) {
      *message = formatMessage(pt::kNotANumber.number, pt::kNotANumber.text, {f.label});
      return InputVerdict::kRefused;
    }
  }
  // The blank scale is checked only after every other field has passed, so the question comes only
  // when the rest is valid. *options stays unchanged.
  if (trimmed(in.scale).empty()) {
    *message = formatMessage(pt::kNoScale.number, pt::kNoScale.text);
    return InputVerdict::kAskDefaultScale;
  }
  // Both ends are excluded: "0" and "800" parse but are refused.
  if (!readNumber(in.scale, &o.ScalePercent) || o.ScalePercent <= 0 || o.ScalePercent >= 800) {
    *message = formatMessage(pt::kBadScale.number, pt::kBadScale.text);
    return InputVerdict::kRefused;
  }
  *options = o;
  return InputVerdict::kTaken;
}

}  // namespace krv
