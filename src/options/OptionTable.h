// One table per option record drives its defaults, its system-file lines, its reading, its
// preferences, its Analyzer commands and its compare, so that these cannot drift apart.
#pragma once

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>
#include <climits>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app/Preferences.h"
#include "options/OptionValues.h"

namespace krv {

enum class OptionKind {
  kBool,
  kInvertedBool,  // stored negated: the written value is the field's opposite
  kInt,
  kText,        // written as it stands
  kQuotedText,  // file names and commands: QuoteIfNeeded
  kEnum,
  kCustom,  // format and parse given by the row
};

enum class WriteRule {
  kByPreference,  // left out when equal to its present preference, unless all preferences
  kAlways,
  kWhenSet,              // only when on / not empty
  kAllPreferencesOrSet,  // with all preferences, or when on / not empty
};

template <class R>
struct OptionRow {
  using Field = std::variant<std::monostate, bool R::*, int R::*, std::string R::*>;
  std::string_view key =
      {};  // empty: no system-file key (an Analyzer line or a compared copy only)
  OptionKind kind = OptionKind::kBool;
  Field field = {};
  std::string_view defaultText = {};
  std::string_view resource = {};  // preference resource, empty for none
  std::string_view command = {};   // Analyzer command, empty for file only
  int minimum = 0;
  int maximum = 0;
  const OptionEnum* names = nullptr;
  WriteRule rule = WriteRule::kByPreference;
  std::string_view compareName = {};  // the name in compare lines when not the key
  bool compareNoCase = false;
  bool strict = false;  // a bad value is a category error and leaves the field unchanged
  bool (*when)(const R&) = nullptr;                        // Analyzer line only when this holds
  void (*analyzer)(const R&, std::string& out) = nullptr;  // Analyzer lines written by hand
  std::string (*format)(const R&) = nullptr;               // kCustom
  void (*parse)(R&, std::string_view value, KWOutputStream* errors) = nullptr;  // kCustom
  std::string (*asPreference)(const R&) = nullptr;  // the value as the preference would hold it
  void (*loadPreference)(R&, std::string_view text) = nullptr;  // replaces the plain copy
};

namespace option_table {

inline bool allPreferences() { return preferenceBool("Trellisor*AllPreferences", false); }

inline const PreferenceValue* presentPreference(std::string_view resource) {
  Preferences* p = Preferences::instance();
  return p && !resource.empty() ? p->find(resource) : nullptr;
}

template <class R, class T>
T R::*fieldOf(const OptionRow<R>& row) {
  auto* f = std::get_if<T R::*>(&row.field);
  assert(f && "the kind of an option row does not match its field");
  return *f;
}

// The value as the system file writes it, unquoted ("True", "30", "Generate", a text).
template <class R>
std::string plainValue(const R& r, const OptionRow<R>& row) {
  switch (row.kind) {
    case OptionKind::kBool:
      return std::string(optionBoolText(r.*fieldOf<R, bool>(row)));
    case OptionKind::kInvertedBool:
      return std::string(optionBoolText(!(r.*fieldOf<R, bool>(row))));
    case OptionKind::kInt:
      return std::to_string(r.*fieldOf<R, int>(row));
    case OptionKind::kEnum:
      return std::string(row.names->name(r.*fieldOf<R, int>(row)));
    case OptionKind::kCustom:
      return row.format(r);
    case OptionKind::kText:
    case OptionKind::kQuotedText:
      return r.*fieldOf<R, std::string>(row);
  }
  return {};
}

// Names written as they stand are still quoted when they would not read back unchanged: a
// leading double quote or surrounding white space would be taken away by the reader.
inline std::string bareUnlessMisread(const std::string& text) {
  bool misread = !text.empty() &&
                 (text.front() == '"' || std::isspace(static_cast<unsigned char>(text.front())) ||
                  std::isspace(static_cast<unsigned char>(text.back())) ||
                  text.find_first_of("\n\r") != std::string::npos);
  return misread ? QuoteIfNeeded(text) : text;
}

template <class R>
std::string fileValue(const R& r, const OptionRow<R>& row) {
  if (row.kind == OptionKind::kQuotedText) return QuoteIfNeeded(r.*fieldOf<R, std::string>(row));
  if (row.kind == OptionKind::kText) return bareUnlessMisread(r.*fieldOf<R, std::string>(row));
  return plainValue(r, row);
}

template <class R>
std::string analyzerValue(const R& r, const OptionRow<R>& row) {
  if (row.kind == OptionKind::kBool) return std::string(analyzerBoolText(r.*fieldOf<R, bool>(row)));
  if (row.kind == OptionKind::kInvertedBool)
    return std::string(analyzerBoolText(!(r.*fieldOf<R, bool>(row))));
  return fileValue(r, row);
}

inline bool strictInt(std::string_view value, int minimum, int maximum, int* n) {
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), *n);
  return ec == std::errc() && end == value.data() + value.size() && !value.empty() &&
         *n >= minimum && *n <= maximum;
}

template <class R>
void readValue(R& r, const OptionRow<R>& row, std::string_view value, KWOutputStream* errors) {
  switch (row.kind) {
    case OptionKind::kBool:
      r.*fieldOf<R, bool>(row) = ParseOptionBool(row.key, value, errors);
      return;
    case OptionKind::kInvertedBool:
      r.*fieldOf<R, bool>(row) = !ParseOptionBool(row.key, value, errors);
      return;
    case OptionKind::kInt: {
      int n = 0;
      if (!row.strict) {
        r.*fieldOf<R, int>(row) = ParseOptionInt(row.key, value, row.minimum, row.maximum, errors);
      } else if (strictInt(value, row.minimum, row.maximum, &n)) {
        r.*fieldOf<R, int>(row) = n;
      } else {
        reportOptionProblem(errors, "Category Error in " + std::string(row.key));
      }
      return;
    }
    case OptionKind::kEnum:
      if (row.strict && !row.names->has(value))
        reportOptionProblem(errors, "Category Error in " + std::string(row.key));
      else
        r.*fieldOf<R, int>(row) = row.names->code(value);
      return;
    case OptionKind::kCustom:
      row.parse(r, value, errors);
      return;
    case OptionKind::kText:
    case OptionKind::kQuotedText:
      r.*fieldOf<R, std::string>(row) = std::string(value);
      return;
  }
}

// The preference text in the form plainValue gives, so that the two compare as texts.
template <class R>
std::string canonicalPreference(const OptionRow<R>& row, std::string_view text) {
  bool b = false;
  int n = 0;
  switch (row.kind) {
    case OptionKind::kBool:
    case OptionKind::kInvertedBool:
      return parsePreferenceBool(text, &b) ? std::string(optionBoolText(b)) : std::string(text);
    case OptionKind::kInt:
      text = trimOptionText(text);
      return strictInt(text, INT_MIN, INT_MAX, &n) ? std::to_string(n) : std::string(text);
    default:
      return std::string(text);
  }
}

template <class R>
bool equalsPreference(const R& r, const OptionRow<R>& row) {
  const PreferenceValue* pref = presentPreference(row.resource);
  if (!pref) return false;
  std::string value = row.asPreference ? row.asPreference(r) : plainValue(r, row);
  return canonicalPreference(row, trimOptionText(pref->text)) == value;
}

template <class R>
bool isSet(const R& r, const OptionRow<R>& row) {
  if (row.kind == OptionKind::kBool) return r.*fieldOf<R, bool>(row);
  return !plainValue(r, row).empty();
}

template <class R>
bool writesToFile(const R& r, const OptionRow<R>& row, bool all) {
  if (row.key.empty()) return false;
  switch (row.rule) {
    case WriteRule::kAlways:
      return true;
    case WriteRule::kWhenSet:
      return isSet(r, row);
    case WriteRule::kAllPreferencesOrSet:
      return all || isSet(r, row);
    case WriteRule::kByPreference:
      return all || !equalsPreference(r, row);
  }
  return true;
}

}  // namespace option_table

// Keyless rows take their field's member initializer, which SetDefaults restores first.
template <class R>
void setRowDefaults(R& r, std::span<const OptionRow<R>> rows) {
  for (const OptionRow<R>& row : rows)
    if (!row.key.empty()) option_table::readValue(r, row, row.defaultText, discardStream());
}

// "Key=Value" lines under the all-preferences rule.
template <class R>
void writeRowsToFile(const R& r, std::span<const OptionRow<R>> rows, std::string& out) {
  bool all = option_table::allPreferences();
  for (const OptionRow<R>& row : rows) {
    if (!option_table::writesToFile(r, row, all)) continue;
    out.append(row.key).append("=").append(option_table::fileValue(r, row)).append("\n");
  }
}

// Every key, without the preference rule (the text form of a job).
template <class R>
void writeAllRows(const R& r, std::span<const OptionRow<R>> rows, std::string& out) {
  for (const OptionRow<R>& row : rows)
    if (!row.key.empty())
      out.append(row.key).append("=").append(option_table::fileValue(r, row)).append("\n");
}

// "Command Value" lines in table order; no preference comparison is made.
template <class R>
void writeRowsToAnalyzer(const R& r, std::span<const OptionRow<R>> rows, std::string& out) {
  for (const OptionRow<R>& row : rows) {
    if (row.analyzer) {
      row.analyzer(r, out);
      continue;
    }
    if (row.command.empty() || (row.when && !row.when(r))) continue;
    out.append(row.command).append(" ").append(option_table::analyzerValue(r, row)).append("\n");
  }
}

// Reads one pair; false when no row has the key.
template <class R>
bool readRow(R& r, std::span<const OptionRow<R>> rows, std::string_view key, std::string_view value,
             KWOutputStream* errors) {
  for (const OptionRow<R>& row : rows) {
    if (row.key.empty() || row.key != key) continue;
    option_table::readValue(r, row, value, errors);
    return true;
  }
  return false;
}

template <class R>
void loadRowPreferences(R& r, std::span<const OptionRow<R>> rows) {
  for (const OptionRow<R>& row : rows) {
    const PreferenceValue* pref = option_table::presentPreference(row.resource);
    if (!pref) continue;
    if (row.loadPreference)
      row.loadPreference(r, pref->text);
    else
      option_table::readValue(r, row, trimOptionText(pref->text), discardStream());
  }
}

// One line per differing value: the name, " differs: ", this value, a blank, the other value.
template <class R>
bool compareRows(const R& a, const R& b, std::span<const OptionRow<R>> rows, KWOutputStream& out) {
  bool same = true;
  for (const OptionRow<R>& row : rows) {
    std::string_view name = row.compareName.empty() ? row.key : row.compareName;
    if (name.empty()) continue;
    std::string va = option_table::plainValue(a, row), vb = option_table::plainValue(b, row);
    bool equal = row.compareNoCase
                     ? std::equal(va.begin(), va.end(), vb.begin(), vb.end(),
                                  [](char x, char y) {
                                    return std::tolower(static_cast<unsigned char>(x)) ==
                                           std::tolower(static_cast<unsigned char>(y));
                                  })
                     : va == vb;
    if (equal) continue;
    same = false;
    out.print(std::string(name) + " differs: " + option_table::fileValue(a, row) + " " +
              option_table::fileValue(b, row) + "\n");
  }
  return same;
}

}  // namespace krv
