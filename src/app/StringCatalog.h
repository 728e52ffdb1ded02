// Localisable message texts: numbered texts from a ".cct" catalogue, English defaults,
// and the placeholders %1 to %9.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace krv {

class StringCatalog {
 public:
  // Parses catalogue text. On failure the catalogue is left empty and *err holds the report
  // ("StringCatalog failed when parsing file:\n..."); every look-up then falls back to defaults.
  [[nodiscard]] bool parse(std::string_view text, std::string_view fileName, std::string* err);
  [[nodiscard]] bool loadFile(const std::string& path, std::string* err);

  // The catalogue text of number, or defaultText when the catalogue has none.
  std::string_view lookup(int number, std::string_view defaultText) const;
  bool empty() const { return texts_.empty(); }

  // The process-wide catalogue used by formatMessage.
  static StringCatalog& global();

  // Locale name from MIPLOCALE, else derived from LANG; and its text encoding.
  static std::string localeName();
  static std::string_view encodingOf(std::string_view locale);

  // Loads "<dir>/<locale>.cct" where dir is MIPLOCALEDIR or $quorvanix/catalogs. Problems are
  // appended to *report in the system's own words; the defaults stay in force.
  static bool loadForLocale(std::string* report);

 private:
  std::map<int, std::string> texts_;
};

// Replaces %1..%9 in text with the matching argument; a missing argument leaves the marker out.
std::string substituteArgs(std::string_view text, std::initializer_list<std::string_view> args);

// The catalogue text of number (or defaultText) with its placeholders filled in.
std::string formatMessage(int number, std::string_view defaultText,
                          std::initializer_list<std::string_view> args = {});

}  // namespace krv
