// The two small texts -rstate and -idsector read and write: the R-state that steps, and the
// "symbol N" reference of an endpoint that follows its node to a new identifier.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "diagram/IdSectors.h"
#include "diagram/RevisionState.h"

namespace krv {
namespace {

TEST(RevisionState, StepsTheLetterThenTheNumber) {
  struct Case {
    const char* current;
    const char* next;  // null: cannot be stepped
  };
  const Case cases[] = {
      {"R1A", "R1B"},        {"R1Y", "R1Z"},     {"R1Z", "R2A"},    {"R12C", "R12D"},
      {"R99Z", "R100A"},     {"R", nullptr},     {"RA", nullptr},   {"R1", nullptr},
      {"R0A", nullptr},      {"R01A", nullptr},  {"R1a", nullptr},  {"r1A", nullptr},
      {"R1AB", nullptr},     {"R-1A", nullptr},  {"R+1A", nullptr}, {"R 1A", nullptr},
      {"R999999Z", nullptr}, {"draft", nullptr}, {"", nullptr},
  };
  for (const Case& c : cases) {
    std::string next = "unchanged";
    bool stepped = nextRState(c.current, &next);
    EXPECT_EQ(stepped, c.next != nullptr) << c.current;
    EXPECT_EQ(next, c.next ? c.next : "unchanged") << c.current;
  }
}

TEST(IdSectors, ASymbolReferenceFollowsItsIdentifier) {
  const std::map<std::int32_t, std::int32_t> ids = {{10, 1048576}, {11, 1048577}};
  struct Case {
    const char* reference;
    const char* after;  // null: left as it is
  };
  const Case cases[] = {
      {"symbol 10", "symbol 1048576"},
      {"symbol 11", "symbol 1048577"},
      {"symbol 12", nullptr},  // an identifier that did not move
      {"symbol 10x", nullptr},
      {"symbol -10", nullptr},
      {"symbol +10", nullptr},
      {"symbol ", nullptr},
      {"symbol  10", nullptr},
      {"Symbol 10", nullptr},
      {"object 10", nullptr},
      {"symbol 99999999999", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    std::string reference = c.reference;
    EXPECT_EQ(renumberObjectReference(&reference, ids), c.after != nullptr) << c.reference;
    EXPECT_EQ(reference, c.after ? c.after : c.reference) << c.reference;
  }
}

TEST(IdSectors, SectorsTileTheIdentifiersAboveTheFirstMillion) {
  EXPECT_EQ(idSectorRange(1).first, 1 << 20);
  for (int k = 1; k < kIdSectorCount; ++k)
    EXPECT_EQ(idSectorRange(k).last + 1, idSectorRange(k + 1).first) << k;
  EXPECT_EQ(idSectorRange(kIdSectorCount).last, 2147483647);
}

}  // namespace
}  // namespace krv
