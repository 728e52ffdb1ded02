/*
 * Builds the File menu's questions and runs its operations on a CurrentSystem through one
 * UserInterface. makeQuestion fills in the title, text and buttons for a QuestionId, answerFor
 * turns the interface's reply into an Answer, and settleUnsaved uses both to guard new, open and
 * exit. Every save operation ends in finish, which shows a failure and refreshes the menus.
 * Opening unpacks a packed system first and wraps the replacement in beginReplaceSystem and
 * endReplaceSystem.
 */
#include "project/QuestionDriver.h"

#include "app/PathNames.h"

#include "app/StringCatalog.h"
#include "project/UnpackArchive.h"

namespace krv {

namespace {

constexpr std::string_view kErrorTitle = "Trellisor";

// Save, the no-save text and Cancel: the buttons of each question about unsaved changes.
std::vector<std::string> saveButtons() {
  return {"Save", std::string(texts::kNoSave), std::string(texts::kCancel)};
}

}  // namespace

Question makeQuestion(QuestionId id, std::string_view argument) {
  const std::string arg(argument);
  const std::string cancel(texts::kCancel);
  switch (id) {
    case QuestionId::kOverwrite:
      return {std::string(texts::kSaveSystemFileTitle),
              substituteArgs(texts::kOverwriteExisting, {arg}),
              {std::string(texts::kOverwrite), cancel},
              id};
    case QuestionId::kCreateDirectories:
      return {std::string(texts::kNoSuchDirectoryTitle),
              substituteArgs(texts::kCreateDirectories, {arg}),
              {"OK", cancel},
              id};
    case QuestionId::kSaveBeforeOpen:
      return {std::string(texts::kSaveBeforeOpenTitle), std::string(texts::kLoseSystemInformation),
              saveButtons(), id};
    case QuestionId::kSaveBeforeNew:
      return {std::string(texts::kSaveBeforeNewTitle), std::string(texts::kLoseSystemInformation),
              saveButtons(), id};
    case QuestionId::kSaveBeforeExit:
      return {std::string(kErrorTitle), std::string(texts::kLoseSystemInformation), saveButtons(),
              id};
    case QuestionId::kSaveForViewing:
      return {std::string(texts::kSaveForViewingTitle),
              std::string(texts::kSaveForViewingQuestion),
              {"Continue", cancel},
              id};
    // Asked by the structure edits with their own texts.
    case QuestionId::kConnectAnyway:
    case QuestionId::kDeleteFile:
    case QuestionId::kGroupFileExists:
    case QuestionId::kMultipleBindings:
    case QuestionId::kUpdateHeading:
    case QuestionId::kResetChangeBars:
    // Asked by the Analyzer jobs under the job's own title.
    case QuestionId::kSaveBeforeJob:
    // Asked by a user's menu item with the item's own text.
    case QuestionId::kConfirmMenuItem:
      break;
  }
  // Ids whose askers supply their own texts get an empty question that carries only the id.
  return {{}, {}, {}, id};
}

Answer askUser(UserInterface& ui, QuestionId id, std::string_view argument) {
  Question question = makeQuestion(id, argument);
  return answerFor(question, ui.ask(question));
}

std::optional<Question> unsavedQuestion(const CurrentSystem& current, QuestionId action) {
  // An unmodified system needs no question.
  if (!current.isModified()) return std::nullopt;
  return makeQuestion(action);
}

bool QuestionDriver::settleUnsaved(QuestionId action) {
  auto question = unsavedQuestion(current_, action);
  if (!question) return true;
  // Yes goes on only if the save worked, and for an untitled system that includes the Save As
  // dialog; No lets the changes go; Cancel stops the action.
  switch (answerFor(*question, ui_.ask(*question))) {
    case Answer::kYes:
      return save();
    case Answer::kNo:
      return true;
    case Answer::kCancel:
      return false;
  }
  return false;
}

bool QuestionDriver::newSystem() {
  if (!settleUnsaved(QuestionId::kSaveBeforeNew)) return false;
  ui_.beginReplaceSystem();
  current_.newSystem();
  ui_.endReplaceSystem();
  return true;
}

bool QuestionDriver::open() {
  if (!settleUnsaved(QuestionId::kSaveBeforeOpen)) return false;
  auto path = ui_.askFileName("Open System File", startDirectory(), "*.krv");
  // A cancelled file dialog gives no path, and so false.
  return path && openForUser(*path);
}

bool QuestionDriver::openForUser(const std::string& path) {
  // When startOpen gives true the interface has taken over the open in its own steps; only
  // otherwise is the path opened here.
  return ui_.startOpen(path) || openPath(path);
}

bool QuestionDriver::openPath(const std::string& chosen) {
  std::string err, reports, path = chosen, directory;
  // A packed system is unpacked beside itself, and the system inside is the one opened.
  if (isPackedSystem(chosen) && !unpackSystemArchive(chosen, &path, &directory, &err)) {
    // A failed unpack opens nothing.
    ui_.showError(kErrorTitle, err + "\n" + formatMessage(4004, "A valid system must be supplied"));
    return false;
  }
  // The open moves the windows to their stored places itself, before the new title shows.
  ui_.beginReplaceSystem();
  const bool ok = current_.openSystem(path, true, &err, &reports);
  ui_.endReplaceSystem();
  if (!ok) {
    ui_.showError(kErrorTitle, err);
    return false;
  }
  // Reports from an open that worked are shown too, under the same title.
  if (!reports.empty()) ui_.showError(kErrorTitle, reports);
  return true;
}

bool QuestionDriver::save() {
  if (current_.systemFileName().empty()) return saveAs();
  std::string err;
  return finish(current_.saveSystem(ui_, &err), err);
}

bool QuestionDriver::saveAs() {
  auto path = ui_.askFileName(std::string(texts::kSaveSystemFileTitle), startDirectory(), "*.krv");
  return path && saveAs(*path);
}

bool QuestionDriver::saveAs(const std::string& path) {
  std::string err;
  return finish(current_.saveSystemAs(path, ui_, &err), err);
}

bool QuestionDriver::saveForViewing() {
  auto directory = ui_.askDirectory(std::string(texts::kSaveForViewingTitle), startDirectory());
  return directory && saveForViewing(*directory);
}

bool QuestionDriver::saveForViewing(const std::string& directory) {
  std::string err;
  return finish(current_.saveForViewing(directory, ui_, &err), err);
}

// menusChanged runs after every save, failed or not, and only kSaved gives true. The error about a
// directory that could not be created gets its own title.
bool QuestionDriver::finish(SaveResult result, const std::string& err) {
  if (result == SaveResult::kFailed)
    ui_.showError(
        err == texts::kCouldNotCreateDirectory ? texts::kCreateDirectoryErrorTitle : kErrorTitle,
        err);
  ui_.menusChanged();
  return result == SaveResult::kSaved;
}

// Where a file dialog starts: the system file's directory, else the working directory.
std::string QuestionDriver::startDirectory() const {
  const std::string& path = current_.systemFileName();
  return path.empty() ? currentDirectory() : directoryOf(path);
}

}  // namespace krv
