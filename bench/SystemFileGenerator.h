// Generates large system files for the benchmarks: every node kind, realistic names and paths,
// names and paths that need quoting, link lists, instances, modules and bookmarks.
#pragma once

#include <cstdint>
#include <string>

namespace krv::bench {

// The text depends only on nodeCount and seed, so the same arguments give the same file byte for
// byte in every run. It is one header block, one line per node, then the closing sections.
inline std::string generateSystemFile(size_t nodeCount, std::uint32_t seed = 1) {
  static const char* const kWords[] = {"Signal", "Handler", "Access",  "Control", "Timer",
                                       "Router", "Billing", "Session", "Call",    "Link",
                                       "Queue",  "Relay",   "Trunk",   "Alarm",   "Status"};
  static const int kFileCodes[] = {1,  2,  3,  5,  105, 206, 6,  11, 12, 16, 18, 21,
                                   23, 24, 25, 33, 34,  35,  37, 39, 40, 41, 49, 50,
                                   51, 52, 53, 56, 57,  58,  59, 60, 61, 315};
  std::uint32_t state = seed;
  // A linear congruential step modulo 2^32, through unsigned wraparound. The low 8 bits, whose
  // period is short for such a generator, are dropped, so each draw is a 24-bit value.
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  std::string out;
  // An estimate of about 90 bytes a node. Longer lines only make the string grow.
  out.reserve(nodeCount * 90 + 4096);
  out +=
      "KRV-SYSTEM-6.3\n[DRIVES]\nC: /mnt/c\n\"P: drive\" \"/mnt/project files\"\n"
      "[SOURCE-TARGET-DIRECTORY]\nSourceDirectory=src\nTargetDirectory=\"gen out\"\n"
      "[DIAGRAMS]\n";
  int level = 0;
  for (size_t i = 0; i < nodeCount; ++i) {
    // The % 15 matches the 15 entries of kWords. Adding a word means changing these literals too.
    std::string name = kWords[next() % 15];
    name += kWords[next() % 15];
    name += "_" + std::to_string(i);
    // Nodes 7, 57, 107 and so on get a quoted name holding an escaped quote and an escaped
    // backslash. That name is reused as the trailing field for some file codes further down.
    if (i % 50 == 7) name = "\"" + name + " with \\\"quote\\\" and \\\\\"";
    // Levels wander up and down like a real structure: mostly one deeper or back up.
    if (i == 0 || next() % 97 == 0) {
      level = 0;
    } else {
      // r 0–3 goes one deeper, capped at 12. r 4–6 goes one up, but never above level 1. A node at
      // level 0 moves to 1 either way, so level 0 only appears on the first node and on resets.
      std::uint32_t r = next() % 10;
      if (r < 4 && level < 12)
        ++level;
      else if (r < 7 && level > 1)
        --level;
      else if (level == 0)
        level = 1;
    }
    out += std::to_string(level);
    out.push_back(' ');
    // pick 0–99 chooses the kind of line. Below 3 with level > 0 is the 1005 line, so at level 0
    // picks 0–2 fall through to the 22 line with 3–4. Pick 5 is the 55 line, and 6 and up are file
    // nodes.
    std::uint32_t pick = next() % 100;
    if (pick < 3 && level > 0) {
      out += "1005 " + std::string(kWords[next() % 15]) + std::to_string(i) +
             " \"owner text\" \"\" 0\n";
      continue;
    }
    if (pick < 5) {
      out += "22 Module" + std::to_string(i) + " - 0 0 \"extra text\"\n";
      continue;
    }
    if (pick < 6) {
      out += "55 Mark" + std::to_string(i) + " \"http://intranet.example.com/doc/" +
             std::to_string(i) + ".html\" 0 0 0 \"\"\n";
      continue;
    }
    // The sizeof division counts the entries, so the code list can grow without touching this
    // line.
    int code = kFileCodes[next() % (sizeof kFileCodes / sizeof kFileCodes[0])];
    out += std::to_string(code);
    out.push_back(' ');
    out += name;
    out.push_back(' ');
    // Picks 6–9 give %unconnected%, 10–12 a $PROJECT_ROOT path, 13–15 a quoted path with spaces,
    // and 16 and up a plain relative path.
    if (pick < 10) {
      out += "%unconnected%";
    } else if (pick < 13) {
      out += "$PROJECT_ROOT/shared/lib_" + std::to_string(i) + ".sdl";
    } else if (pick < 16) {
      out += "\"module dir " + std::to_string(i % 40) + "/doc_" + std::to_string(i) + ".sdl\"";
    } else {
      out += "blocks/area_" + std::to_string(i % 97) + "/doc_" + std::to_string(i) + ".sdl";
    }
    // % binds tighter than &, so this is (next() % 16) & 3, a value from 0 to 3. The second field
    // is "1700" followed by 100000 + i % 899999, always six digits: node 5 gives 1700100005.
    out += " " + std::to_string(next() % 16 & 3) + " 1700" + std::to_string(100000 + i % 899999);
    if (code == 23)
      out += " \"" + std::to_string(i % 30) + " Intro\" \"\"\n";
    else if (code == 16 || code == 18)
      out += " - \"\"\n";
    else if (code % 100 < 16 || code % 100 > 59 || code == 34 || code == 35 || code == 51 ||
             code == 52 || code == 53)
      out += " " + name + " \"\"\n";
    else
      out += " - \"\"\n";
  }
  // The closing sections follow the last node line, with no blank line between.
  out +=
      "[VIEWOPTIONS]\nShowPages=True\n[ANALYSEROPTIONS]\n[MAKEOPTIONS]\nCompiler=\"gcc -O2\"\n"
      "[PRINTOPTIONS]\n";
  return out;
}

}  // namespace krv::bench
