/*
 * Tests the preference registry: defaults and typed getters, the spellings a boolean accepts,
 * settings files that override defaults, a FIFO where a settings file should be, and integer range
 * checks. Each test gets a scratch directory and has HOME, KRVPREF, quorvanix and PATH held by
 * EnvVar fields. Preferences::reset runs before and after each test, so every test starts with no
 * registry. Getters are free functions that read whatever registry load() last built.
 */
#include "app/Preferences.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "support/TestFiles.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

class PreferencesTest : public ::testing::Test {
 protected:
  // Both directories exist before any test points HOME or KRVPREF at them. The reset drops a
  // registry that an earlier test loaded.
  void SetUp() override {
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "pref");
    Preferences::reset();
  }
  // Resetting here keeps this test's loaded settings out of whatever runs next.
  void TearDown() override { Preferences::reset(); }
  void writePref(const fs::path& dir, const std::string& text) {
    test::writeText((dir / ".krvpref").string(), text);
  }
  test::ScratchDir scratch_;
  // Fields are built in declaration order, so scratch_ already holds its path when root_ reads it.
  fs::path root_{scratch_.path};
  // Each EnvVar holds its variable only for the life of the test; PATH is pointed at a directory
  // that does not exist.
  test::EnvVar krvpref_{"KRVPREF"};
  test::EnvVar quorvanix_{"quorvanix"};
  test::EnvVar home_{"HOME"};
  test::EnvVar path_{"PATH", "/nonexistent"};
};

TEST_F(PreferencesTest, GettersFailBeforeTheRegistryExists) {
  bool b;
  std::string err;
  // Before the first load the getters have no registry to read, so they fail with a fixed message
  // instead of returning a default.
  EXPECT_FALSE(getPreferenceBool("KRV*Sound", &b, &err));
  EXPECT_EQ(err, "Internal error");
}

TEST_F(PreferencesTest, DefaultsAndTypes) {
  Preferences::load();
  bool b = false;
  int n = 0;
  std::string t, err;
  ASSERT_TRUE(getPreferenceBool("Trellisor*ShowLongMenus", &b, &err));
  EXPECT_TRUE(b);
  ASSERT_TRUE(getPreferenceInt("Trellisor*ErrorLimit", &n, &err));
  EXPECT_EQ(n, 30);
  ASSERT_TRUE(getPreferenceText("KRV*ISpellCommand", &t, &err));
  EXPECT_EQ(t, "cat %1 | ispell -w \"_\" -f %2 -a");
  ASSERT_TRUE(getPreferenceText("Trellisor*TreeRepresentation", &t, &err));
  EXPECT_EQ(t, "List");
  // An unknown key fails and names itself in the error, while every known key has a default even
  // with no file.
  EXPECT_FALSE(getPreferenceText("Trellisor*NoSuchKey", &t, &err));
  EXPECT_EQ(err, "Unknown preference: Trellisor*NoSuchKey");
}

TEST_F(PreferencesTest, BoolSpellings) {
  struct Case {
    const char* text;
    bool ok, value;
  };
  // Matching ignores case, as "YES", "True" and "N" show. Only "maybe" is refused.
  const Case cases[] = {{"on", true, true},   {"YES", true, true},    {"y", true, true},
                        {"True", true, true}, {"1", true, true},      {"off", true, false},
                        {"no", true, false},  {"N", true, false},     {"false", true, false},
                        {"0", true, false},   {"maybe", false, false}};
  for (const Case& c : cases) {
    // v starts opposite to the expected value, so a parser that reports success without writing
    // would be caught.
    bool v = !c.value;
    EXPECT_EQ(parsePreferenceBool(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(PreferencesTest, LevelsOverrideAndKrvprefHidesHome) {
  // The line without a colon and the unknown key do not stop the file from loading.
  writePref(root_ / "home", "KRV*Sound:no\nTrellisor*ErrorLimit: 50\nnot a setting\nNo*Such: 1\n");
  test::EnvVar home("HOME", (root_ / "home").string());
  Preferences& p = Preferences::load();
  EXPECT_FALSE(preferenceBool("KRV*Sound", true));
  // The same reference p stays valid across later loads, so load rebuilds the one registry in
  // place.
  EXPECT_EQ(p.find("Trellisor*ErrorLimit")->text, "50");
  EXPECT_EQ(p.find("Trellisor*ErrorLimit")->level, 4);

  // KRVPREF names a directory without a file: the home file is no longer looked for.
  test::EnvVar krvpref("KRVPREF", (root_ / "pref").string());
  Preferences::load();
  EXPECT_TRUE(preferenceBool("KRV*Sound", false));
  // The reload starts from defaults and no longer reads the home file, so ErrorLimit returns to
  // level 0.
  EXPECT_EQ(p.find("Trellisor*ErrorLimit")->level, 0);

  writePref(root_ / "pref", "KRV*Sound:yes\n");
  p.set("KRV*Sound", "off", 2);
  Preferences::load();  // a reload starts from the defaults and re-reads the files
  EXPECT_TRUE(preferenceBool("KRV*Sound", false));
  // The value set by hand at level 2 is gone after the reload. The level 2 seen here comes from
  // the KRVPREF file's entry, while the home file gave level 4.
  EXPECT_EQ(p.find("KRV*Sound")->level, 2);
}

// A FIFO where the settings file is looked for is passed over like a missing file: reading it
// would wait for a writer that never comes, and the program would not start.
TEST_F(PreferencesTest, AFifoInPlaceOfTheFileIsPassedOver) {
  ASSERT_EQ(::mkfifo((root_ / "home" / ".krvpref").c_str(), 0600), 0);
  test::EnvVar home("HOME", (root_ / "home").string());
  Preferences& p = Preferences::load();
  // Loading returns without blocking on the FIFO, and ErrorLimit keeps its default level 0.
  EXPECT_EQ(p.find("Trellisor*ErrorLimit")->level, 0);
}

TEST_F(PreferencesTest, IntegerLimits) {
  Preferences& p = Preferences::load();
  int n = 0;
  std::string err;
  // set stores text without range checking, so 5000 is accepted here and only refused when read as
  // an integer.
  ASSERT_TRUE(p.set("Trellisor*ErrorLimit", "5000", 4));
  EXPECT_FALSE(getPreferenceInt("Trellisor*ErrorLimit", &n, &err));
  EXPECT_EQ(err, "Invalid value for Trellisor*ErrorLimit: 5000");
  ASSERT_TRUE(p.set("SGUI*TextBufferLimit", "0", 4));
  // Zero is inside the allowed range of TextBufferLimit.
  ASSERT_TRUE(getPreferenceInt("SGUI*TextBufferLimit", &n, &err));
  EXPECT_EQ(n, 0);
}

}  // namespace
}  // namespace krv
