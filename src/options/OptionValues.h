// The value rules every option record shares: booleans, bounded integers, quoted strings and
// enumerations written by name. Records use these and never read or write values themselves.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/OutputStreams.h"

namespace krv {

// Where value reports go when the caller hands in no stream (the tool's error stream once the
// program has plugged it in; nowhere before that).
KWOutputStream* optionErrorStream();
void setOptionErrorStream(KWOutputStream* stream);

// A stream that drops what it is given: preferences and built-in defaults are taken silently.
KWOutputStream* discardStream();

// Writes a report to errors, or to the option error stream when errors is null; a report
// without a final line break is finished as a line.
void reportOptionProblem(KWOutputStream* errors, std::string_view text);

// "true", "yes", "y", "on", "1" / "false", "no", "n", "off", "0" in any case; any other value
// is false and reported with message 2560.
bool ParseOptionBool(std::string_view key, std::string_view value, KWOutputStream* errors);

// A decimal integer in [minimum, maximum]. Not an integer: minimum and message 2561; outside the
// bounds: the nearer bound and message 2562.
int ParseOptionInt(std::string_view key, std::string_view value, int minimum, int maximum,
                   KWOutputStream* errors);

// The text as it stands unless it is empty or holds white space or a double quote; then in
// double quotes with '"' and '\' escaped by '\'.
std::string QuoteIfNeeded(std::string_view text);

// Undoes QuoteIfNeeded: a value enclosed in double quotes loses them and its escapes.
std::string unquoteOptionValue(std::string_view value);

inline std::string_view optionBoolText(bool value) { return value ? "True" : "False"; }
inline std::string_view analyzerBoolText(bool value) { return value ? "On" : "Off"; }

// An enumeration stored as an integer code and written by name. A code may carry several names
// (older spellings); the first one listed is the name it is written with.
struct EnumName {
  int code;
  std::string_view name;
};

class OptionEnum {
 public:
  constexpr OptionEnum(std::span<const EnumName> names, int defaultCode)
      : names_(names), default_(defaultCode) {}
  int defaultCode() const { return default_; }
  // The written name of code; the default's name for a code outside the table.
  std::string_view name(int code) const;
  // The code of an exactly matching name, or the default code.
  int code(std::string_view name) const;
  bool has(std::string_view name) const;
  std::span<const EnumName> names() const { return names_; }

 private:
  std::span<const EnumName> names_;
  int default_;
};

// Feeds "Key=Value" lines to read: each line is split at the first "=", key and value are
// trimmed and a quoted value is unquoted. Lines without "=" and empty lines are skipped.
template <class ReadFn>
void forEachOptionLine(std::string_view text, ReadFn read);

std::string_view trimOptionText(std::string_view text);

template <class ReadFn>
void forEachOptionLine(std::string_view text, ReadFn read) {
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = trimOptionText(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    read(trimOptionText(line.substr(0, eq)),
         unquoteOptionValue(trimOptionText(line.substr(eq + 1))));
  }
}

}  // namespace krv
