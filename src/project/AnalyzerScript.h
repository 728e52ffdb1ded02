// The order file of an Analyzer job: the lines of Analyzer commands written from the system's
// tree (the "Trellisor-Object" lines) and its option records.
#pragma once

#include <string>

#include "model/KRVSystem.h"
#include "model/SystemOptions.h"

namespace krv {

struct AnalyzerScriptInput {
  const KRVSystem* system = nullptr;
  const SystemOptions* options = nullptr;
  // The analysed node; null lists every root tree.
  const KRVNode* node = nullptr;
  // When set, the option commands give way to "Include-File" with this name.
  std::string includeFile;
  // When set, "Set-Input" names it instead of listing the tree.
  std::string inputFile;
  // The line that tells a conversion job from an analysis ("Set-Pretty-PR On"); it stands
  // before the make commands, which end the script with what the Analyzer does last.
  std::string jobCommand;
  // When set, "CPP2SDL-Import-File" names it after the header import options: the C++ import
  // options with the import files of the system (a run without windows).
  std::string importOptionsFile;
  // "Exit" (with TerminateAnalyzer) only makes sense when a window stays to show the result.
  bool graphics = false;
};

// Appends the whole script to out.
void WriteAnalyzerScript(const AnalyzerScriptInput& in, std::string& out);

// Appends one "Trellisor-Object" line per document of the subtree of top (levels counted from
// level) to out; the analysed node decides the analysis marks when AnalyzeSelected is set.
void writeAnalyzerObjects(const AnalyzerScriptInput& in, const KRVNode& top, std::string& out);

}  // namespace krv
