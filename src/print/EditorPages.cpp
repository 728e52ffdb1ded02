/*
 * Gets a diagram's pages printed by a running editor through the broker. The editor writes them as
 * EPS files into a temporary directory, and this code then includes those files as the pages.
 * EditorPrintServer decides the route in paginate. If an editor serves the job, page counts, names
 * and drawing come from the editor's reply and files; otherwise every call goes to the owned
 * DiagramPrintServer. The directory lasts until the next paginate or until destruction.
 */
#include "print/EditorPages.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "comm/BodyCodec.h"
#include "comm/BrokerConnection.h"
#include "comm/MessageCatalog.h"
#include "model/DocumentTypes.h"

namespace krv {

namespace {

// The ids of the running tools of a type, as the broker counts them.
std::vector<int> toolsOfType(BrokerConnection& conn, int toolType) {
  std::vector<int> ids;
  CallResult r = conn.call(0, kSEGETTOOLPID, BodyWriter().add(toolType).str(), "ViroDezadu");
  // An undelivered call, a refusal or an empty reply all give no tools.
  if (!r.delivered || r.reply.status != ReplyStatus::kSuccess || r.reply.tokens.empty()) return ids;
  long long count = 0;
  // The first token is the count and must match the tokens that follow. For example
  // {"2","17","23"} gives {17,23}. Ids that are not between 1 and 2^30−1 are skipped one by one.
  if (!BodyReader(r.reply.tokens[0]).readInt(&count) || count < 0 ||
      static_cast<std::size_t>(count) + 1 != r.reply.tokens.size())
    return ids;
  for (std::size_t i = 1; i < r.reply.tokens.size(); ++i)
    if (long long id = 0; BodyReader(r.reply.tokens[i]).readInt(&id) && id > 0 && id < (1 << 30))
      ids.push_back(static_cast<int>(id));
  return ids;
}

// The page names of an editor's reply: the count, then as many names.
bool readPageReply(const Reply& reply, std::vector<std::string>* names) {
  if (reply.status != ReplyStatus::kSuccess || reply.tokens.empty()) return false;
  long long count = 0;
  // A reply of zero pages counts as a refusal. On any refusal names stays untouched.
  if (!BodyReader(reply.tokens[0]).readInt(&count) || count < 1 ||
      count > BrokerEditorPages::kMaxPages ||
      static_cast<std::size_t>(count) + 1 != reply.tokens.size())
    return false;
  names->assign(reply.tokens.begin() + 1, reply.tokens.end());
  return true;
}

}  // namespace

bool BrokerEditorPages::printPages(int toolType, const std::string& jobText,
                                   std::vector<std::string>* pageNames) {
  BrokerConnection* conn = BrokerConnection::instance();
  // A tool type of 0 means the document kind has no editor.
  if (!conn || conn->socketFd() < 0 || toolType <= 0) return false;
  std::string body = BodyWriter().add(jobText, true).str();
  for (int id : toolsOfType(*conn, toolType)) {
    CallResult r = conn->call(id, kEditorPrintRequest, body, conn->toolNameOf(id));
    // Editors are tried in broker order, and the first whose reply parses wins.
    if (r.delivered && readPageReply(r.reply, pageNames)) return true;
  }
  return false;
}

int editorToolTypeFor(int documentType) {
  // Only the last two decimal digits of the type code choose the kind.
  switch (kindForType(documentType % 100)) {
    case NodeKind::kDiagram:
      return 6000;
    case NodeKind::kMSC:
      return 7000;
    case NodeKind::kHMSC:
    case NodeKind::kObject:
    case NodeKind::kState:
    case NodeKind::kDeploy:
      return 35000;
    default:
      return 0;
  }
}

std::string editorPageFile(const std::string& directory, int ordinal) {
  // For example ("/tmp/krvpagesAb12Cd", 2) gives "/tmp/krvpagesAb12Cd/page-2.eps".
  return directory + "/page-" + std::to_string(ordinal) + ".eps";
}

EditorPrintServer::EditorPrintServer(std::unique_ptr<DiagramPrintServer> own, PrintOptions job,
                                     EditorPageSource& source)
    : own_(std::move(own)), job_(std::move(job)), source_(source) {}

EditorPrintServer::~EditorPrintServer() { removeDirectory(); }

void EditorPrintServer::removeDirectory() {
  if (directory_.empty()) return;
  if (job_.RemoveTempFiles) {
    std::error_code ec;
    // Removal errors are ignored. The name is cleared even when the files are kept, so nothing is
    // removed later.
    std::filesystem::remove_all(directory_, ec);
  }
  directory_.clear();
}

bool EditorPrintServer::askEditor(const PrintArea& area) {
  // Paginating again discards the previous run's pictures.
  removeDirectory();
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/krvpagesXXXXXX";
  // mkdtemp fills in the XXXXXX in place inside dir's buffer.
  if (!::mkdtemp(dir.data())) return false;
  directory_ = dir;
  PrintOptions job = job_;
  job.IsOriginator = false;
  job.TempFile = directory_;
  // An absolute, normalized path lets the editor match the file no matter what its working
  // directory is.
  job.SubFile = std::filesystem::absolute(own_->fileName()).lexically_normal().string();
  job.TreeLevel = treeDepth();
  job.FramePaperFormat = "User";
  // The area is in tenths of a millimetre and the job wants millimetres, so integer division
  // truncates 1905 to 190.
  job.FrameUserPaperWidth = area.width / 10;
  job.FrameUserPaperHeight = area.height / 10;
  job.FrameMarginUpper = job.FrameMarginLower = job.FrameMarginLeft = job.FrameMarginRight = 0;
  std::string text;
  job.WriteJob(text);
  std::vector<std::string> names;
  // On refusal the old pageNames_ are kept, but served_ becomes false, so they are never read.
  if (!source_.printPages(editorToolTypeFor(own_->diagramTypeCode()), text, &names)) {
    removeDirectory();
    return false;
  }
  pageNames_ = std::move(names);
  return true;
}

bool EditorPrintServer::paginate(const PrintArea& area, std::string* err) {
  served_ = askEditor(area);
  // err is filled only by the fallback, so a refusing editor is never reported as an error.
  return served_ || own_->paginate(area, err);
}

int EditorPrintServer::pageCount() const {
  return served_ ? static_cast<int>(pageNames_.size()) : own_->pageCount();
}

std::string EditorPrintServer::pageName(int index) const {
  if (!served_) return own_->pageName(index);
  // An index out of range gives an empty name.
  return index >= 0 && index < pageCount() ? pageNames_[static_cast<std::size_t>(index)] : "";
}

PrintInfo EditorPrintServer::printInfo(int index) const {
  return served_ ? PrintServer::printInfo(index) : own_->printInfo(index);
}

void EditorPrintServer::printPage(PrintDrawable& out, int index, const PrintArea& area) {
  if (!served_) return own_->printPage(out, index, area);
  std::string err;
  if (out.includeEPS(editorPageFile(directory_, index + 1), 0, 0, &err)) return;
  // A page the editor did not leave is a note on its page, not the end of the run.
  out.setFont(FontSpec{area.fontFamily, area.textHeight});
  // The reason is written 50 units in from the left, two text heights above the bottom, and
  // clipped to the page.
  out.text(50, area.height - area.textHeight * 2, err, PrintRect{0, 0, area.width, area.height});
}

}  // namespace krv
