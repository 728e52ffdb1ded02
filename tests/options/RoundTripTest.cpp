// Every stored record, written and read back into a fresh record, equals the original: at its
// defaults and with every stored value changed, with and without all preferences.
#include <functional>
#include <memory>

#include "OptionTestSupport.h"
#include "options/AnalyzeOptions.h"
#include "options/DirectoryOptions.h"
#include "options/ImportOptions.h"
#include "options/MakeOptions.h"
#include "options/OptionRecords.h"
#include "options/PrintOptions.h"
#include "options/ViewOptions.h"

namespace krv {
namespace {

// A value of the row's kind that differs from what the record holds.
template <class R>
std::string changedValue(const R& r, const OptionRow<R>& row) {
  std::string now = option_table::plainValue(r, row);
  // The new value comes from the current plain text. Booleans flip, integers step by one, enums
  // take the first other name, and text gains a prefix.
  switch (row.kind) {
    case OptionKind::kBool:
    case OptionKind::kInvertedBool:
      return now == "True" ? "False" : "True";
    case OptionKind::kInt: {
      int n = std::stoi(now);
      // For example, 30 with a maximum of 1000 becomes 31, while 1000 becomes 999, so the result
      // always stays in range and differs.
      return std::to_string(n < row.maximum ? n + 1 : n - 1);
    }
    case OptionKind::kEnum:
      // With a single-name table the current name comes back unchanged, and the caller's check
      // fails on that row.
      for (const EnumName& name : row.names->names())
        if (name.name != now) return std::string(name.name);
      return now;
    case OptionKind::kCustom:
      return "2.3.4.5";
    case OptionKind::kText:
      return "changed_" + now;
    case OptionKind::kQuotedText:
      // The spaces, quotes and backslash force the writer to quote and escape, so reading back
      // tests unquoting too.
      return "a \"changed\" C:\\path " + now;
  }
  return now;
}

// Every value is changed through ReadOption itself. Each change must give no report and must alter
// the plain text, so the written section has to carry every value back.
template <class R>
void changeEveryValue(R& r, std::span<const OptionRow<R>> rows) {
  for (const OptionRow<R>& row : rows) {
    if (row.key.empty()) continue;
    std::string before = option_table::plainValue(r, row);
    KWStringOutputStream warnings;
    ASSERT_TRUE(r.ReadOption(row.key, changedValue(r, row), &warnings)) << row.key;
    EXPECT_EQ(warnings.str(), "") << row.key;
    EXPECT_NE(option_table::plainValue(r, row), before) << row.key;
  }
}

// The differing keys, for the failure message.
template <class R>
std::string describe(const R& a, const R& b) {
  KWStringOutputStream out;
  // Only records that have Compare list their differences; for the others the message stays empty.
  if constexpr (requires { a.Compare(b, out); }) (void)a.Compare(b, out);
  return out.str();
}

struct RecordCase {
  const char* name;
  std::function<void(bool change)> check;
};

// Writes original with write, reads it into a record made the way a system is opened
// (defaults, then preferences, then the section), and compares.
template <class R>
RecordCase caseOf(const char* name, std::span<const OptionRow<R>> (*rows)(),
                  void (*write)(const R&, std::string&)) {
  // Both records load preferences first, the way a system is opened. Keys dropped from the section
  // for matching their preference are then restored by loading rather than by reading.
  return {name, [rows, write, name](bool change) {
            R original;
            original.LoadPreferences();
            if (change) changeEveryValue(original, rows());
            std::string text;
            write(original, text);
            R fresh;
            fresh.LoadPreferences();
            EXPECT_EQ(test::readSection(fresh, text), "") << name;
            EXPECT_TRUE(fresh == original) << name << "\n" << text << describe(fresh, original);
          }};
}

template <class R>
void writeSection(const R& r, std::string& out) {
  r.Write(out, true);
}

// The print job form is checked with the job rows as a separate case.
void writeJob(const PrintOptions& r, std::string& out) { r.WriteJob(out); }

const RecordCase kCases[] = {
    caseOf<AnalyzeOptions>("AnalyzeOptions", &AnalyzeOptions::rows, writeSection),
    caseOf<MakeOptions>("MakeOptions", &MakeOptions::rows, writeSection),
    caseOf<DirectoryOptions>("DirectoryOptions", &DirectoryOptions::rows, writeSection),
    caseOf<H2SDLOptions>("H2SDLOptions", &H2SDLOptions::rows, writeSection),
    caseOf<CPP2SDLOptionsStruct>("CPP2SDLOptionsStruct", &CPP2SDLOptionsStruct::rows, writeSection),
    caseOf<StateMatrixOptions>("StateMatrixOptions", &StateMatrixOptions::rows, writeSection),
    caseOf<IndexOptions>("IndexOptions", &IndexOptions::rows, writeSection),
    caseOf<GeneratePackageOptions>("GeneratePackageOptions", &GeneratePackageOptions::rows,
                                   writeSection),
    caseOf<PackOptions>("PackOptions", &PackOptions::rows, writeSection),
    caseOf<ChapterOptions>("ChapterOptions", &ChapterOptions::rows, writeSection),
    caseOf<ViewOptions>("ViewOptions", &ViewOptions::rows, writeSection),
    caseOf<PrintOptions>("PrintOptions section", &PrintOptions::sectionRows, writeSection),
    caseOf<PrintOptions>("PrintOptions job", &PrintOptions::jobRows, writeJob),
    caseOf<PrintInfo>("PrintInfo", &PrintInfo::rows, writeSection),
};

// The test runs with AllPreferences off and on, so both the trimmed and the full sections must
// read back equal.
class RoundTripTest : public test::PreferencesAtDefaults,
                      public ::testing::WithParamInterface<bool> {};

TEST_P(RoundTripTest, EveryRecordReadsBackEqual) {
  setPreference("Trellisor*AllPreferences", GetParam() ? "on" : "off");
  for (const RecordCase& c : kCases) {
    c.check(false);
    c.check(true);
  }
}

INSTANTIATE_TEST_SUITE_P(AllPreferences, RoundTripTest, ::testing::Bool());

}  // namespace
}  // namespace krv

namespace krv {
namespace {

// Names are written as they stand, except where the reader would change them.
TEST(RoundTripTest, NamesThatWouldBeMisreadAreQuoted) {
  // A value is quoted when reading it bare would change it. The spaces around the kernel would be
  // trimmed, and the leading quote of the prefix would be taken as quoting. The plain prefix is
  // written bare.
  MakeOptions m;
  m.Kernel = " spaced ";
  m.ASN1CoderPrefix = "\"q\" x \"y\"";
  m.FileNamePrefix = "plain_prefix";
  std::string text = test::written(m, true);
  EXPECT_NE(text.find("Kernel=\" spaced \"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("FileNamePrefix=plain_prefix\n"), std::string::npos) << text;
  MakeOptions fresh;
  EXPECT_EQ(test::readSection(fresh, text), "");
  EXPECT_TRUE(fresh == m) << text;
}

}  // namespace
}  // namespace krv
