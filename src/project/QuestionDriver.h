// The operations of the File menu and their kin (open, new, save, save as, save for viewing,
// exit with unsaved changes) as a person runs them: each asks its questions through one
// UserInterface, shows its failures there and tells whether it went through. The main window,
// a run without windows and the tests all drive the same code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "project/CurrentSystem.h"
#include "project/UserInterface.h"

namespace krv {

// The question of id, filled in with its argument (the path for kOverwrite and
// kCreateDirectories).
Question makeQuestion(QuestionId id, std::string_view argument = {});
// Asks the question of id through ui.
Answer askUser(UserInterface& ui, QuestionId id, std::string_view argument = {});
// The question before action (kSaveBeforeOpen, kSaveBeforeNew, kSaveBeforeExit) drops unsaved
// changes; nothing when the system is saved.
std::optional<Question> unsavedQuestion(const CurrentSystem& current, QuestionId action);

class QuestionDriver {
 public:
  QuestionDriver(CurrentSystem& current, UserInterface& ui) : current_(current), ui_(ui) {}

  CurrentSystem& current() { return current_; }
  UserInterface& ui() { return ui_; }

  // Asks about unsaved changes before action and saves when told to; true when the action may
  // go on (saved, or the changes let go).
  bool settleUnsaved(QuestionId action);
  bool newSystem();
  // Settles unsaved changes, asks for the file ("Open System File") and opens it.
  bool open();
  // Opens path without the question about unsaved changes; errors and version reports are shown.
  bool openPath(const std::string& path);
  // Opens path as the user's choice: in steps where the interface offers them, else at once.
  bool openForUser(const std::string& path);
  // Save; an untitled system goes through Save As.
  bool save();
  bool saveAs();
  bool saveAs(const std::string& path);
  bool saveForViewing();
  bool saveForViewing(const std::string& directory);
  // Settles unsaved changes before Trellisor ends; true when it may end.
  bool exit() { return settleUnsaved(QuestionId::kSaveBeforeExit); }

 private:
  bool finish(SaveResult result, const std::string& err);
  std::string startDirectory() const;

  CurrentSystem& current_;
  UserInterface& ui_;
};

}  // namespace krv
