/*
 * Keeps a fixed table of the system-file sections, in the order the writer writes them, with
 * lookup by name, and formats reader messages as log lines. findSection scans that table for an
 * exact name. reportMessage turns a severity, an optional catalogue number and a text into one
 * line ending in a newline.
 */
#include "model/SystemFileSections.h"

#include <array>
#include <string>

#include "app/OutputStreams.h"

namespace krv {

namespace {

using K = SectionKind;

// In the order the writer writes them; read-only sections come last.
constexpr std::array<SectionInfo, 14> kSections{{
    {"[DRIVES]", K::kDrives, 2298, "Multiple [DRIVES] sections\n", 0, "", false, true},
    {"[SOURCE-TARGET-DIRECTORY]", K::kOptions, 2290,
     "Multiple [SOURCE-TARGET-DIRECTORY] sections\n", 2303,
     "[SOURCE-TARGET-DIRECTORY] section not found\n", true, true},
    {"[LINKS]", K::kOptions, 2291, "Multiple [LINKS] sections\n", 0, "", false, true},
    {"[DIAGRAMS]", K::kTree, 2288, "Repeated [DIAGRAMS] section\n", 2301,
     "[DIAGRAMS] section not found\n", false, true},
    {"[VIEWOPTIONS]", K::kOptions, 2292, "Multiple [VIEWOPTIONS] sections\n", 2304,
     "[VIEWOPTIONS] section not found\n", false, true},
    {"[ANALYSEROPTIONS]", K::kOptions, 2293, "Multiple [ANALYSEROPTIONS] sections\n", 2305,
     "[ANALYSEROPTIONS] section not found\n", true, true},
    {"[H2SDLOPTIONS]", K::kOptions, 2294, "Multiple [H2SDLOPTIONS] sections\n", 0, "", true, true},
    {"[STATEMATRIXOPTIONS]", K::kOptions, 0, "Multiple [STATEMATRIXOPTIONS] sections\n", 0, "",
     true, true},
    {"[INDEXOPTIONS]", K::kOptions, 0, "Multiple [INDEXOPTIONS] sections\n", 0, "", true, true},
    {"[PACKAGEGENERATOROPTIONS]", K::kOptions, 0, "Multiple [PACKAGEGENERATOROPTIONS] sections\n",
     0, "", false, true},
    {"[MAKEOPTIONS]", K::kOptions, 2296, "Multiple [MAKEOPTIONS] sections\n", 2306,
     "[MAKEOPTIONS] section not found\n", true, true},
    {"[PRINTOPTIONS]", K::kOptions, 2297, "Multiple [PRINTOPTIONS] sections\n", 0, "", true, true},
    {"[CPP2SDLOPTIONS]", K::kOptions, 2295, "Multiple [CPP2SDLOPTIONS] sections\n", 0, "", true,
     false},
    {"[DOCUMENTS]", K::kDocuments, 2289, "Repeated [DOCUMENTS] section\n", 2302,
     "[DOCUMENTS] section not found\n", false, false},
}};

}  // namespace

// The span views a static table, so it stays valid for the whole run, and iterating it gives the
// writer's order.
std::span<const SectionInfo> systemFileSections() { return kSections; }

const SectionInfo* findSection(std::string_view name) {
  // Exact, case-sensitive match on the full bracketed name, such as "[LINKS]"; an unknown name
  // falls through to null.
  for (const auto& s : kSections)
    if (s.name == name) return &s;
  return nullptr;
}

void reportMessage(KWOutputStream& log, int level, int number, std::string_view text) {
  // Any level at or above kLogError is written as ERROR; every lower level as WARNING.
  std::string line = level >= kLogError ? "ERROR" : "WARNING";
  // Number 0 leaves the number out: level error, 2288 and "Repeated [DIAGRAMS] section\n" give
  // "ERROR 2288: Repeated [DIAGRAMS] section\n".
  if (number) line += " " + std::to_string(number);
  line += ": ";
  line += text;
  // line always holds at least the severity and ": ", so back() has a character; table texts
  // already end in a newline and get none added.
  if (line.back() != '\n') line.push_back('\n');
  log.print(line, level);
}

}  // namespace krv
