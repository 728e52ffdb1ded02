/*
 * Reads and writes the [LINKS] section of the system file and opens the link file it names.
 * readLine keeps the link file path in the model, made absolute against the system file's
 * directory. It also holds the listed document positions in pending_ until markEndpointDocuments
 * can number the documents with documentsInOrder and flag them. write does the reverse: it lists
 * each document that is flagged, still pending, or the file of a model endpoint, and stores the
 * path relative again. readSystemLinkFile runs the marking, then loads the link file into the
 * model.
 */
#include "links/LinksSection.h"

#include <charconv>
#include <unordered_set>

#include "app/StringCatalog.h"
#include "links/EndpointLineForm.h"
#include "links/QuotedText.h"
#include "model/SystemPaths.h"

namespace krv {

namespace {

// The directory the link file's path is relative to.
std::string systemDirectory(const KRVSystem& system) {
  const std::string& file = system.systemFileName();
  // With no system file name the current directory is used; otherwise the file's directory is
  // used, made absolute against the current directory.
  return file.empty() ? currentDirectory() : makeAbsolute(directoryOf(file), currentDirectory());
}

}  // namespace

std::vector<OFileNode*> documentsInOrder(const KRVSystem& system) {
  std::vector<OFileNode*> documents;
  system.walk([&documents](KRVNode& node) {
    if (node.isFileNode() && node.kind() != NodeKind::kHeader)
      documents.push_back(static_cast<OFileNode*>(&node));
    return true;
  });
  return documents;
}

EndpointPaths endpointPaths(const KRVSystem& system) {
  return {system.pathBase(), system.directorySettings().absolutePath};
}

void LinksSection::readLine(std::string_view key, std::string_view value,
                            KWOutputStream& warnings) {
  if (key == "File") {
    std::string path(value);
    // An empty path and a path starting with '$' are stored as written. write keeps the same rule
    // when it makes the path relative.
    if (!path.empty() && path[0] != '$') path = makeAbsolute(path, systemDirectory(system_));
    model_.setPath(std::move(path));
    return;
  }
  if (key == "Endpoints") {
    // A second Endpoints line replaces the positions of the first.
    pending_.clear();
    for (std::string_view rest = trim(value); !rest.empty(); rest = trimLeft(rest)) {
      size_t end = rest.find_first_of(" \t");
      std::string_view word = rest.substr(0, end);
      size_t position = 0;
      auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), position);
      // Each space- or tab-separated word must be wholly a number. For example, "0 x 7" keeps 0
      // and 7 and warns about "x".
      if (ec != std::errc() || p != word.data() + word.size()) {
        warnings.print(formatMessage(0, "Ignoring bad document position %1 in [LINKS]\n", {word}),
                       kLogWarning);
      } else {
        pending_.push_back(position);
      }
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    return;
  }
  warnings.print(substituteArgs("Warning: Unknown option %1 ignored\n", {key}), kLogWarning);
}

void LinksSection::markEndpointDocuments() {
  // Most systems list no endpoints, and the walk is a long one at the end of a big open.
  if (pending_.empty()) return;
  std::vector<OFileNode*> documents = documentsInOrder(system_);
  // Positions past the last document are ignored without a message.
  for (size_t position : pending_)
    if (position < documents.size()) documents[position]->setCarriesEndpoints(true);
  pending_.clear();
}

void LinksSection::write(std::string& out) const {
  std::unordered_set<std::string> files;
  for (const auto& e : model_.endpoints())
    if (endpointInFile(*e)) files.insert(e->file);
  std::unordered_set<size_t> pending(pending_.begin(), pending_.end());
  std::string list;
  std::vector<OFileNode*> documents = documentsInOrder(system_);
  for (size_t i = 0; i < documents.size(); ++i) {
    const OFileNode& d = *documents[i];
    // Positions read but not yet marked (the tree was not complete) still count.
    bool listed = d.carriesEndpoints() || pending.count(i) ||
                  (!d.fileName().empty() && files.count(d.fileName()));
    if (!listed) continue;
    if (!list.empty()) list += ' ';
    list += std::to_string(i);
  }
  out += "Endpoints=" + quoteString(list, true) + '\n';
  const std::string& path = model_.path();
  std::string stored =
      path.empty() || path[0] == '$' ? path : makeRelative(path, systemDirectory(system_));
  out += "File=" + quoteString(stored) + '\n';
}

bool readSystemLinkFile(KRVSystem& system, LinkModel& model, LinksSection& section,
                        KWOutputStream& log, KWOutputStream* status) {
  // The marking runs first, whether or not there is a link file. The model is emptied before any
  // load, so a system with no path ends up with no links.
  section.markEndpointDocuments();
  model.clearContents();
  if (model.path().empty()) return true;
  if (status) status->print(formatMessage(0, "Processing link file %1...", {model.path()}) + "\n");
  std::string err;
  if (openLinkFile(model.path(), false, model, endpointPaths(system), log, nullptr, &err))
    return true;
  log.print(err + "\n", kLogError);
  return false;
}

std::shared_ptr<LinksSection> installLinksSection(KRVSystem& system, LinkModel& model) {
  auto section = std::make_shared<LinksSection>(system, model);
  system.registerSection("[LINKS]", section);
  return section;
}

}  // namespace krv
