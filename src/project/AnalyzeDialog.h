// The Analyze dialog: the analysis options of the system as a form, ended with Analyze (keep
// the options and run), Apply (keep them) or Cancel. The form is built and read here, away from
// the toolkit, so the rules (which switches, which numbers are accepted) are tested without a
// display.
#pragma once

#include <optional>
#include <string>

#include "options/AnalyzeOptions.h"
#include "project/UserInterface.h"

namespace krv {

enum class AnalyzeChoice { kAnalyze, kApply };

// The form of options, titled title ("Analyze Demo").
Form analyzeForm(const AnalyzeOptions& options, const std::string& title);

// Copies a filled form into options. Returns the text to show when a number is not a whole
// number in its range (options untouched then), empty when all went in.
std::string applyAnalyzeForm(const Form& form, AnalyzeOptions& options);

// Shows the dialog until its numbers are accepted or it is cancelled; the options are changed
// only on Analyze or Apply. Without a person to ask nothing changes and nothing is returned.
std::optional<AnalyzeChoice> runAnalyzeDialog(UserInterface& ui, AnalyzeOptions& options,
                                              const std::string& title);

}  // namespace krv
