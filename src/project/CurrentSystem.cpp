#include "project/CurrentSystem.h"

#include <filesystem>
#include <system_error>

#include "app/AtomicFile.h"
#include "app/PathNames.h"
#include "app/Preferences.h"
#include "app/StringCatalog.h"
#include "links/LinkFile.h"
#include "links/LinksSection.h"
#include "model/DocumentTypes.h"
#include "model/SystemFileReader.h"
#include "model/SystemFileWriter.h"
#include "project/DocumentCheck.h"
#include "project/HeadlessUserInterface.h"
#include "project/QuestionDriver.h"
#include "project/editing/EditHistory.h"

namespace krv {

namespace {

std::string absolutePath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

}  // namespace

CurrentSystem::CurrentSystem()
    : system_(std::make_unique<KRVSystem>()),
      options_(std::make_unique<SystemOptions>()),
      links_(std::make_unique<LinkModel>()) {
  options_->attach(*system_);
  // [H2SDLOPTIONS] is read as ever, and noted: the header import it steers is retired.
  system_->registerSection(std::string(options_->h2sdl.sectionName()),
                           std::make_shared<OptionSectionHandler>(
                               options_->h2sdl, [this] { retiredImportRead_ = true; }));
  linksSection_ = installLinksSection(*system_, *links_);
}

CurrentSystem& CurrentSystem::instance() {
  static CurrentSystem current;
  return current;
}

KWOutputStream& CurrentSystem::log() { return log_ ? *log_ : nullOutputStream(); }

void CurrentSystem::showStatus(std::string_view text) {
  if (status_) status_->print(std::string(text) + "\n");
}

void CurrentSystem::resetContents() {
  edits_.clear();
  system_->clear();
  system_->drives().clear();
  system_->keptSections().clear();
  system_->setSystemFileName({});
  system_->setVersionChanged(false);
  links_->clear();
  resetOptions();
  modified_ = false;
  linkFileModified_ = false;
  linkFileLoaded_ = false;
}

void CurrentSystem::resetOptions() {
  options_->reset();
  pack_.SetDefaults();
  pack_.LoadPreferences();
  retiredImportRead_ = false;
}

// A save stopped while it wrote its temporary file leaves it beside the system file for good;
// the next open or save of that file takes such leftovers away.
void CurrentSystem::forgetStaleTemporaries(const std::string& path) {
  for (const std::string& stale : removeStaleTemporaries(path))
    log().print(substituteArgs("Removed %1, left by a save that did not finish\n", {stale}));
}

void CurrentSystem::newSystem() {
  resetContents();
  options_->directories.BaseDirectory.clear();
  replaced();
}

int CurrentSystem::addReplacedListener(std::function<void()> listener) {
  replacedListeners_.emplace(++nextReplacedListener_, std::move(listener));
  return nextReplacedListener_;
}

void CurrentSystem::replaced() {
  for (auto& [id, listener] : replacedListeners_) listener();
}

bool CurrentSystem::readForOpen(const std::string& full, bool interactive, std::string* text,
                                std::string* err) {
  beginOpenRead(full);
  // The file is read and its header looked at before the open system is let go of: a mistyped
  // path or a file of another kind leaves the user's system as it was.
  std::string messages;
  if (readWholeFile(full, text, &messages) && hasSystemFileHeader(*text, &messages)) return true;
  return openReadFailed(full, interactive, messages, err);
}

bool CurrentSystem::streamForOpen(const std::string& full, bool interactive, SystemFileStream* file,
                                  std::string* err) {
  beginOpenRead(full);
  std::string messages;
  if (file->open(full, &messages) && file->hasHeader(&messages)) return true;
  return openReadFailed(full, interactive, messages, err);
}

void CurrentSystem::beginOpenRead(const std::string& full) {
  log().print(substituteArgs(texts::kOpeningSystem, {full}));
  // The status line follows the open step by step and ends with its outcome, so that it never
  // shows a step that is over.
  showStatus(substituteArgs(texts::kStatusOpening, {full}));
}

bool CurrentSystem::openReadFailed(const std::string& full, bool interactive,
                                   const std::string& messages, std::string* err) {
  // Ended as a line: a reason left pending in the log would never reach it.
  log().print(messages.empty() || messages.back() == '\n' ? messages : messages + "\n");
  showStatus(substituteArgs(texts::kStatusOpenFailed, {full}));
  *err = interactive ? substituteArgs(texts::kOpenFailed, {full})
                     : substituteArgs(texts::kLoadFailedForRequester, {full, messages});
  return false;
}

void CurrentSystem::startReading(const std::string& full) {
  resetContents();
  options_->directories.BaseDirectory = directoryOf(full);
  system_->setSystemFileName(full);
  forgetStaleTemporaries(full);
}

bool CurrentSystem::readEnded(SystemReadStatus status, const std::string& messages,
                              const std::string& full, bool interactive, std::string* err,
                              std::string* reports) {
  if (status == SystemReadStatus::kNoHeader) {
    log().print(messages.empty() || messages.back() == '\n' ? messages : messages + "\n");
    resetContents();
    replaced();
    showStatus(substituteArgs(texts::kStatusOpenFailed, {full}));
    *err = interactive ? substituteArgs(texts::kOpenFailed, {full})
                       : substituteArgs(texts::kLoadFailedForRequester, {full, messages});
    return false;
  }
  const bool versionReport = status == SystemReadStatus::kVersionReport;
  if (reports) *reports = versionReport ? messages : std::string();
  if (versionReport && !reports) log().print(messages);
  linksSection_->markEndpointDocuments();
  applyWindowState();
  return true;
}

void CurrentSystem::loadLinkFile() {
  if (links_->path().empty()) return;
  const std::string linkFile = links_->path();
  log().print(substituteArgs(texts::kProcessingLinkFile, {linkFile}) + "\n");
  std::string linkErr;
  linkFileLoaded_ =
      openLinkFile(linkFile, false, *links_, endpointPaths(*system_), log(), status_, &linkErr);
  if (!linkFileLoaded_) log().print(linkErr + "\n");
}

void CurrentSystem::completeOpen(const std::string& full, bool interactive,
                                 const H2SDLOptions& importBefore) {
  // Only settings the file changes are worth the warning. Every save writes the section's keys
  // that have no preference or all of them (Trellisor*AllPreferences), so a system saved here
  // holds the keys at the values the user's settings give, and would warn at every open.
  if (retiredImportRead_ && !(options_->h2sdl == importBefore)) log().print(texts::kH2SDLWarning);
  log().print(texts::kOpenComplete);
  showStatus(interactive ? texts::kOpenComplete.substr(0, texts::kOpenComplete.size() - 1)
                         : substituteArgs(texts::kStatusOpenDone, {full}));
  // Requests of other tools and batch runs are not the user's choices.
  if (interactive) rememberSystemFile(full);
}

bool CurrentSystem::openSystem(const std::string& path, bool interactive, std::string* err,
                               std::string* reports) {
  const std::string full = absolutePath(path);
  std::string messages;
  // Read a block at a time: the file's text is never held whole beside the nodes.
  SystemFileStream file;
  if (!streamForOpen(full, interactive, &file, err)) return false;
  startReading(full);
  // What the user's own settings give, before the file has its say.
  const H2SDLOptions importBefore = options_->h2sdl;
  const SystemReadStatus status = readSystemFile(file, *system_, true, log(), &messages);
  if (!readEnded(status, messages, full, interactive, err, reports)) return false;
  (void)checkDocuments(*system_, log());  // page nodes are not stored, so no change to save
  replaced();
  loadLinkFile();
  completeOpen(full, interactive, importBefore);
  return true;
}

namespace {

std::string linkFileBeside(const std::string& systemFile) {
  std::string base = systemFile;
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".krv") == 0)
    base.resize(base.size() - 4);
  return base + ".sli";
}

}  // namespace

void CurrentSystem::linksChanged() {
  linkFileModified_ = true;
  if (!links_->path().empty() || systemFileName().empty()) return;
  links_->setPath(linkFileBeside(systemFileName()));
  linkFileLoaded_ = true;
  setModified(true);  // the system file is to name its new link file
}

// What an open in steps keeps of the system it replaces, to bring it back when cancelled.
struct CurrentSystem::Kept {
  KRVSystem::Contents contents;
  SystemOptions options;
  PackOptions pack;
  LinkModel links;
  EditHistory edits;
  bool modified = false;
  bool viewChangesOnly = false;
  ViewOptions viewBaseline;
  bool linkFileModified = false;
  bool linkFileLoaded = false;
  bool retiredImportRead = false;
  std::vector<std::string> keptBack;
};

struct CurrentSystem::Opening {
  std::string path;
  std::string text;  // the reading's view into it stays valid: the string is not touched again
  std::unique_ptr<SystemFileReading> reading;
  H2SDLOptions importBefore;
  size_t total = 0;
  Kept kept;
};

void CurrentSystem::keepAside(Kept& kept) {
  system_->swapContents(kept.contents);
  kept.options.copyValuesFrom(*options_);
  kept.pack = pack_;
  std::swap(kept.links, *links_);
  std::swap(kept.edits, edits_);
  kept.modified = modified_;
  kept.viewChangesOnly = viewChangesOnly_;
  kept.viewBaseline = viewBaseline_;
  kept.linkFileModified = linkFileModified_;
  kept.linkFileLoaded = linkFileLoaded_;
  kept.retiredImportRead = retiredImportRead_;
  std::swap(kept.keptBack, keptBack_);
}

void CurrentSystem::bringBack(Kept& kept) {
  system_->clear();
  links_->clear();
  edits_.clear();
  system_->swapContents(kept.contents);
  options_->copyValuesFrom(kept.options);
  pack_ = kept.pack;
  std::swap(kept.links, *links_);
  std::swap(kept.edits, edits_);
  modified_ = kept.modified;
  viewChangesOnly_ = kept.viewChangesOnly;
  viewBaseline_ = kept.viewBaseline;
  linkFileModified_ = kept.linkFileModified;
  linkFileLoaded_ = kept.linkFileLoaded;
  retiredImportRead_ = kept.retiredImportRead;
  std::swap(kept.keptBack, keptBack_);
}

bool CurrentSystem::beginOpen(const std::string& path, std::string* err) {
  auto opening = std::make_unique<Opening>();
  opening->path = absolutePath(path);
  if (!readForOpen(opening->path, true, &opening->text, err)) return false;
  opening->total = countDocumentLines(opening->text);
  keepAside(opening->kept);
  startReading(opening->path);
  opening->importBefore = options_->h2sdl;
  // The rows are made while the tree is read, and the view options that shape them come after
  // the tree in the file.
  const std::string viewSection(options_->view.sectionName());
  if (SectionHandler* view = system_->sectionHandler(viewSection))
    readSectionAhead(opening->text, viewSection, *view);
  opening->reading = std::make_unique<SystemFileReading>(opening->text, *system_, log());
  (void)opening->reading->start();  // the header was found above
  opening_ = std::move(opening);
  return true;
}

CurrentSystem::ReadProgress CurrentSystem::readSome(size_t lines, std::string* err,
                                                    std::string* reports) {
  if (!opening_) return ReadProgress::kFailed;
  SystemFileReading& reading = *opening_->reading;
  if (!reading.readSome(lines)) return ReadProgress::kMore;
  if (readEnded(reading.status(), reading.messages(), opening_->path, true, err, reports)) {
    replaced();
    return ReadProgress::kRead;
  }
  // A file that has its header reads to its end, so this is not expected; the system it
  // replaced is gone as in an open at once.
  opening_.reset();
  return ReadProgress::kFailed;
}

void CurrentSystem::endOpen() {
  if (!opening_) return;
  std::unique_ptr<Opening> opening = std::move(opening_);
  loadLinkFile();
  completeOpen(opening->path, true, opening->importBefore);
}

void CurrentSystem::cancelOpen() {
  if (!opening_) return;
  std::unique_ptr<Opening> opening = std::move(opening_);
  opening->reading.reset();
  bringBack(opening->kept);
  log().print(texts::kOpenCancelled);
  replaced();
}

size_t CurrentSystem::documentsRead() const {
  return opening_ ? opening_->reading->documentsRead() : 0;
}

size_t CurrentSystem::documentsTotal() const { return opening_ ? opening_->total : 0; }

CurrentSystem::~CurrentSystem() = default;

SaveResult CurrentSystem::saveTo(const std::string& path, UserInterface& ui, std::string* err) {
  const std::string directory = directoryOf(path);
  std::error_code ec;
  if (!directory.empty() && !std::filesystem::is_directory(directory, ec)) {
    if (askUser(ui, QuestionId::kCreateDirectories, directory) != Answer::kYes)
      return SaveResult::kCancelled;
    std::filesystem::create_directories(directory, ec);
    if (ec || !std::filesystem::is_directory(directory, ec)) {
      *err = std::string(texts::kCouldNotCreateDirectory);
      return SaveResult::kFailed;
    }
  }
  showStatus(texts::kStatusSaving);
  std::string reason;
  const std::string previousName = system_->systemFileName();
  forgetStaleTemporaries(path);
  keptBack_.clear();
  // Links made before the system had a file get their link file with its first save.
  if (linkFileModified_ && links_->path().empty() && !links_->links().empty()) {
    links_->setPath(linkFileBeside(path));
    linkFileLoaded_ = true;
  }
  if (!saveSystemFile(*system_, path, &reason, &keptBack_)) {
    system_->setSystemFileName(previousName);  // a failed Save As leaves the system where it was
    *err = substituteArgs(texts::kCanNotSave, {path, reason});
    return SaveResult::kFailed;
  }
  showStatus(texts::kStatusSaved);
  if (!keptBack_.empty()) {
    std::string notes;
    for (const std::string& note : keptBack_) notes += note + "\n";
    log().print(notes, kLogWarning);
    ui.showError("Trellisor", notes);
  }
  modified_ = false;
  system_->setVersionChanged(false);
  // Edits in the window move and drop link endpoints too; saving only the system file would
  // leave the link file naming the old places. A link file that could not be read stays as it is.
  if (linkFileModified_ && linkFileLoaded_ && !linkFileName().empty()) {
    if (!saveLinkFile(linkFileName(), *links_, endpointPaths(*system_), nullptr, &reason)) {
      *err = substituteArgs(texts::kCanNotSave, {linkFileName(), reason});
      return SaveResult::kFailed;
    }
    linkFileModified_ = false;
    ++linkFileSaves_;
  }
  if (hasDisplay_ && !writeWindowState(&reason))
    log().print(substituteArgs(texts::kCanNotSave, {windowStateFileName(path), reason}) + "\n");
  return SaveResult::kSaved;
}

SaveResult CurrentSystem::saveSystem(UserInterface& ui, std::string* err) {
  if (systemFileName().empty()) {
    *err = substituteArgs(texts::kCanNotSave, {"", "no file name"});
    return SaveResult::kFailed;
  }
  return saveTo(systemFileName(), ui, err);
}

bool CurrentSystem::saveSystem(std::string* err) {
  HeadlessUserInterface ui;
  SaveResult result = saveSystem(ui, err);
  if (result == SaveResult::kCancelled) *err = ui.lastError();
  return result == SaveResult::kSaved;
}

SaveResult CurrentSystem::saveSystemAs(const std::string& path, UserInterface& ui,
                                       std::string* err) {
  const std::string full = absolutePath(path);
  std::error_code ec;
  if (std::filesystem::exists(full, ec) &&
      askUser(ui, QuestionId::kOverwrite, full) != Answer::kYes)
    return SaveResult::kCancelled;
  const std::string oldBase = options_->directories.BaseDirectory;
  options_->directories.BaseDirectory = directoryOf(full);
  SaveResult result = saveTo(full, ui, err);
  if (result != SaveResult::kSaved) options_->directories.BaseDirectory = oldBase;
  if (result == SaveResult::kSaved) rememberSystemFile(full);
  return result;
}

void CurrentSystem::viewOptionsChanged(const ViewOptions& before) {
  if (!modified_) {
    viewBaseline_ = before;
    viewChangesOnly_ = true;
    modified_ = true;
  }
  if (viewChangesOnly_ && options().view == viewBaseline_) {
    modified_ = false;
    viewChangesOnly_ = false;
  }
}

const std::vector<std::string>& CurrentSystem::fileHistory() {
  if (!historyLoaded_) {
    historyLoaded_ = true;
    (void)history_.loadFileHistory();  // no file yet is an empty history
  }
  return history_.files();
}

void CurrentSystem::rememberSystemFile(const std::string& path) {
  (void)fileHistory();
  auto& files = history_.files();
  if (!files.empty() && files.front() == path) return;
  std::erase(files, path);
  files.insert(files.begin(), path);
  if (files.size() > kFileHistoryLength) files.resize(kFileHistoryLength);
  historyChanged_ = true;
}

bool CurrentSystem::saveFileHistory(std::string* err) {
  if (!historyChanged_) return true;
  if (!history_.saveFileHistory(err)) return false;
  historyChanged_ = false;
  return true;
}

std::string CurrentSystem::modifiedReport() const {
  std::string out(modified_ ? texts::kSystemModified : texts::kSystemNotModified);
  out += '\n';
  if (linkFileModified_) out.append(texts::kLinkFileModified).push_back('\n');
  system_->walk([&](KRVNode& node) {
    if (!node.isFileNode()) return true;
    auto& file = static_cast<OFileNode&>(node);
    if (!file.openDocument() || !file.openDocument()->modified) return true;
    if (file.fileName().empty())
      out += substituteArgs(texts::kDiagramModifiedUnconnected, {file.name()});
    else if (file.name().empty())
      out += substituteArgs(texts::kDiagramModified, {file.fileName()});
    else
      out += substituteArgs(texts::kDiagramTypeNameModified,
                            {typeDisplayName(file.type()), file.name()});
    out += '\n';
    return true;
  });
  return out;
}

std::string_view CurrentSystem::saveMenuLabel() const {
  return modified_ ? texts::kSaveMenu : texts::kSaveMenuNotNeeded;
}

bool CurrentSystem::writeWindowState(std::string* err) {
  if (!windowHooks_ || systemFileName().empty()) return true;
  return writeFileAtomically(windowStateFileName(systemFileName()),
                             writeWindowStateText(windowHooks_->currentWindowState()), err);
}

void CurrentSystem::applyWindowState() {
  if (!windowHooks_ || systemFileName().empty()) return;
  std::string text, err;
  if (!readWholeFile(windowStateFileName(systemFileName()), &text, &err)) return;
  if (!preferenceBool("Trellisor*MoveWindow", false)) return;
  windowHooks_->moveWindows(readWindowStateText(text));
}

}  // namespace krv
