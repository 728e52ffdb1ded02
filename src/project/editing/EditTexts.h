// The texts of the structure edits: dialog titles, questions, refusals and status lines.
#pragma once

#include <string_view>

namespace krv::texts {

// Dialog titles.
inline constexpr std::string_view kAddNewTitle = "Add New";
// Titles carry no placeholders; they head the dialogs and refusals of their commands.
inline constexpr std::string_view kAddExistingTitle = "Add Existing";
inline constexpr std::string_view kConnectTitle = "Connect";
inline constexpr std::string_view kDisconnectTitle = "Disconnect";
inline constexpr std::string_view kRemoveTitle = "Remove";

// Dialog texts and fields.
inline constexpr std::string_view kConnectText = "Connect %1";
// This text has two placeholders, %1 and %2, and the "\n" breaks it over two dialog lines.
inline constexpr std::string_view kDisconnectText = "Disconnect %1\nfrom %2";
inline constexpr std::string_view kKeepAsNewRoot = "Keep %1 as a new root";
// kDeleteFileAtSameTime has one placeholder; kNoFileToDelete and kFileInEditor are shown as they
// stand.
inline constexpr std::string_view kDeleteFileAtSameTime = "Delete file %1 at the same time";
inline constexpr std::string_view kNoFileToDelete = "<No file to delete>";
inline constexpr std::string_view kFileInEditor = "<Can not delete file loaded in editor>";
inline constexpr std::string_view kRemoveText = "Remove %1";
inline constexpr std::string_view kRemoveDependency = "Remove dependency symbol";
inline constexpr std::string_view kRemoveAssociation = "Remove association symbol";
inline constexpr std::string_view kKeepSubDocuments = "Keep sub documents as new roots";
inline constexpr std::string_view kDefaultName = "Untitled";

// Adding.
inline constexpr std::string_view kNameWithSpace =
    "%1\nis not a valid name:\nSpace characters not allowed.";
// kNameWithSpace and kInvalidName both take the rejected name as their only placeholder.
inline constexpr std::string_view kInvalidName = "%1\nis not a valid name";
inline constexpr std::string_view kNoManualOverview =
    "Overview diagrams cannot be created manually\nConnect to an existing overview or choose\n"
    "Generate Overview in the Generate menu";
// This text takes one placeholder, the file whose extension was not recognized.
inline constexpr std::string_view kUnknownSuffix =
    "Could not add the file since the Add Existing\noperation relies on the file extension and\n"
    "%1\ndoes not have a standard Trellisor file extension.";
// kAdding and kAddingDone form a status pair around one add, with the same placeholder in each.
inline constexpr std::string_view kAdding = "Adding %1...";
inline constexpr std::string_view kAddingDone = "Adding %1 done";
inline constexpr std::string_view kCppUnderCImporter =
    "Cannot put a C++ header file under a C Importer.";
// In SplitJoin this is filled with a path and the reader's error text. writeFiles also uses it
// when an existing file's old bytes cannot be read before it is overwritten.
inline constexpr std::string_view kCouldNotLoad = "Could not load file\n%1:\n%2";

// Checking a file.
inline constexpr std::string_view kIllegalPath = "Illegal path";
// writableTarget does not show this text alone; it passes it as the second argument of
// kCheckError.
inline constexpr std::string_view kPathDoesNotExist = "Path does not exist";
inline constexpr std::string_view kReadProtected = "File is read protected";
inline constexpr std::string_view kNotPellarin = "Not an Pellarin file";
inline constexpr std::string_view kWrongType = "Wrong diagram type";
inline constexpr std::string_view kWrongName = "Wrong diagram name";
inline constexpr std::string_view kWrongVersion = "Wrong diagram file version";

// Connecting.
inline constexpr std::string_view kEmptyFileName = "Filename must not be empty";
// writableTarget fills this with the missing directory and kPathDoesNotExist.
inline constexpr std::string_view kCheckError = "Error when checking file\n%1:\n%2";
inline constexpr std::string_view kCheckWarning =
    "Warning when checking file:\n%1\n%2\n\nConnect anyway?";
// This text has one placeholder, the file that could not be connected.
inline constexpr std::string_view kLoadedInEditor =
    "Failed to connect to file \n%1\nFile is loaded in an editor";

// Deleting a file, the one step Undo cannot take back.
inline constexpr std::string_view kDeleteFileTitle = "Delete File";
inline constexpr std::string_view kDeleteFileQuestion =
    "Delete the file\n%1\nfrom the disk?\n\nUndo brings the document back into the system,\n"
    "but not the deleted file.";
// This takes the file and the error text, in that order of placeholders.
inline constexpr std::string_view kCouldNotDelete = "Could not delete file\n%1:\n%2";

// Renaming and moving files.
inline constexpr std::string_view kRenameTitle = "Rename File";
inline constexpr std::string_view kMoveTitle = "Move File";
inline constexpr std::string_view kRenameText = "%1\nFile: %2";
inline constexpr std::string_view kNoFileToRename = "%1\nhas no file to rename";
// kTargetExists takes two placeholders, and kRenameFailed adds a third for the error text.
inline constexpr std::string_view kTargetExists = "Can not rename\n%1\nto\n%2:\nFile exists";
inline constexpr std::string_view kRenameFailed = "Can not rename\n%1\nto\n%2:\n%3";
inline constexpr std::string_view kRenameInEditor =
    "Can not rename\n%1\nFile is loaded in an editor";

// Associations and group files.
inline constexpr std::string_view kAssociateTitle = "Associate";
inline constexpr std::string_view kAssociateText = "Associate %1 with";
inline constexpr std::string_view kGroupFileTitle = "Group File";
inline constexpr std::string_view kSelectGroupFile = "Select CM Group File";
// This text is a continue-anyway question with one placeholder, the group file name.
inline constexpr std::string_view kGroupFileExists =
    "CM Group file %1\nalready exists. Continue anyway?";

// Updating kernel headings.
inline constexpr std::string_view kUpdateHeadingsTitle = "Update Headings";
inline constexpr std::string_view kNoDiagramsForHeadings = "No diagrams to update headings in";
inline constexpr std::string_view kMultipleBindings =
    "Diagram Structure contains multiple bindings to the same file\nContinue anyway?";
inline constexpr std::string_view kCheckingHeadings = "Checking headings...";
// This question takes three placeholders: the current heading, the correct heading and the file.
inline constexpr std::string_view kHeadingQuestion =
    "Current kernel heading\n%1\n\nCorrect kernel heading\n%2\n\nUpdate kernel heading in\n%3";
inline constexpr std::string_view kUpdateHeadingsDone = "Update Headings done";
inline constexpr std::string_view kHeadingInEditor =
    "Can not update the kernel heading in\n%1\nFile is loaded in an editor";
inline constexpr std::string_view kCouldNotWriteHeading =
    "Could not update the kernel heading in\n%1:\n%2";

// Refusals.
inline constexpr std::string_view kSplitTitle = "Split SDL diagram";
// split and join use these titles both for refusals through fail and for their Overwrite
// questions.
inline constexpr std::string_view kJoinTitle = "Join";
inline constexpr std::string_view kSplitFirstPage =
    "Select the first page that should be\nplaced in the second diagram part:";
inline constexpr std::string_view kSplitPartOne = "Save part one in:";
inline constexpr std::string_view kSplitPartTwo = "Save part two in:";
inline constexpr std::string_view kJoinTarget = "Save the joined diagram in:";
// Filled with the directory when access reports that it is not writable.
inline constexpr std::string_view kReadOnlyDirectory = "%1 is a read-only directory";
// Filled with the diagram's path and the requested page. It is shown when that page is missing or
// is the first page.
inline constexpr std::string_view kSplitNoPage = "%1\nhas no page %2 after its first page";
// Filled with the single absolute path that both part names resolved to.
inline constexpr std::string_view kSplitSameFile = "Both parts can not be saved in\n%1";
// Filled with the path of the diagram or parent diagram whose document is open. split and join
// refuse with it before writing any file.
inline constexpr std::string_view kPartInEditor = "Can not change\n%1\nFile is loaded in an editor";
// join fills this with part one's label and the expected part-two name, which is the base name
// plus _Part2.
inline constexpr std::string_view kNoPartTwo = "%1\nhas no part two %2 beside it";
// This is asked with the buttons Overwrite and Cancel; any answer other than 0, the Overwrite
// button, ends the command.
inline constexpr std::string_view kOverwriteFile = "Overwrite existing file\n%1?";
// Used when an atomic write fails, both during the command and when Undo or Redo rewrites a file.
inline constexpr std::string_view kCouldNotWrite = "Could not write file\n%1:\n%2";
inline constexpr std::string_view kChangeBarsTitle = "Change Bars";
inline constexpr std::string_view kResetChangeBarsTitle = "Reset Change Bars";
inline constexpr std::string_view kResetChangeBarsSwitch =
    "Reset change bars for selected SDL diagrams";
inline constexpr std::string_view kCreateChangeBarsSwitch =
    "Create change bars when SDL changes occur";
inline constexpr std::string_view kCanNotResetIn = "Can not reset change bars in these diagrams:";
// kCanNotResetIn and kResetIn head lists of diagrams and take no placeholders.
inline constexpr std::string_view kResetIn = "Reset change bars in these diagrams?";
inline constexpr std::string_view kNoDiagramsForChangeBars = "No diagrams to reset change bars in";
inline constexpr std::string_view kLoadedInEditorReason = "File is loaded in an editor";
inline constexpr std::string_view kNotShown = "Could not show %1 in an editor:\n%2";
inline constexpr std::string_view kNothingSelected = "Nothing selected";

}  // namespace krv::texts
