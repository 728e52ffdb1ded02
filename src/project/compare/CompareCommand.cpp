/*
 * Loads two systems for comparison and reports what differs. loadComparedSystem reads and parses a
 * system file, optionally grafts its group files' documents into the document list, and reads the
 * link file the [LINKS] section names. compareSystems lists image changes first, then link-model
 * changes. runCompareCommand prints them in full or as counts and turns the outcome into an exit
 * code.
 */
#include "project/compare/CompareCommand.h"

#include "app/AtomicFile.h"
#include "app/PathNames.h"
#include "links/LinkFile.h"
#include "model/TokenScanner.h"

namespace krv {
namespace {

std::string besideSystem(const std::string& systemPath, const std::string& file) {
  // Absolute paths, paths starting with '$' and empty names are returned unchanged; any other name
  // is taken relative to the system file's directory.
  if (file.empty() || file[0] == '/' || file[0] == '$') return file;
  return directoryOf(systemPath) + "/" + file;
}

// The group file of a group reference's fields ("38 name path 0 stamp - \"\"").
std::string groupFilePath(std::string_view group) {
  // Skips two raw fields and reads the third as a string: in "38 name path ..." that is "path". A
  // short field list gives "", meaning no group file.
  TokenScanner scan(group);
  std::string_view raw;
  for (int k = 0; k < 2; ++k)
    if (!scan.nextRaw(&raw)) return {};
  std::string path;
  (void)scan.nextString(&path);
  return path;
}

// Puts the documents of each group file below the node that the group reference attaches it
// to. Group files inside group files are not followed, as opening a system does not either.
void expandGroupFiles(const std::string& systemPath, SystemImage& image, KWOutputStream& log) {
  // Rebuilds the document list in order. newIndex maps an old index to its new one, which requires
  // every parent to come before its children.
  std::vector<DocumentEntry> out;
  std::vector<int> newIndex(image.documents.size(), -1);
  for (size_t i = 0; i < image.documents.size(); ++i) {
    DocumentEntry d = image.documents[i];
    if (d.parent >= 0) d.parent = newIndex[static_cast<size_t>(d.parent)];
    int top = static_cast<int>(out.size());
    newIndex[i] = top;
    int level = d.level;
    std::string path = groupFilePath(d.group);
    out.push_back(std::move(d));
    if (path.empty()) continue;
    path = besideSystem(systemPath, path);
    SystemImage group;
    std::string text, err;
    // A group file that cannot be read or parsed only warns; the referencing document stays,
    // without children.
    if (!readWholeFile(path, &text, &err) || !parseSystemImage(text, &group, &err)) {
      log.print("WARNING: group file " + path + ": " + err + "\n", kLogWarning);
      continue;
    }
    std::vector<int> groupIndex(group.documents.size(), -1);
    // Entry 0 of the group file is its root. It is not copied: the referencing document takes its
    // place, so a parent of 0 becomes top. Levels are shifted by the reference's level, so a group
    // child at level 1 below a reference at level 2 lands at level 3.
    for (size_t k = 1; k < group.documents.size(); ++k) {
      DocumentEntry g = group.documents[k];
      if (g.parent < 0) break;  // a second root of the group file is no part of the subtree
      g.parent = g.parent == 0 ? top : groupIndex[static_cast<size_t>(g.parent)];
      g.level += level;
      groupIndex[k] = static_cast<int>(out.size());
      out.push_back(std::move(g));
    }
  }
  image.documents = std::move(out);
}

}  // namespace

bool loadComparedSystem(const std::string& path, bool expandGroups, ComparedSystem* system,
                        KWOutputStream& log, std::string* err) {
  std::string text;
  // Read and parse failures get the path prefixed; a missing or unreadable link file is no
  // failure, and a link file that cannot be parsed only warns.
  if (!readWholeFile(path, &text, err)) {
    *err = path + ": " + *err;
    return false;
  }
  if (!parseSystemImage(text, &system->image, err)) {
    *err = path + ": " + *err;
    return false;
  }
  if (expandGroups) expandGroupFiles(path, system->image, log);
  const Section* links = system->image.section("[LINKS]");
  const SectionLine* file = links ? links->find("File") : nullptr;
  // No [LINKS] section, no File line or an empty value means the system has no link model to
  // compare.
  if (!file || file->value.empty()) return true;
  system->linkFile = besideSystem(path, unquotedField(file->value));
  std::string linkText, linkErr;
  if (!readWholeFile(system->linkFile, &linkText, &linkErr)) return true;
  // Endpoint files are compared as the link file stores them, relative to the system.
  if (!readLinkFile(linkText, false, system->links, EndpointPaths{}, system->linkFile, log,
                    &linkErr))
    log.print("WARNING: " + linkErr + "\n", kLogWarning);
  return true;
}

std::vector<Change> compareSystems(const ComparedSystem& a, const ComparedSystem& b,
                                   const CompareOptions& options) {
  std::vector<Change> changes = compareImages(a.image, b.image, options);
  for (Change& c : compareLinkModels(a.links, b.links)) changes.push_back(std::move(c));
  return changes;
}

int runCompareCommand(const std::vector<std::string>& files, bool brief, bool moved,
                      KWOutputStream& out, KWOutputStream& err) {
  if (files.size() < 2) {
    err.print("Operation failed:\ntwo system files are needed\n", kLogError);
    return kCompareTrouble;
  }
  ComparedSystem a, b;
  std::string why;
  // The first failure stops; the second system is then not loaded, and why holds the failing
  // file's message.
  if (!loadComparedSystem(files[0], true, &a, err, &why) ||
      !loadComparedSystem(files[1], true, &b, err, &why)) {
    err.print("Operation failed:\n" + why + "\n", kLogError);
    return kCompareTrouble;
  }
  // CompareOptions is built from the moved flag alone.
  std::vector<Change> changes = compareSystems(a, b, CompareOptions{moved});
  if (brief) {
    // Brief output prints the counts text line by line, skipping blank lines.
    forEachLine(formatCounts(changes), [&out](std::string_view line) {
      if (!line.empty()) out.writeLine(line);
    });
  } else {
    for (const Change& c : changes) out.writeLine(formatChange(c));
  }
  // Equal only when neither the images nor the link models differ.
  return changes.empty() ? kCompareEqual : kCompareDifferent;
}

}  // namespace krv
