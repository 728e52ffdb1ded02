// The one system a Trellisor process holds: its forest, option records and link model, and the
// operations that open, create and save it. Questions to the user go through a UserInterface.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/OutputStreams.h"
#include "links/LinkModel.h"
#include "links/LinksSection.h"
#include "model/Bookmarks.h"
#include "model/KRVSystem.h"
#include "model/SystemFileReader.h"
#include "model/SystemOptions.h"
#include "options/OptionRecords.h"
#include "project/ChangeGuard.h"
#include "project/SystemTexts.h"
#include "project/UserInterface.h"
#include "project/WindowState.h"
#include "project/editing/EditHistory.h"

namespace krv {

enum class SaveResult {
  kSaved,
  kFailed,     // *err holds the text for an error box
  kCancelled,  // the user declined a question
};

class CurrentSystem {
 public:
  CurrentSystem();
  ~CurrentSystem();
  CurrentSystem(const CurrentSystem&) = delete;
  CurrentSystem& operator=(const CurrentSystem&) = delete;

  // The process's current system.
  static CurrentSystem& instance();

  KRVSystem& system() { return *system_; }
  const KRVSystem& system() const { return *system_; }
  const std::vector<std::unique_ptr<KRVNode>>& roots() const { return system_->roots(); }
  SystemOptions& options() { return *options_; }
  // What an archive of the system takes along; not stored in the system file.
  PackOptions& packOptions() { return pack_; }
  LinkModel& links() { return *links_; }

  // The structure edits that Undo and Redo step through; forgotten by open and new.
  EditHistory& edits() { return edits_; }

  // Viewer mode and another tool's lock.
  ChangeGuard& guard() { return guard_; }
  const ChangeGuard& guard() const { return guard_; }

  const std::string& systemFileName() const { return system_->systemFileName(); }
  const std::string& linkFileName() const { return links_->path(); }
  std::vector<DriveMapping>& driveMap() { return system_->drives(); }
  bool versionChanged() const { return system_->versionChanged(); }

  // Where the operations write: the log (the error log), the status line, and whether a
  // display is present (the window-state file is written only then). Null streams are silent.
  void setLog(KWOutputStream* log) { log_ = log; }
  void setStatus(KWOutputStream* status) { status_ = status; }
  void setHasDisplay(bool hasDisplay) { hasDisplay_ = hasDisplay; }
  void setWindowHooks(WindowStateHooks* hooks) { windowHooks_ = hooks; }
  // Where the operations write their log (a silent stream when none was set).
  KWOutputStream& log();

  // Empties the forest, resets the option records to their defaults and then the preferences,
  // forgets the file name, the link file and the modified state.
  void newSystem();

  // Told whenever open or new has replaced the forest (also by an open that failed after letting
  // the old system go), so that what refers to documents by file or name, such as the editors'
  // buffers, finds its nodes again whichever path replaced them.
  int addReplacedListener(std::function<void()> listener);
  void removeReplacedListener(int id) { replacedListeners_.erase(id); }

  // Opens path. interactive is true for the File menu and the command line of a windowed
  // start; false for another tool's request and batch mode (no dialogs; status "Opening
  // %1..." and "Open %1 done"). On failure *err holds the dialog text (interactive) or the
  // requester's "when loading system file..." text. Version reports of a successful open go to
  // *reports (shown to the user, then the open goes on) when given, else to the log.
  [[nodiscard]] bool openSystem(const std::string& path, bool interactive, std::string* err,
                                std::string* reports = nullptr);

  // The open of the window, in steps between which the window serves its events. beginOpen
  // reads the file, keeps the open system aside and starts on an empty one under the new name;
  // readSome reads the next lines of the tree into it; once read, the window shows the tree,
  // checks the documents (DocumentChecks) and calls endOpen. cancelOpen, at any point before
  // endOpen, brings the system kept aside back as it was. Failures are worded as openSystem's.
  [[nodiscard]] bool beginOpen(const std::string& path, std::string* err);
  enum class ReadProgress { kMore, kRead, kFailed };
  [[nodiscard]] ReadProgress readSome(size_t lines, std::string* err, std::string* reports);
  void endOpen();
  void cancelOpen();
  bool opening() const { return opening_ != nullptr; }
  // The lines of the tree read so far, and how many there are (counted when the file was read).
  size_t documentsRead() const;
  size_t documentsTotal() const;

  // Saves to systemFileName(), or to path for Save As; the questions (overwrite, create the
  // directory) are asked through ui.
  [[nodiscard]] SaveResult saveSystem(UserInterface& ui, std::string* err);
  // Saves without a person to ask, as batch commands and requests do: a missing directory is an
  // error.
  [[nodiscard]] bool saveSystem(std::string* err);
  [[nodiscard]] SaveResult saveSystemAs(const std::string& path, UserInterface& ui,
                                        std::string* err);

  // Copies the system file and its documents into directory, read-only, once the user agreed
  // that some documents may not convert.
  [[nodiscard]] SaveResult saveForViewing(const std::string& directory, UserInterface& ui,
                                          std::string* err);

  // The files the last save left alone because they had not been read completely, one note
  // each ("Group file ... not saved: it could not be read completely").
  const std::vector<std::string>& keptBackBySave() const { return keptBack_; }

  bool isModified() const { return modified_; }
  void setModified(bool modified) {
    modified_ = modified;
    viewChangesOnly_ = false;
  }
  // The view options were changed from before. A view change marks the system modified, since
  // the options are saved with it; once they are back where they were when the system was last
  // unmodified, and nothing else changed meanwhile, it is unmodified again.
  void viewOptionsChanged(const ViewOptions& before);
  bool isLinkFileModified() const { return linkFileModified_; }
  void setLinkFileModified(bool modified) { linkFileModified_ = modified; }
  // The link manager changed the links: the link file is written with the next save. A system
  // without a link file gets one beside its system file ("demo.krv" has "demo.sli").
  void linksChanged();
  // How often a save wrote the link file: an undo that finds it moved on since its edit knows
  // the file on disk no longer holds what it brings back.
  int linkFileSaves() const { return linkFileSaves_; }
  // Whether the link file named by the system file was read by the last open.
  bool linkFileLoaded() const { return linkFileLoaded_; }
  // The status report: the system file line, the link file line, one line per modified
  // document; lines end in "\n".
  std::string modifiedReport() const;
  // The File menu's Save label for the current state.
  std::string_view saveMenuLabel() const;

  // The file history (~/.krvfiles): systems opened or saved under a new name by the user,
  // newest first, at most kFileHistoryLength. Read on first use; a file that is gone is kept
  // (its disk may only be unmounted) until it drops off the end.
  static constexpr size_t kFileHistoryLength = 10;
  const std::vector<std::string>& fileHistory();
  void rememberSystemFile(const std::string& path);
  // Writes the history when it changed since it was read; true when nothing had to be written.
  [[nodiscard]] bool saveFileHistory(std::string* err);

  // The window-state file next to the system file ("<system file>.state").
  [[nodiscard]] bool writeWindowState(std::string* err);
  void applyWindowState();

 private:
  std::unique_ptr<KRVSystem> system_;
  std::unique_ptr<SystemOptions> options_;
  std::unique_ptr<LinkModel> links_;
  std::shared_ptr<LinksSection> linksSection_;
  PackOptions pack_;
  ChangeGuard guard_;
  EditHistory edits_;
  FileHistory history_;
  std::map<int, std::function<void()>> replacedListeners_;
  int nextReplacedListener_ = 0;
  void replaced();
  bool historyLoaded_ = false;
  bool historyChanged_ = false;
  bool retiredImportRead_ = false;  // the system file held header-import keys
  KWOutputStream* log_ = nullptr;
  KWOutputStream* status_ = nullptr;
  WindowStateHooks* windowHooks_ = nullptr;
  bool hasDisplay_ = false;
  std::vector<std::string> keptBack_;
  bool modified_ = false;
  bool viewChangesOnly_ = false;  // modified only by view changes, from viewBaseline_
  ViewOptions viewBaseline_;
  bool linkFileModified_ = false;
  int linkFileSaves_ = 0;
  bool linkFileLoaded_ = false;

  struct Kept;
  struct Opening;
  std::unique_ptr<Opening> opening_;

  void showStatus(std::string_view text);
  // The steps that the open at once and the open in steps share.
  [[nodiscard]] bool readForOpen(const std::string& full, bool interactive, std::string* text,
                                 std::string* err);
  [[nodiscard]] bool streamForOpen(const std::string& full, bool interactive,
                                   SystemFileStream* file, std::string* err);
  void beginOpenRead(const std::string& full);
  bool openReadFailed(const std::string& full, bool interactive, const std::string& messages,
                      std::string* err);
  void startReading(const std::string& full);
  [[nodiscard]] bool readEnded(SystemReadStatus status, const std::string& messages,
                               const std::string& full, bool interactive, std::string* err,
                               std::string* reports);
  void loadLinkFile();
  void completeOpen(const std::string& full, bool interactive, const H2SDLOptions& importBefore);
  void keepAside(Kept& kept);
  void bringBack(Kept& kept);
  void resetContents();
  void resetOptions();
  void forgetStaleTemporaries(const std::string& path);
  [[nodiscard]] SaveResult saveTo(const std::string& path, UserInterface& ui, std::string* err);
};

}  // namespace krv
