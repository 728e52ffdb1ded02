/*
 * Saves and restores each link's review time and suspect flag in a file beside the link file.
 * Writing puts one line per link in model order; reading maps the key of each good line, its
 * endpoints with full files and its name, to its record, then gives each model link the record of
 * its own key. loadLinkReviews then marks links whose documents changed after their review time.
 */
#include "links/LinkReviews.h"

#include <sys/stat.h>

#include <charconv>
#include <unordered_map>

#include "app/AtomicFile.h"
#include "links/EndpointLineForm.h"
#include "links/LinkManager.h"
#include "links/LinkText.h"
#include "links/QuotedText.h"
#include "model/SystemPaths.h"

namespace krv {

namespace {

constexpr std::string_view kHeader = "[REVIEWS]";

// Only a file endpoint's file is changed, to the form the link file stores.
LinkEndpoint storedForm(const LinkEndpoint& e, const EndpointPaths& paths) {
  LinkEndpoint s = e;
  if (endpointInFile(e)) s.file = paths.stored(e.file);
  return s;
}

// The key that finds a link again: its endpoints with full files, and its name.
std::string keyOf(const LinkEndpoint& from, const LinkEndpoint& to, const std::string& name) {
  // Read lines get their files made full again before this key is formed, so they match model
  // links; duplicate lines share a key and the later one wins.
  return formatEndpoint(from) + '\n' + formatEndpoint(to) + '\n' + name;
}

struct Record {
  std::int64_t reviewed = 0;
  bool suspect = false;
};

// Skips blanks, then takes up to the next blank: "  12 1 (" gives 12 and leaves " 1 (". False when
// nothing is left.
bool readWord(std::string_view* rest, std::string_view* word) {
  std::string_view r = trimLeft(*rest);
  size_t end = 0;
  while (end < r.size() && !isSpaceChar(r[end])) ++end;
  if (end == 0) return false;
  *word = r.substr(0, end);
  *rest = r.substr(end);
  return true;
}

}  // namespace

std::string reviewFileName(std::string_view linkFile) { return std::string(linkFile) + ".reviews"; }

std::string writeLinkReviews(const LinkModel& model, const EndpointPaths& paths) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& l : model.links()) {
    out += std::to_string(l->reviewed);
    out += l->suspect ? " 1 " : " 0 ";
    std::string text =
        formatLinkText(storedForm(*l->from, paths), storedForm(*l->to, paths), l->name, "");
    text.erase(text.size() - 3);  // the empty comment and its blank
    out += text;
    out += '\n';
  }
  return out;
}

void readLinkReviews(std::string_view text, LinkModel& model, const EndpointPaths& paths,
                     std::int64_t unrecorded) {
  std::unordered_map<std::string, Record> records;
  bool first = true;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (line.empty()) continue;
    if (first) {
      first = false;
      // A text without the header changes no link, whereas an empty text gives every link the
      // unrecorded time.
      if (line != kHeader) return;
      continue;
    }
    std::string_view rest = line, time, flag;
    Record r;
    if (!readWord(&rest, &time) || !readWord(&rest, &flag) || (flag != "0" && flag != "1"))
      continue;
    auto [p, ec] = std::from_chars(time.data(), time.data() + time.size(), r.reviewed);
    // The whole word must be a number: "12x" skips the line.
    if (ec != std::errc() || p != time.data() + time.size()) continue;
    r.suspect = flag == "1";
    LinkText link;
    size_t used = 0;
    std::string err;
    // The comment is not recorded: the line ends after the name.
    std::string withComment = std::string(rest) + " \"\"";
    // parseLinkText needs a comment, so an empty one was added back.
    if (!parseLinkText(withComment, &link, &used, &err)) continue;
    for (LinkEndpoint* e : {&link.from, &link.to})
      if (endpointInFile(*e)) e->file = paths.full(e->file);
    records[keyOf(link.from, link.to, link.name)] = r;
  }
  for (const auto& l : model.links()) {
    auto it = records.find(keyOf(*l->from, *l->to, l->name));
    if (it == records.end()) {
      l->reviewed = unrecorded;
      l->suspect = false;
    } else {
      l->reviewed = it->second.reviewed;
      l->suspect = it->second.suspect;
    }
  }
}

void markLinksOfNewerDocuments(LinkModel& model) {
  std::unordered_map<std::string, std::int64_t> changed;  // file -> modification time
  auto modified = [&changed](const LinkEndpoint& e) -> std::int64_t {
    // Each file is stat'ed once, however many links use it; buffer endpoints give 0.
    if (!endpointInFile(e)) return 0;
    auto it = changed.find(e.file);
    if (it != changed.end()) return it->second;
    struct stat st {};
    std::int64_t t = 0;
    if (::stat(e.file.c_str(), &st) == 0)
      t = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    changed.emplace(e.file, t);
    return t;
  };
  for (const auto& l : model.links())
    if (!l->suspect && (modified(*l->from) > l->reviewed || modified(*l->to) > l->reviewed))
      l->suspect = true;
}

void loadLinkReviews(LinkModel& model, const EndpointPaths& paths) {
  std::string text, reason;
  const std::int64_t now = linkClockNow();
  // Without a path or a readable review file, every link counts as reviewed now and not suspect,
  // and no document is checked.
  if (model.path().empty() || !readWholeFile(reviewFileName(model.path()), &text, &reason)) {
    readLinkReviews("", model, paths, now);
    return;
  }
  readLinkReviews(text, model, paths, now);
  markLinksOfNewerDocuments(model);
}

bool saveLinkReviews(const LinkModel& model, const EndpointPaths& paths, std::string* err) {
  // Without a link file path nothing is written.
  if (model.path().empty()) return true;
  return writeFileAtomically(reviewFileName(model.path()), writeLinkReviews(model, paths), err);
}

}  // namespace krv
