// Analysis options kept as Analyzer commands, as the oldest system files hold them: one command
// and its value per line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "options/AnalyzeOptions.h"
#include "options/MakeOptions.h"

namespace krv {

// Asked for each command that is not known, with the text that says so; false stops reading.
using UnknownCommandQuestion = std::function<bool(const std::string& text)>;

// Applies the commands of text to the records. False when reading was stopped by the answer
// to an unknown command; the records keep what was read before it.
[[nodiscard]] bool readOldAnalyzerCommands(std::string_view text, AnalyzeOptions& analyze,
                                           MakeOptions& make, const UnknownCommandQuestion& ask);

}  // namespace krv
