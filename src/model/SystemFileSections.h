// The sections of the system file: their names, how the reader treats them, the messages for a
// repeated or a missing section, and the order in which the writer writes them.
#pragma once

#include <span>
#include <string_view>

namespace krv {

enum class SectionKind { kTree, kDocuments, kDrives, kOptions };

struct SectionInfo {
  std::string_view name;
  SectionKind kind;
  int repeatNumber;  // 0: the repeat message has no catalogue number
  std::string_view repeatText;
  int missingNumber;  // 0: the section is not mandatory
  std::string_view missingText;
  bool inOptionsFile;  // read when option sections are imported from an options file
  bool written;        // the writer writes it (in table order)
};

std::span<const SectionInfo> systemFileSections();
// The entry for a section line such as "[MAKEOPTIONS]"; null for an unknown section.
const SectionInfo* findSection(std::string_view name);

inline constexpr std::string_view kSystemTag = "KRV-SYSTEM-";
inline constexpr int kVersionMajor = 6;
inline constexpr int kVersionMinor = 3;
inline constexpr std::string_view kVersionText = "6.3";

// Writes "SEVERITY number: text" (or "SEVERITY: text" without a number) as log lines.
class KWOutputStream;
void reportMessage(KWOutputStream& log, int level, int number, std::string_view text);

}  // namespace krv
