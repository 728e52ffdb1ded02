// The preference registry shared by the tool set: typed keys with defaults and limits, read
// from ".krvpref" files at four levels. Families keep their rows in their own tables.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

enum class PrefType : int {
  kBool = 0,
  kChoice = 1,
  kKernel = 2,
  kInteger = 3,  // with limits
  kString = 4,
  kNumber = 5,  // integer without limits
  kCommand = 6,
  kDirectory = 7,
  kFont = 8,
  kColour = 9,
};

struct PreferenceRow {
  std::string_view key;
  PrefType type;
  std::string_view defaultValue;
  int descriptionNumber = 0;
  std::string_view description = {};
  int minimum = 0, maximum = 0, step = 0;
};

struct PreferenceValue {
  const PreferenceRow* row;
  int level;  // 0 = default, 1..4 = the file that set it
  std::string text;
};

// The rows of each family; the tables live in PreferenceTable*.cpp.
std::span<const PreferenceRow> sharedPreferenceRows();     // KRV*, Preference*
std::span<const PreferenceRow> trellisorPreferenceRows();  // Trellisor*
std::span<const PreferenceRow> printPreferenceRows();      // Print*
std::span<const PreferenceRow> otherPreferenceRows();      // the other tools' families

// "on", "yes", "y", "true", "1" / "off", "no", "n", "false", "0" (any case).
[[nodiscard]] bool parsePreferenceBool(std::string_view text, bool* value);

class Preferences {
 public:
  // Null until the first load.
  static Preferences* instance();
  // Resets every value to its default, then reads level 1 and the first of levels 2-4 whose
  // variable is set. Safe to call again after the Preferences tool announces a change.
  static Preferences& load();
  // Drops the registry (tests).
  static void reset();

  // The file of each level, "" when its variable is not set.
  static std::string levelFile(int level);

  const PreferenceValue* find(std::string_view key) const;
  const std::map<std::string, PreferenceValue, std::less<>>& values() const { return values_; }
  // Applies one preference file's text at a level; lines without ":" and unknown keys are skipped.
  void applyText(std::string_view text, int level);
  // Sets one value as a file of that level would (tests and the Preferences tool's notification).
  bool set(std::string_view key, std::string_view value, int level);

 private:
  Preferences();
  void resetToDefaults();
  std::map<std::string, PreferenceValue, std::less<>> values_;
};

// Typed getters; "Internal error" before the registry exists, "Unknown preference: KEY" for a key
// it does not hold, "Invalid value ..." for a value of the wrong kind.
[[nodiscard]] bool getPreferenceBool(std::string_view key, bool* value, std::string* err);
[[nodiscard]] bool getPreferenceInt(std::string_view key, int* value, std::string* err);
[[nodiscard]] bool getPreferenceText(std::string_view key, std::string* value, std::string* err);

// The value of key as a bool/text, or fallback when it cannot be had.
bool preferenceBool(std::string_view key, bool fallback);
std::string preferenceText(std::string_view key, std::string_view fallback = {});

}  // namespace krv
