// How the project operations reach the person in front of Trellisor: questions with an id and
// their buttons, errors, the status line, the windows. The main window answers with dialogs, a
// run without windows (batch mode, another tool's request) by fixed rules, tests by a script.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options/ViewOptions.h"
#include "project/WindowState.h"

namespace krv {

// Every question an operation may ask; an answerer without a person tells them apart by this.
enum class QuestionId {
  kOverwrite,          // Save As onto a file that exists
  kCreateDirectories,  // the directory of the file to write does not exist
  kSaveBeforeOpen,     // unsaved changes before another system is opened
  kSaveBeforeNew,      // ... before a new system replaces this one
  kSaveBeforeExit,     // ... before Trellisor ends
  kSaveForViewing,     // some documents may not convert: go on?
  kConnectAnyway,      // the file to connect gave a warning
  kDeleteFile,         // a structure edit is to delete a file, which Undo cannot bring back
  kGroupFileExists,    // the group file chosen for a subtree exists already
  kMultipleBindings,   // two documents are bound to one file: update headings anyway?
  kUpdateHeading,      // a kernel heading differs: "Update\nAll", "No\nUpdate", "Cancel"
  kResetChangeBars,    // the diagrams whose change bars are to be reset, and those that cannot be
  kSaveBeforeJob,      // unsaved changes before an Analyzer job reads the files
  kConfirmMenuItem,    // a user's menu item asks before it acts: "OK", "Cancel"
};

// A question: the title of its dialog, the text, the labels of its buttons and its id. The first
// button agrees; with three buttons the middle one declines and goes on ("No Save"); the last one
// cancels.
struct Question {
  std::string title;
  std::string text;
  std::vector<std::string> buttons;
  QuestionId id = QuestionId::kOverwrite;
};

enum class Answer { kYes, kNo, kCancel };

// A dialog that gathers the inputs of an operation: a text, then fields, then buttons.
struct FormField {
  enum class Kind { kText, kToggle, kChoice };
  Kind kind = Kind::kText;
  std::string label;
  std::string text;                  // kText: the value
  bool on = false;                   // kToggle: the state
  bool enabled = true;               // insensitive when false
  std::vector<std::string> choices;  // kChoice: the choices ...
  int chosen = 0;                    // ... and the one chosen
  bool fileName = false;             // kText: a file name; the dialog offers to browse
};

struct Form {
  std::string title;
  std::string text;
  std::vector<FormField> fields;
  std::vector<std::string> buttons;  // the first one agrees, the last one cancels
  std::string directory;             // where browsing for a file name starts
  // The switches stand in this many columns; the other fields below them, one a row. A long
  // form of switches fits a screen that way.
  int columns = 1;
};

// The answer a button index gives; -1 (the dialog closed without a button) cancels.
Answer answerFor(const Question& question, int button);

class UserInterface : public WindowStateHooks {
 public:
  // The index of the button chosen, -1 when the question was closed without one.
  virtual int ask(const Question& question) = 0;
  // A file or directory name chosen in a dialog titled title; nothing when cancelled.
  virtual std::optional<std::string> askFileName(const std::string& title,
                                                 const std::string& directory,
                                                 const std::string& pattern) = 0;
  // A directory chosen in a dialog titled title; the file dialog's answer unless the interface
  // has a directory dialog of its own.
  virtual std::optional<std::string> askDirectory(const std::string& title,
                                                  const std::string& directory) {
    return askFileName(title, directory, "*");
  }
  virtual void showError(std::string_view title, std::string_view text) = 0;
  virtual void showStatus(std::string_view text) = 0;
  // Brings the main window up in front of the others.
  virtual void raise() = 0;
  // What the commands show changed (sensitivity, labels, check marks): show them again.
  virtual void menusChanged() = 0;
  // The view options changed: draw the tree, the tool bar and the status bar by them again.
  virtual void viewOptionsChanged() = 0;
  // The whole system is about to be replaced (open, new) and has been replaced: a display takes
  // its rows down first and builds them once afterwards.
  virtual void beginReplaceSystem() = 0;
  virtual void endReplaceSystem() = 0;
  // Opens path for the person at the window in steps between which the window stays
  // responsive; true when the interface took the open over (it shows the outcome), false when
  // it opens nothing that way and the caller opens at once.
  virtual bool startOpen(const std::string& /*path*/) { return false; }
  // The view-options dialog; the edited record, nothing when cancelled or without a display.
  virtual std::optional<ViewOptions> editViewOptions(const ViewOptions& current) = 0;
  // Shows the application log; an interface without windows has its log on standard error.
  virtual void showLog() {}
  // The form as the user filled it in and agreed to, with the index of the button chosen
  // (never the last); nothing when cancelled. Without a person nothing is filled in.
  virtual std::optional<Form> fillForm(const Form& /*form*/, int* /*button*/) {
    return std::nullopt;
  }
  // A text to read in a window of its own (the user guide, the keys); nothing without windows.
  virtual void showText(std::string_view title, std::string_view text) {
    (void)title;
    (void)text;
  }
  // A message that only informs (About), with one button to close it.
  virtual void showInformation(std::string_view title, std::string_view text) {
    (void)title;
    (void)text;
  }
};

}  // namespace krv
