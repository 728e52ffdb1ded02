/*
 * Reads and writes the text form of a link model and its local link-file list. Reader checks the
 * header and then, for a link file, takes endpoint records until a links marker. After that it
 * takes link lines, each followed by a comment line, turning file endpoint numbers into indices
 * through byNumber_. mergeInto puts the content into the model either by replacing it or by adding
 * only endpoints and links it lacks. writeLinkFile renumbers the model so link lines refer to the
 * numbers it writes. openLinkFile and saveLinkFile add disk access and the review data.
 */
#include "links/LinkFile.h"

#include <charconv>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/AtomicFile.h"
#include "app/StringCatalog.h"
#include "links/EndpointLineForm.h"
#include "links/LinkFileRecords.h"
#include "links/LinkManager.h"
#include "links/LinkReviews.h"
#include "links/QuotedText.h"
#include "model/SystemFileSections.h"
#include "model/SystemPaths.h"

namespace krv {

namespace {

bool keepsPath(std::string_view file) {
  return file.empty() || file[0] == '$' || file == kUnconnectedFile;
}

bool parseNumber(std::string_view text, long long* out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  // The whole text must be the number; empty text is refused.
  return ec == std::errc() && p == text.data() + text.size() && !text.empty();
}

struct ReadLink {
  // Indices into ReadContent::endpoints, not the numbers used in the file.
  size_t from = 0;
  size_t to = 0;
  std::string name;
  std::string comment;
};

// The content of a link file before it goes into the model.
struct ReadContent {
  std::vector<LinkEndpoint> endpoints;
  std::vector<ReadLink> links;
};

class Reader {
 public:
  Reader(std::string_view text, const EndpointPaths& paths, std::string_view source,
         KWOutputStream& log)
      : records_(text), paths_(paths), source_(source), log_(log) {}

  // 0: not a link file; 1: a link file; 2: a local link file.
  int readHeader();
  void readBody(ReadContent* content);
  void readLocalLines(std::vector<std::string>* lines);
  // Lines that could not be taken in: the model holds less than the file.
  int problems() const { return problems_; }

 private:
  void endpointRecord(std::string_view record, ReadContent* content);
  bool linkRecord(std::string_view record, ReadLink* link);
  // Each warning counts as a problem, which readLinkFile uses to mark a replaced model as
  // incompletely read.
  void warn(std::string_view reason) {
    ++problems_;
    reportMessage(
        log_, kLogWarning, 0,
        formatMessage(0, "Link file %1, line %2: %3\n", {source_, std::to_string(line_), reason}));
  }

  LinkFileRecords records_;
  const EndpointPaths& paths_;
  std::string_view source_;
  KWOutputStream& log_;
  std::string record_;
  int line_ = 0;
  int problems_ = 0;
  // File endpoint number to index in ReadContent::endpoints. It is filled by endpointRecord and
  // read by linkRecord, so links can only name endpoints listed before the links marker.
  std::unordered_map<long long, size_t> byNumber_;
};

int Reader::readHeader() {
  if (!records_.next(&record_, &line_)) return 0;
  if (record_ == "[ENDPOINTS]" || record_ == "Endpoints:") return 1;
  if (record_ == "[LOCALLINKFILE]") return 2;
  return 0;
}

void Reader::readLocalLines(std::vector<std::string>* lines) {
  std::string_view l;
  while (records_.nextLine(&l)) {
    l = trim(l);
    if (!l.empty()) lines->emplace_back(l);
  }
}

void Reader::endpointRecord(std::string_view record, ReadContent* content) {
  // Example: in 12 (SDL, -b 7) "Start" 3 the number 12 ends at the blank, and the rest is parsed
  // as the endpoint's line form.
  size_t end = record.find_first_of(" \t(");
  long long number = 0;
  if (!parseNumber(record.substr(0, end), &number)) return warn("bad endpoint number");
  LinkEndpoint e;
  std::string reason;
  if (!parseEndpoint(record.substr(end == std::string_view::npos ? record.size() : end), &e,
                     &reason))
    return warn("bad endpoint: " + reason);
  // When a number is repeated, the first endpoint keeps it and the later record is dropped.
  if (!byNumber_.emplace(number, content->endpoints.size()).second)
    return warn("endpoint number " + std::to_string(number) + " used twice");
  if (endpointInFile(e)) e.file = paths_.full(e.file);
  content->endpoints.push_back(std::move(e));
}

bool Reader::linkRecord(std::string_view record, ReadLink* link) {
  // Example: 3 5 "calls" links the endpoints numbered 3 and 5, under the name calls.
  long long numbers[2] = {0, 0};
  size_t* ends[2] = {&link->from, &link->to};
  std::string_view rest = record;
  for (int i = 0; i < 2; ++i) {
    rest = trimLeft(rest);
    size_t end = rest.find_first_of(" \t");
    if (!parseNumber(rest.substr(0, end), &numbers[i])) {
      warn("bad link line");
      return false;
    }
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  link->name = unquoteText(rest);
  for (int i = 0; i < 2; ++i) {
    auto it = byNumber_.find(numbers[i]);
    if (it == byNumber_.end()) {
      warn("link refers to unknown endpoint " + std::to_string(numbers[i]));
      return false;
    }
    *ends[i] = it->second;
  }
  return true;
}

void Reader::readBody(ReadContent* content) {
  bool inLinks = false;
  while (records_.next(&record_, &line_)) {
    if (!inLinks) {
      if (record_ == "[LINKS]" || record_ == "Links:")
        inLinks = true;
      else
        endpointRecord(record_, content);
      continue;
    }
    ReadLink link;
    bool ok = linkRecord(record_, &link);
    // The comment belongs to its link line even when that line is unusable.
    if (records_.next(&record_, &line_)) link.comment = unquoteText(record_);
    if (ok) content->links.push_back(std::move(link));
  }
  if (records_.unterminated()) warn("a quoted text is not closed before the end of the file");
}

// The identity sameEndpoint compares, as a hash key.
std::string endpointKey(const LinkEndpoint& e) {
  // The NUL separators keep neighbouring fields from running into one another. Endpoints in files
  // are keyed by file, and others by their connected state and buffer.
  std::string key = e.type;
  key += '\0';
  if (endpointInFile(e)) {
    key += 'f';
    key += e.file;
  } else {
    key += e.connected ? 'c' : 'b';
    key += std::to_string(e.bufferId);
  }
  key += '\0';
  key += e.objectReference;
  key += '\0';
  key += std::to_string(e.identifier);
  return key;
}

std::string linkKey(const LinkEndpoint* from, const LinkEndpoint* to, std::string_view name) {
  // Uses endpoint addresses. This only works because mergeInto maps each read endpoint to the
  // model endpoint it matches.
  std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(from));
  key += ' ';
  key += std::to_string(reinterpret_cast<std::uintptr_t>(to));
  key += ' ';
  key += name;
  return key;
}

void mergeInto(LinkModel& model, ReadContent& content, bool merge) {
  // Without merge the model is cleared and each read endpoint is added, duplicates included. With
  // merge, endpoints with a known key are reused and links with the same ends and name are
  // skipped.
  if (!merge) model.clearContents();
  std::unordered_map<std::string, LinkEndpoint*> known;
  std::unordered_set<std::string> knownLinks;
  if (merge) {
    for (const auto& e : model.endpoints()) known.emplace(endpointKey(*e), e.get());
    for (const auto& l : model.links()) knownLinks.insert(linkKey(l->from, l->to, l->name));
  }
  std::vector<LinkEndpoint*> mapped;
  mapped.reserve(content.endpoints.size());
  for (LinkEndpoint& e : content.endpoints) {
    if (!merge) {
      mapped.push_back(model.addEndpoint(std::move(e)));
      continue;
    }
    auto [it, added] = known.emplace(endpointKey(e), nullptr);
    if (added) it->second = model.addEndpoint(std::move(e));
    mapped.push_back(it->second);
  }
  for (ReadLink& l : content.links) {
    LinkEndpoint* from = mapped[l.from];
    LinkEndpoint* to = mapped[l.to];
    if (merge && !knownLinks.insert(linkKey(from, to, l.name)).second) continue;
    model.addLink(from, to, std::move(l.name), std::move(l.comment));
  }
  model.renumber();
}

}  // namespace

std::string EndpointPaths::stored(std::string_view file) const {
  if (keepsPath(file) || absolute || base.empty()) return std::string(file);
  // Example: a relative result of $x is written as ./$x, so it is not read back as a "$" reference
  // kept as it stands.
  std::string relative = makeRelative(file, base);
  // A relative path must not read back as a "$" reference.
  if (!relative.empty() && relative[0] == '$') relative.insert(0, "./");
  return relative;
}

std::string EndpointPaths::full(std::string_view file) const {
  if (keepsPath(file) || base.empty()) return std::string(file);
  std::string path = makeAbsolute(file, base);
  // One spelling per file, whether or not the path needed cleaning: no trailing slash.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool readLinkFile(std::string_view text, bool merge, LinkModel& model, const EndpointPaths& paths,
                  std::string_view sourceName, KWOutputStream& log, std::string* err) {
  Reader reader(text, paths, sourceName, log);
  switch (reader.readHeader()) {
    case 1: {
      ReadContent content;
      reader.readBody(&content);
      mergeInto(model, content, merge);
      // Only a replaced model is marked; merging into a model keeps the mark it had.
      if (!merge) model.setReadIncomplete(reader.problems() > 0);
      return true;
    }
    case 2: {
      LocalLinkFileList& local = model.localList();
      std::vector<std::string> lines;
      reader.readLocalLines(&lines);
      local.name = std::string(sourceName);
      if (!merge) {
        local.lines = std::move(lines);
        return true;
      }
      // Merging adds the lines the list does not hold yet.
      std::unordered_set<std::string> known(local.lines.begin(), local.lines.end());
      for (std::string& line : lines)
        if (known.insert(line).second) local.lines.push_back(std::move(line));
      return true;
    }
    default:
      *err = formatMessage(0, "Error when loading link file\n%1\nUnrecognized file format",
                           {sourceName});
      return false;
  }
}

std::string writeLinkFile(LinkModel& model, const EndpointPaths& paths) {
  model.renumber();
  std::string out;
  const LocalLinkFileList& local = model.localList();
  // A model holding a local list is written as that list alone, without endpoints or links.
  if (!local.name.empty()) {
    out += "[LOCALLINKFILE]\n";
    for (const std::string& line : local.lines) out += line + '\n';
    return out;
  }
  out += "[ENDPOINTS]\n";
  for (const auto& e : model.endpoints()) {
    out += std::to_string(e->number);
    out += ' ';
    if (e->connected && !keepsPath(e->file) && !paths.absolute) {
      // Copies the endpoint so the model keeps its full path while a relative one is written.
      LinkEndpoint stored = *e;
      stored.file = paths.stored(e->file);
      appendEndpoint(out, stored);
    } else {
      appendEndpoint(out, *e);
    }
    out += '\n';
  }
  out += "[LINKS]\n";
  for (const auto& l : model.links()) {
    out += std::to_string(l->from->number) + ' ' + std::to_string(l->to->number) + ' ';
    out += quoteString(l->name, true);
    out += '\n';
    out += quoteString(l->comment, true);
    out += '\n';
  }
  return out;
}

bool openLinkFile(const std::string& path, bool merge, LinkModel& model, const EndpointPaths& paths,
                  KWOutputStream& log, KWOutputStream* status, std::string* err) {
  if (status) status->print(formatMessage(0, "Opening link file...") + "\n");
  std::string text, reason;
  if (!readWholeFile(path, &text, &reason)) {
    *err = formatMessage(0, "Could not open link file\n%1", {path});
    return false;
  }
  if (!readLinkFile(text, merge, model, paths, path, log, err)) return false;
  // Merged links that were never reviewed get the current time. Path and reviews are taken only
  // when the model is replaced.
  if (merge) {
    // Links merged in are made as far as this model knows, now.
    const std::int64_t now = linkClockNow();
    for (const auto& l : model.links())
      if (l->reviewed == 0) l->reviewed = now;
    return true;
  }
  model.setPath(path);
  loadLinkReviews(model, paths);
  return true;
}

bool saveLinkFile(const std::string& path, LinkModel& model, const EndpointPaths& paths,
                  KWOutputStream* status, std::string* err) {
  // Saving back over a file that was read incompletely would drop the lines that could not be
  // read, so it is refused; saving under another path is allowed.
  if (model.readIncomplete() && path == model.path()) {
    *err = formatMessage(0, "Link file not saved: it could not be read completely");
    return false;
  }
  if (status) status->print(formatMessage(0, "Saving link file...") + "\n");
  if (!writeFileAtomically(path, writeLinkFile(model, paths), err)) return false;
  model.setPath(path);
  return saveLinkReviews(model, paths, err);
}

}  // namespace krv
