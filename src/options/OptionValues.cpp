/*
 * Gives the shared helpers that parse and report option values: boolean and integer parsing with
 * warnings, quoting and unquoting, trimming, and lookups between enum names and codes. Reports go
 * through reportOptionProblem. It writes to the stream it is given or, when none is given, to a
 * process-wide stream set by setOptionErrorStream. discardStream gives a non-null target for
 * reports that should be dropped.
 */
#include "options/OptionValues.h"

#include <cctype>
#include <charconv>

#include "app/StringCatalog.h"

namespace krv {
namespace {

// As a function-local static, the shared slot starts null and exists before any caller uses it.
KWOutputStream*& errorStreamSlot() {
  static KWOutputStream* stream = nullptr;
  return stream;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// reportOptionProblem falls back only on a null pointer, so callers pass this to drop reports
// instead of sending them to the global stream.
KWOutputStream* discardStream() { return &nullOutputStream(); }

KWOutputStream* optionErrorStream() { return errorStreamSlot(); }
void setOptionErrorStream(KWOutputStream* stream) { errorStreamSlot() = stream; }

// Nothing is written when neither stream is set. A line end is added only when the text lacks its
// own trailing newline.
void reportOptionProblem(KWOutputStream* errors, std::string_view text) {
  KWOutputStream* out = errors ? errors : optionErrorStream();
  if (!out) return;
  out->print(text, kLogWarning);
  if (text.empty() || text.back() != '\n') out->endLine(kLogWarning);
}

// Matching ignores letter case but not white space, so " yes" is unrecognized, reported and read
// as false.
bool ParseOptionBool(std::string_view key, std::string_view value, KWOutputStream* errors) {
  std::string v = lowered(value);
  for (std::string_view t : {"true", "yes", "y", "on", "1"})
    if (v == t) return true;
  for (std::string_view f : {"false", "no", "n", "off", "0"})
    if (v == f) return false;
  reportOptionProblem(
      errors,
      formatMessage(2560, "%1 - Unrecognized boolean value %2 set to false\n", {key, value}));
  return false;
}

// from_chars accepts no leading blank or plus sign, so +5 counts as illegal and gives minimum with
// a report.
int ParseOptionInt(std::string_view key, std::string_view value, int minimum, int maximum,
                   KWOutputStream* errors) {
  int n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  bool whole = !value.empty() && end == value.data() + value.size();
  int taken = 0;
  // The value is all digits but too large for int. A leading minus clamps it to minimum, otherwise
  // it clamps to maximum, and both cases are reported.
  if (whole && ec == std::errc::result_out_of_range) {
    taken = value.front() == '-' ? minimum : maximum;
  } else if (!whole || ec != std::errc()) {
    reportOptionProblem(errors, formatMessage(2561, "%1 - Illegal integer value %2 set to %3\n",
                                              {key, value, std::to_string(minimum)}));
    return minimum;
  } else if (n >= minimum && n <= maximum) {
    return n;
  } else {
    // The value fits an int but lies outside the limits: 5 with limits 0 to 2 becomes 2.
    taken = n < minimum ? minimum : maximum;
  }
  reportOptionProblem(errors, formatMessage(2562, "%1 - Integer value %2 out of range; set to %3\n",
                                            {key, value, std::to_string(taken)}));
  return taken;
}

std::string QuoteIfNeeded(std::string_view text) { return quoteString(text); }

// Only text that both starts and ends with a double quote is unquoted. A backslash takes the next
// character literally, so "a\"b" gives a"b. A backslash just before the closing quote is kept.
std::string unquoteOptionValue(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  std::string out;
  out.reserve(value.size());
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    char c = value[i];
    if (c == '\\' && i + 2 < value.size()) c = value[++i];
    out.push_back(c);
  }
  return out;
}

// Returns a view into the caller's text, so it must not outlive that text.
std::string_view trimOptionText(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// An unknown code falls back to the default code's name, and to empty text if that name is missing
// too.
std::string_view OptionEnum::name(int code) const {
  for (const EnumName& n : names_)
    if (n.code == code) return n.name;
  for (const EnumName& n : names_)
    if (n.code == default_) return n.name;
  return {};
}

// Names must match exactly, letter case included. An unknown name yields the default code.
int OptionEnum::code(std::string_view name) const {
  for (const EnumName& n : names_)
    if (n.name == name) return n.code;
  return default_;
}

bool OptionEnum::has(std::string_view name) const {
  for (const EnumName& n : names_)
    if (n.name == name) return true;
  return false;
}

}  // namespace krv
