// The base of every option record: a named set of settings with built-in defaults, a section
// of the system file, preference resources and, for some records, Analyzer commands.
#pragma once

#include <string>
#include <string_view>

#include "app/OutputStreams.h"

namespace krv {

// Tag of the constructors that leave the table defaults unapplied (used by SetDefaults).
struct NoDefaults {};

class KRVOptions {
 public:
  virtual ~KRVOptions() = default;

  // Puts every field to its built-in default.
  virtual void SetDefaults() = 0;
  // Empties out, then appends one line per setting: "Key=Value" lines for the system file when
  // toSystemFile is true, Analyzer commands otherwise (nothing for records without that form).
  virtual void Write(std::string& out, bool toSystemFile) const = 0;
  // Takes one "Key=Value" pair of the record's section. True when the key was recognised (also
  // when it is recognised and ignored); an unknown key is reported to warnings when given.
  virtual bool ReadOption(std::string_view key, std::string_view value,
                          KWOutputStream* warnings) = 0;
  // Copies every preference resource that is present into its field.
  virtual void LoadPreferences() {}
  // The system-file section holding the record ("[MAKEOPTIONS]"), empty for records that are
  // kept elsewhere.
  virtual std::string_view sectionName() const = 0;

  bool operator==(const KRVOptions&) const = default;

 protected:
  KRVOptions() = default;
  KRVOptions(const KRVOptions&) = default;
  KRVOptions& operator=(const KRVOptions&) = default;
};

// The unknown-key report most records give (message 2563).
void reportUnknownOption(KWOutputStream* warnings, std::string_view key);

}  // namespace krv
