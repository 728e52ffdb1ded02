// Helpers of the option tests: a preference registry at its defaults, and feeding written
// sections back through ReadOption.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "app/OutputStreams.h"
#include "app/Preferences.h"
#include "options/KRVOptions.h"
#include "options/OptionValues.h"
#include "support/TestFiles.h"

namespace krv::test {

// Loads the registry with its built-in defaults only: no preference file is found.
class PreferencesAtDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::reset();
    Preferences::load();
  }
  void TearDown() override { Preferences::reset(); }
  static void setPreference(std::string_view key, std::string_view value) {
    ASSERT_TRUE(Preferences::instance()->set(key, value, 4)) << key;
  }

 private:
  EnvVar home_{"HOME", "/nonexistent-krv-home"};
  EnvVar krvpref_{"KRVPREF"};
  EnvVar quorvanix_{"quorvanix"};
  EnvVar path_{"PATH", "/nonexistent-krv-bin"};
};

// Reads "Key=Value" lines into record the way the system file reader hands them over; returns
// what was reported.
inline std::string readSection(KRVOptions& record, std::string_view text) {
  KWStringOutputStream warnings;
  forEachOptionLine(text, [&](std::string_view key, const std::string& value) {
    EXPECT_TRUE(record.ReadOption(key, value, &warnings)) << key;
  });
  return warnings.str();
}

inline std::string written(const KRVOptions& record, bool toSystemFile) {
  std::string out = "left over\n";
  record.Write(out, toSystemFile);
  return out;
}

}  // namespace krv::test
