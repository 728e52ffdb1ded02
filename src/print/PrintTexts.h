// The texts of the print run, with their catalogue numbers.
#pragma once

#include <string_view>

namespace krv::printtexts {

// Pairs a message with its catalogue number; the driver hands both, with any arguments, to
// formatMessage.
struct Text {
  int number;
  std::string_view text;
};

// inline constexpr gives one shared object in every file that includes this header.
inline constexpr Text kNothingToPrint{7101, "Nothing to print"};
inline constexpr Text kExactlyOneForEPS{7102, "Select exactly one item for EPS printout"};
inline constexpr Text kNeedFileName{7103, "Must supply destination filename"};
inline constexpr Text kBadPath{7104, "Error in destination: '%1' is not a valid path"};
inline constexpr Text kNeedCommand{7105, "Must supply command to execute"};
inline constexpr Text kBadFormat{7106, "Error in destination format"};
inline constexpr Text kPrintingToFile{7107, "Printing to file: %1"};
inline constexpr Text kNotANumber{7108, "%1 must be a number"};
// The driver passes the from and to page numbers, in that order, for %1 and %2.
inline constexpr Text kBadRange{7109, "Cannot print from %1 to %2."};
inline constexpr Text kFirstOutside{7110, "First page number is outside range"};
// The \n breaks the message onto two lines.
inline constexpr Text kHeightMargins{
    7111, "Sum of upper and lower margins\nshould be less than the paper height"};
inline constexpr Text kWidthMargins{
    7112, "Sum of left and right margins\nshould be less than the paper width"};
inline constexpr Text kBadScale{7113, "Scale must be a positive integer smaller than 800"};
inline constexpr Text kNoScale{7114, "No scale value provided\nUse default value 100?"};
inline constexpr Text kHeaderParse{7115, "Failed to parse header file:\n'%1'\n%2"};
inline constexpr Text kFooterParse{7116, "Failed to parse footer file:\n'%1'\n%2"};
// Gets the file and the system's reason, with the file-name prefix already stripped by the driver.
inline constexpr Text kCannotOpen{7117, "Cannot open %1\n%2"};
inline constexpr Text kInitializing{7118, "Initializing ... Stand by"};
inline constexpr Text kCalculating{7119, "Calculating page numbers"};
// Sent before each printed page with the item name and the page label's text.
inline constexpr Text kPrintingPage{7120, "Printing %1 %2"};
inline constexpr Text kAborted{7121, "Print aborted by user"};
inline constexpr Text kPrintError{7122, "Print Error"};
inline constexpr Text kProgressTitle{7123, "Print in Progress"};
inline constexpr Text kInitializingShort{7124, "Initializing..."};
inline constexpr Text kCommandFailed{7125, "Could not execute command\n%1\n%2"};
inline constexpr Text kWriteFailed{7126, "Could not write %1\n%2"};
// Heading drawn at the top of each contents page.
inline constexpr Text kContents{7127, "Contents"};
// Returned by the default PrintServer::PrintTopRuler, and kPrintText by PrintText, for views that
// don't override them.
inline constexpr Text kTopRuler{7128,
                                "Programming error in application: PrintTopRuler not implemented"};
inline constexpr Text kPrintText{7129,
                                 "Programming error in application: PrintText not implemented"};

}  // namespace krv::printtexts
