// The texts the opening and saving operations write and ask with.
#pragma once

#include <string_view>

namespace krv::texts {

// Log and status lines.
inline constexpr std::string_view kOpeningSystem = "+ Opening system %1\n\n";
// Closes the log block that kOpeningSystem opens; log lines of this kind start with "+ ".
inline constexpr std::string_view kOpenComplete = "+ Open complete\n";
// %1 is the link file name; there is no newline here, unlike the log lines around it.
inline constexpr std::string_view kProcessingLinkFile = "Processing link file %1...";
// The two leading newlines set the warning apart from the log text before it.
inline constexpr std::string_view kH2SDLWarning =
    "\n\nWarning: H2SDL is not supported in this version. For more information\n read the "
    "Release Notes and the CPP2SDL Migration Guide.\n";
inline constexpr std::string_view kStatusOpening = "Opening %1...";
inline constexpr std::string_view kStatusOpenDone = "Open %1 done";
inline constexpr std::string_view kStatusOpenFailed = "Could not read system file %1";
// StepwiseOpen::progress fills %1 and %2 with groupedNumber of the documents read and their total,
// giving "Opening: 45,000 of 100,000 documents".
inline constexpr std::string_view kStatusOpeningProgress = "Opening: %1 of %2 documents";
// Until the checks have collected their documents, progress fills %1 with 0 and %2 with the read's
// total.
inline constexpr std::string_view kStatusChecking = "Checking: %1 of %2 documents";
// StepwiseOpen::cancel shows this on the status line; kOpenCancelled is the log's line for the
// same event.
inline constexpr std::string_view kStatusOpenCancelled = "Open cancelled";
inline constexpr std::string_view kOpenCancelled = "+ Open cancelled\n";
// A key other than Escape pressed while a system opens: it is not taken, and the user is told.
inline constexpr std::string_view kStatusKeysRefused =
    "%1 - keys are not taken until the system is open; Escape cancels";
// refuseKey prints this to the log on the first refused key of an open only; %1 of
// kStatusKeysRefused is the whole progress line it extends.
inline constexpr std::string_view kKeysRefused =
    "Keys other than Escape are not taken while a system opens.\n";
inline constexpr std::string_view kStatusSaving = "Saving system...";
inline constexpr std::string_view kStatusSaved = "System saved";

// Document checks.
inline constexpr std::string_view kNameMismatch =
    "Name mismatch:\nThe name of %1\nis %2 according to the system file,\nbut the file contains "
    "the name %3.\nKeeping the system file name.\n\n";
// The document-check texts end in a blank line, so reports that follow one another in the log stay
// apart.
inline constexpr std::string_view kTypeMismatch =
    "Type mismatch:\nThe type of %1\nis %2 according to the system file,\nbut the file contains "
    "a document of type %3. Keeping the system file type.\n\n";
inline constexpr std::string_view kCouldNotAccess = "%1\nCould not access %2\n%3\n\n";
// Same layout as kCouldNotAccess, with a fixed reason and the version as %3.
inline constexpr std::string_view kBadFileVersion =
    "%1\nCould not access %2\nBad file version %3\n\n";
// No placeholder; it is printed as it stands.
inline constexpr std::string_view kSuppressing = "Suppressing this kind of error for now.\n\n";
inline constexpr std::string_view kPageOrderFailed = "%1\nFailed to read page order attribute\n\n";

// Failures.
inline constexpr std::string_view kSeeLog = "See Trellisor Log for details.";
// Ends with the same sentence as kSeeLog, written out here instead of joined at run time.
inline constexpr std::string_view kOpenFailed =
    "Could not read system file\n%1\n\nSee Trellisor Log for details.";
inline constexpr std::string_view kLoadFailedForRequester = "when loading system file\n%1:\n%2";
inline constexpr std::string_view kDiagramInBatch = "Unable to open diagram in batch mode";
// ResaveCommand, RevisionCommand and saveForViewing fill %1 with the file and %2 with the reason;
// the newlines put each on its own line.
inline constexpr std::string_view kCanNotSave = "Can not save file name\n%1:\n%2";
// These fixed reasons take no arguments.
inline constexpr std::string_view kWriteFailed = "write failed";
inline constexpr std::string_view kCloseFailed = "close failed";

// Questions and their titles.
inline constexpr std::string_view kNoSuchDirectoryTitle = "No such directory";
inline constexpr std::string_view kCreateDirectories =
    "The path \"%1\" does not exist!\nCreate non-existing directories?";
inline constexpr std::string_view kCreateDirectoryErrorTitle = "Create Directory Error";
// saveForViewing reports this when the target is still not a directory after create_directories.
inline constexpr std::string_view kCouldNotCreateDirectory = "Could not create directory";
inline constexpr std::string_view kSaveSystemFileTitle = "Save System File";
// %1 is the only argument.
inline constexpr std::string_view kOverwriteExisting = "Overwrite existing file\n%1?";
inline constexpr std::string_view kOverwrite = "Overwrite";
inline constexpr std::string_view kCancel = "Cancel";
inline constexpr std::string_view kOverwriteInStructure =
    "Overwrite file: \n%1\nalready existing in diagram structure.\nOverwriting may corrupt other "
    "parts of the diagram structure.\n";
inline constexpr std::string_view kFileInEditorBuffer =
    "Can not save diagram in\n%1\nFile exists in Editor buffer";
inline constexpr std::string_view kSaveForViewingTitle = "Save for Viewing";
inline constexpr std::string_view kSaveForViewingQuestion =
    "There may be several diagrams\nthat can not be converted/saved,\nContinue conversion anyway?";
// "&" marks the mnemonic and "\t" separates the label from the Ctrl+S shortcut; the two Save
// labels differ only in "(not needed)".
inline constexpr std::string_view kSaveMenuNotNeeded = "&Save (not needed)\tCtrl+S";
inline constexpr std::string_view kSaveMenu = "&Save\tCtrl+S";

// The modified-state report.
inline constexpr std::string_view kSystemModified = "System file is modified";
// Pairs with kSystemModified; neither takes an argument.
inline constexpr std::string_view kSystemNotModified = "System file is not modified";
inline constexpr std::string_view kLinkFileModified = "Link file is modified";
inline constexpr std::string_view kDiagramModified = "Diagram %1 is modified";
// Takes two arguments, where kDiagramModified takes one.
inline constexpr std::string_view kDiagramTypeNameModified = "Diagram %1 %2 is modified";
inline constexpr std::string_view kDiagramModifiedUnconnected =
    "Diagram %1 is modified and unconnected";
// %2 holds the reason, and the text ends in a newline.
inline constexpr std::string_view kNoFileName =
    "Failed to generate diagram file name for\n%1:\n%2\n";

// Unsaved changes before closing or exiting.
inline constexpr std::string_view kNoSave = "No Save";
inline constexpr std::string_view kQuitAll = "Quit All";
// These question texts take no arguments.
inline constexpr std::string_view kLoseSystemInformation =
    "If you do not save the system file\nyou may lose system information";
inline constexpr std::string_view kConnectionNotStored =
    "If you do not save the diagram\nthe diagram connection will not\nbe stored in the system file";
inline constexpr std::string_view kLoseStructureInformation =
    "If you do not save the diagram\nyou may lose information\nabout the system structure";
inline constexpr std::string_view kSaveAllEdited =
    "If you do not save all edited diagrams\ntogether with the system file you may\nlose "
    "information about the system structure";
// One title for each operation that asks about unsaved changes first; none takes an argument.
inline constexpr std::string_view kSaveBeforeOpenTitle = "Save Before Open";
inline constexpr std::string_view kSaveBeforeNewTitle = "Save Before New";
inline constexpr std::string_view kSaveBeforeCompareTitle = "Save Before Compare";
inline constexpr std::string_view kSaveBeforeMergeTitle = "Save Before Merge";
inline constexpr std::string_view kSaveBeforePackTitle = "Save Before Pack";

}  // namespace krv::texts
