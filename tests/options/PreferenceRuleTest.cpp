// Which keys a section holds against the user's preferences, what LoadPreferences takes from
// them, and the compare of two records.
#include <functional>
#include <map>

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

using PreferenceRuleTest = test::PreferencesAtDefaults;

// Keeps only the keys, in written order, so that tests can check which keys a section holds
// whatever their values.
std::vector<std::string> keysOf(const std::string& text) {
  std::vector<std::string> keys;
  forEachOptionLine(text, [&](std::string_view k, const std::string&) { keys.emplace_back(k); });
  return keys;
}

// Each record is loaded from a registry at its defaults and then written for the system file. A
// key is left out when its value agrees with its preference. The expected lists name the only keys
// that remain: three print keys and nothing for any other record.
TEST_F(PreferenceRuleTest, SectionsAgreeingWithThePreferencesHoldOnlyWhatHasNone) {
  struct Case {
    std::function<std::unique_ptr<KRVOptions>()> make;
    std::vector<std::string> keys;  // with AllPreferences off
  };
  const Case cases[] = {
      {[] { return std::make_unique<AnalyzeOptions>(); }, {}},
      {[] { return std::make_unique<MakeOptions>(); }, {}},
      {[] { return std::make_unique<DirectoryOptions>(); }, {}},
      {[] { return std::make_unique<ViewOptions>(); }, {}},
      {[] { return std::make_unique<PackOptions>(); }, {}},
      {[] { return std::make_unique<StateMatrixOptions>(); }, {}},
      {[] { return std::make_unique<GeneratePackageOptions>(); }, {}},
      {[] { return std::make_unique<H2SDLOptions>(); }, {}},
      {[] { return std::make_unique<CPP2SDLOptionsStruct>(); }, {}},
      {[] { return std::make_unique<ChapterOptions>(); }, {}},
      {[] { return std::make_unique<PrintOptions>(); }, {"FirstPageNo", "PrintFrom", "PrintTo"}},
  };
  // A new record is made for each case. LoadPreferences must come first. Without it, keys whose
  // built-in value differs from the registry would be written, as the test further down shows for
  // MakeOptions.
  for (const Case& c : cases) {
    std::unique_ptr<KRVOptions> record = c.make();
    record->LoadPreferences();
    EXPECT_EQ(keysOf(test::written(*record, true)), c.keys) << record->sectionName();
  }
}

// With AllPreferences on, the section holds every keyed row of AnalyzeOptions in table order. Rows
// with an empty key are skipped, and SDLKeywordFile and SetPredefinedXRef are also absent at their
// loaded values.
TEST_F(PreferenceRuleTest, AllPreferencesWritesEveryKey) {
  setPreference("Trellisor*AllPreferences", "on");
  AnalyzeOptions a;
  a.LoadPreferences();
  std::vector<std::string> expected;
  for (const auto& row : AnalyzeOptions::rows())
    if (!row.key.empty() && row.key != "SDLKeywordFile" && row.key != "SetPredefinedXRef")
      expected.emplace_back(row.key);
  EXPECT_EQ(keysOf(test::written(a, true)), expected);
  // ViewOptions, even without loading, writes one line per row, so each of its rows has a key.
  EXPECT_EQ(keysOf(test::written(ViewOptions(), true)).size(), ViewOptions::rows().size());
}

// The preferences are set but never loaded here. The records therefore keep their built-in values,
// and every key whose value disagrees with the registry is written.
TEST_F(PreferenceRuleTest, AKeyDifferingFromItsPreferenceIsWritten) {
  setPreference("KRV*CaseSensitive", "yes");
  setPreference("Trellisor*ErrorLimit", "50");
  setPreference("Trellisor*Kernel", "VXEDEBCOM");
  AnalyzeOptions a;  // built-in defaults, preferences not taken
  a.ErrorLimit = 50;
  // CaseSensitiveSDL False disagrees with the KRV*CaseSensitive preference of yes.
  // ParameterMismatchControl differs from the registry's default. ErrorLimit, now 50, equals its
  // preference and is dropped.
  EXPECT_EQ(test::written(a, true), "CaseSensitiveSDL=False\nParameterMismatchControl=False\n");
  // The package regeneration is on in a new record and off in the registry.
  EXPECT_EQ(test::written(MakeOptions(), true), "Kernel=VXEADEBCOM\nRegeneratePackage=True\n");
}

// IndexOptions writes every key even at defaults, and an empty text is written as an empty value.
// For AnalyzeOptions after loading, only the two changed keys appear, with the log name quoted
// because of its space.
TEST_F(PreferenceRuleTest, KeysWithoutPreferenceAreAlwaysWritten) {
  IndexOptions index;
  EXPECT_EQ(test::written(index, true),
            "ShowSelectedTypes=True\nShowSelectedUses=True\nShowSelectedDiagrams=True\n"
            "FilterTypes=\nFilterUses=\nFilterDiagrams=\nNameFirst=True\nIndexAppearance=\n");
  AnalyzeOptions a;
  a.LoadPreferences();
  a.SDLKeywordFile = true;
  a.IgnoreWarningsLog = "ignored warnings.txt";
  EXPECT_EQ(test::written(a, true),
            "SDLKeywordFile=True\nIgnoreWarningsLog=\"ignored warnings.txt\"\n");
}

// These records write nothing for the analyzer form, which is the false argument.
// OverviewDialogOptions and ConvertOptions write nothing even for the system file, and a changed
// Margin makes no difference.
TEST_F(PreferenceRuleTest, RecordsWithoutSectionTextOrAnalyzerFormWriteNothing) {
  OverviewDialogOptions overview;
  overview.Margin = 99;
  EXPECT_EQ(test::written(overview, true), "");
  EXPECT_EQ(test::written(ConvertOptions(), true), "");
  const ViewOptions view;
  const PrintOptions print;
  const IndexOptions index;
  const StateMatrixOptions matrix;
  const KRVOptions* records[] = {&overview, &view, &print, &index, &matrix};
  for (const KRVOptions* r : records) EXPECT_EQ(test::written(*r, false), "") << r->sectionName();
}

// LoadPreferences copies each registry value that is present into the fields of the record being
// loaded. It also sets linked fields. A CoderBufferInSDL other than None turns ASN1Parameter on.
// ShowLongMenus off turns ShortMenus on. Print*Landscape on selects the landscape orientation.
TEST_F(PreferenceRuleTest, LoadPreferencesTakesEachPresentResource) {
  setPreference("Trellisor*ErrorLimit", "70");
  setPreference("Trellisor*FilterCommand", "grep -v x");
  setPreference("Trellisor*CoderBufferInSDL", "Coder-Buf");
  setPreference("Trellisor*ShowLongMenus", "off");
  setPreference("Trellisor*TreeRepresentation", "Tree");
  setPreference("KRV*Scale", "150");
  setPreference("Print*Landscape", "on");
  setPreference("Print*Scale", "75");
  AnalyzeOptions a;
  a.LoadPreferences();
  EXPECT_EQ(a.ErrorLimit, 70);
  EXPECT_TRUE(a.Filter);
  EXPECT_EQ(a.FilterCommand, "grep -v x");
  EXPECT_TRUE(a.ASN1Parameter);
  EXPECT_EQ(a.CoderBufferInSDL, AnalyzeOptions::kCoderBuf);
  EXPECT_FALSE(a.ASN1KeywordFile);
  EXPECT_TRUE(a.ParameterMismatchControl);  // the registry's default differs from the record's
  // Loading again overwrites the earlier result. None maps to kOctetString and clears
  // ASN1Parameter.
  setPreference("Trellisor*CoderBufferInSDL", "None");
  a.LoadPreferences();
  EXPECT_FALSE(a.ASN1Parameter);
  EXPECT_EQ(a.CoderBufferInSDL, AnalyzeOptions::kOctetString);

  ViewOptions v;
  v.LoadPreferences();
  EXPECT_TRUE(v.ShortMenus);
  EXPECT_EQ(v.TreeRepresentation, ViewOptions::kTree);
  EXPECT_EQ(v.Scale, 150);
  // Every loaded view value agrees with the registry, so the section is empty.
  EXPECT_EQ(test::written(v, true), "");

  setPreference("Overview*Margin", "12");
  setPreference("TE*StateMatrixFilter", "Idle");
  OverviewDialogOptions overview;
  overview.LoadPreferences();
  EXPECT_EQ(overview.Margin, 12);
  StateMatrixOptions matrix;
  matrix.LoadPreferences();
  EXPECT_EQ(matrix.Filter, "Idle");

  PrintOptions p;
  p.LoadPreferences();
  EXPECT_EQ(p.Orientation, PrintOptions::kLandscape);
  EXPECT_EQ(p.ScalePercent, 75);
  // No Print*Execute preference is set in this test, and Execute holds lpr -h -r after loading.
  EXPECT_EQ(p.Execute, "lpr -h -r");
}

// The registry accepts these values, but the fields cannot parse them. Nothing is reported, not
// even to a process stream that has been set. ErrorLimit ends at 0 although a new record holds 30,
// and XRef ends false.
TEST_F(PreferenceRuleTest, UnusablePreferenceValuesLeaveTheFieldSilently) {
  KWStringOutputStream errors;
  setOptionErrorStream(&errors);
  setPreference("Trellisor*ErrorLimit", "lots");
  setPreference("Trellisor*XRef", "perhaps");
  AnalyzeOptions a;
  a.LoadPreferences();
  setOptionErrorStream(nullptr);
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(a.ErrorLimit, 0);
  EXPECT_FALSE(a.XRef);
}

// Compare returns false and writes one line for each differing key, giving the receiver's value
// first. Some fields are reported under other names, such as IncludeKrvReferences. Text is shown
// quoted, with empty text as "". Reading IgnoreWarnings and its log also set their default copies,
// so each appears twice.
TEST(CompareTest, OneLinePerDifferingKeyWithTheComparedNames) {
  AnalyzeOptions a, b;
  b.IncludeKrvRef = false;
  b.ErrorLimit = 12;
  EXPECT_EQ(test::readSection(b, "IgnoreWarnings=True\nIgnoreWarningsLog=\"my log\""), "");
  KWStringOutputStream out;
  EXPECT_FALSE(a.Compare(b, out));
  EXPECT_EQ(out.str(),
            "ErrorLimit differs: 30 12\n"
            "IncludeKrvReferences differs: True False\n"
            "Ignore warnings differs: False True\n"
            "Ignore warnings log differs: \"\" \"my log\"\n"
            "Ignore warnings default differs: False True\n"
            "Ignore warnings log default differs: \"\" \"my log\"\n");
  KWStringOutputStream none;
  EXPECT_TRUE(a.Compare(AnalyzeOptions(), none));
  EXPECT_EQ(none.str(), "");
}

// StateMatrixOptions compares Filter without regard to case, and the equal compare writes nothing.
// out collects the lines from all the later compares. ShortMenus is reported as ShowLongMenus with
// its value inverted, and enum fields are reported by name.
TEST(CompareTest, RecordSpecificNamesAndRules) {
  StateMatrixOptions s1, s2;
  s1.Filter = "Idle*";
  s2.Filter = "IDLE*";
  KWStringOutputStream out;
  EXPECT_TRUE(s1.Compare(s2, out));
  s2.Calls = true;
  EXPECT_FALSE(s1.Compare(s2, out));

  PrintOptions p1, p2;
  p2.PrintChapter = !p1.PrintChapter;
  EXPECT_FALSE(p1.Compare(p2, out));

  ViewOptions v1, v2;
  v2.TreeRepresentation = ViewOptions::kTree;
  v2.ShortMenus = true;
  EXPECT_FALSE(v1.Compare(v2, out));

  MakeOptions m1, m2;
  m2.TargetLanguage = MakeDefs::kX;
  EXPECT_FALSE(m1.Compare(m2, out));
  EXPECT_EQ(out.str(),
            "Calls differs: False True\n"
            "PrintChapters differs: True False\n"
            "ShowLongMenus differs: True False\n"
            "TreeRepresentation differs: List Tree\n"
            "TargetLanguage differs: Cvorn X\n");
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

// Appends every nonempty resource name in row order.
template <class R>
void collectResources(std::span<const OptionRow<R>> rows, std::vector<std::string_view>* out) {
  for (const OptionRow<R>& row : rows)
    if (!row.resource.empty()) out->push_back(row.resource);
}

// A resource missing from the registry could never be set by the user, and a key registered
// twice would be reset to the wrong default.
TEST(PreferenceRegistryTest, EveryResourceOfTheRecordsIsRegisteredOnce) {
  // Counts each key across the four registry tables. Any count above one fails below.
  std::map<std::string_view, int> registered;
  for (auto rows : {sharedPreferenceRows(), trellisorPreferenceRows(), printPreferenceRows(),
                    otherPreferenceRows()})
    for (const PreferenceRow& row : rows) ++registered[row.key];
  for (const auto& [key, count] : registered) EXPECT_EQ(count, 1) << key;

  // Gathers the resources of every record table, including the three print tables.
  std::vector<std::string_view> resources;
  collectResources(AnalyzeOptions::rows(), &resources);
  collectResources(MakeOptions::rows(), &resources);
  collectResources(DirectoryOptions::rows(), &resources);
  collectResources(H2SDLOptions::rows(), &resources);
  collectResources(CPP2SDLOptionsStruct::rows(), &resources);
  collectResources(StateMatrixOptions::rows(), &resources);
  collectResources(IndexOptions::rows(), &resources);
  collectResources(GeneratePackageOptions::rows(), &resources);
  collectResources(PackOptions::rows(), &resources);
  collectResources(ChapterOptions::rows(), &resources);
  collectResources(OverviewDialogOptions::rows(), &resources);
  collectResources(ViewOptions::rows(), &resources);
  collectResources(PrintOptions::sectionRows(), &resources);
  collectResources(PrintOptions::jobRows(), &resources);
  collectResources(PrintOptions::preferenceRows(), &resources);
  for (std::string_view resource : resources) {
    if (resource.starts_with("MSCE*")) continue;  // the MSC editor's family is not carried
    EXPECT_TRUE(registered.contains(resource)) << resource;
  }
}

}  // namespace
}  // namespace krv
