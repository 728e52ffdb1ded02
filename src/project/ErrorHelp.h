// Help for the build log: the explanation of a report's error number from the error text file
// (data/errors.txt, installed as share/trellisor/errors.txt), and the build log's section of the
// user guide.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "project/OpenBookmark.h"
#include "project/UserInterface.h"

namespace krv {

// The message a report carries: "ERROR 300" or "WARNING 5" at the start of one of its lines.
struct ReportNumber {
  std::string kind;  // "ERROR" or "WARNING"
  int number = 0;
  std::string text() const { return kind + " " + std::to_string(number); }
};
std::optional<ReportNumber> reportNumberOf(std::string_view report);

// The explanation of kind and number in the text of an error text file, without its heading
// line; nothing when the file has no entry for them.
std::optional<std::string> errorExplanation(std::string_view fileText, const ReportNumber& which);

// The error text file: the one installed beside the program, else the one of the source tree;
// empty when neither is there.
std::string errorTextsPath();

// Help On Error for a report: its explanation in a text window titled "Help On ERROR 300", or
// a message that there is none (or that the report carries no number).
void showErrorHelp(UserInterface& ui, std::string_view report);

// The build log's section of the user guide, the way Help > On Trellisor shows the guide: with
// BROWSER set, its address with the section's anchor goes to the help viewer; without it, the
// section goes to a text window.
void showBuildLogHelp(UserInterface& ui, const HelpViewerStarter& viewer = startHelpViewer);

// The title of the build log's section of the user guide.
inline constexpr std::string_view kBuildLogGuideSection = "The build log";

}  // namespace krv
