/*
 * Searches the pair table linearly in both directions and stops at the end marker. A miss returns
 * the default name or number, and when there are duplicates the first matching pair wins.
 */
#include "comm/EnumConverter.h"

namespace krv {

const EnumPair* EnumConverter::find(long number) const {
  for (const EnumPair& p : table_) {
    if (p.number == -1 || p.name == nullptr) break;
    if (p.number == number) return &p;
  }
  return nullptr;
}

const char* EnumConverter::name(long number) const {
  const EnumPair* p = find(number);
  return p ? p->name : defaultName_;
}

bool EnumConverter::has(long number) const { return find(number) != nullptr; }

long EnumConverter::number(std::string_view name) const {
  for (const EnumPair& p : table_) {
    if (p.number == -1 || p.name == nullptr) break;
    if (name == p.name) return p.number;
  }
  return defaultNumber_;
}

}  // namespace krv
