// Ghostscript as the tests' PostScript reader: renders pages to PNG, extracts the text that a
// page shows, and measures what a file draws.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/ShellQuote.h"
#include "support/Programs.h"

namespace krv::test {

struct GsRun {
  int exitCode = -1;
  std::string out;  // standard output and standard error together
};

inline GsRun runGs(const std::string& args) {
  ShellRun run = runPiped("gs -q -dSAFER -dBATCH -dNOPAUSE " + args + " 2>&1");
  return {run.code, std::move(run.out)};
}

inline std::string q(const std::string& s) { return shellQuote(s); }

// Renders every page of file to pngPattern ("page-%d.png"); clean when gs says nothing.
inline GsRun renderPng(const std::string& file, const std::string& pngPattern, int dpi = 50) {
  return runGs("-sDEVICE=png16m -r" + std::to_string(dpi) + " -sOutputFile=" + q(pngPattern) + " " +
               q(file));
}

// The text that the pages show, as Ghostscript extracts it.
inline std::string shownText(const std::string& file) {
  return runGs("-sDEVICE=txtwrite -sOutputFile=- " + q(file)).out;
}

// The bounding box of what the first page draws, in points: llx lly urx ury.
inline std::vector<double> drawnBox(const std::string& file) {
  GsRun r = runGs("-sDEVICE=bbox " + q(file));
  std::vector<double> box;
  std::size_t at = r.out.find("%%HiResBoundingBox:");
  if (at == std::string::npos) return box;
  double v[4];
  if (std::sscanf(r.out.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &v[0], &v[1], &v[2],
                  &v[3]) == 4)
    box.assign(v, v + 4);
  return box;
}

}  // namespace krv::test
