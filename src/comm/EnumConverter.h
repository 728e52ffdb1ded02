// A table of number and name pairs with a default: message names, tool types, enumerated
// parameters. The table ends at a pair whose number is -1 or whose name is null.
#pragma once

#include <span>
#include <string_view>

namespace krv {

struct EnumPair {
  long number;
  const char* name;
};

class EnumConverter {
 public:
  EnumConverter(std::span<const EnumPair> table, long defaultNumber, const char* defaultName)
      : table_(table), defaultNumber_(defaultNumber), defaultName_(defaultName) {}

  // The name of number, or the default name when the table lacks it.
  const char* name(long number) const;
  // The number of name (exact match), or the default number.
  long number(std::string_view name) const;
  bool has(long number) const;
  // Calls f(pair) for every pair up to the end marker.
  template <typename F>
  void forEach(F f) const {
    for (const EnumPair& p : table_) {
      if (p.number == -1 || p.name == nullptr) return;
      f(p);
    }
  }

 private:
  const EnumPair* find(long number) const;

  std::span<const EnumPair> table_;
  long defaultNumber_;
  const char* defaultName_;
};

}  // namespace krv
