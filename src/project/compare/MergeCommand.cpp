/*
 * Merges three texts of either kind. The kind follows ours, or theirs when ours is blank. Link
 * files go through LinkModel and mergeLinkModels, system files through parseSystemImage and
 * mergeImages, and both are written back as text. runMergeCommand reads the three files, merges
 * them, and writes the result to a file or onto out. It then lists the conflicts on err and
 * returns the merge exit code.
 */
#include "project/compare/MergeCommand.h"

#include <sys/stat.h>

#include "app/AtomicFile.h"
#include "links/LinkFile.h"
#include "model/TokenScanner.h"
#include "project/compare/LinkMerge.h"
#include "project/compare/SystemMerge.h"

namespace krv {
namespace {

bool blank(std::string_view text) { return trimView(text).empty(); }

// Only the first non-blank line, trimmed, decides; later lines are ignored once it is found.
bool isLinkFile(std::string_view text) {
  std::string_view first;
  bool found = false;
  forEachLine(text, [&](std::string_view line) {
    line = trimView(line);
    if (found || line.empty()) return;
    first = line;
    found = true;
  });
  return first == "[ENDPOINTS]" || first == "Endpoints:" || first == "[LOCALLINKFILE]";
}

bool isLocalList(std::string_view text) { return trimView(text).starts_with("[LOCALLINKFILE]"); }

std::string conflictLine(const MergeConflict& c) {
  return "CONFLICT\t" + c.what + "\tours: " + c.ours + "\ttheirs: " + c.theirs;
}

bool mergeLinkTexts(const std::string& base, const std::string& ours, const std::string& theirs,
                    std::string* merged, std::vector<MergeConflict>* conflicts, std::string* err) {
  // A local link file is a list of lines of its own kind: it is taken whole from one side.
  if (isLocalList(base) || isLocalList(ours) || isLocalList(theirs)) {
    *merged = ours == base ? theirs : ours;
    // The result is theirs only when ours equals base. Base X, ours Y, theirs Z keeps Y and
    // reports theirs as left out.
    if (ours != base && theirs != base && ours != theirs)
      conflicts->push_back({"local link file: changed two ways", "kept", "left out"});
    return true;
  }
  LinkModel b, o, t, out;
  KWNullOutputStream quiet;
  const std::pair<const std::string*, LinkModel*> sides[] = {
      {&base, &b}, {&ours, &o}, {&theirs, &t}};
  for (const auto& [text, model] : sides) {
    // A blank side stays an empty model, so with an absent base everything in ours and theirs
    // counts as added.
    if (blank(*text)) continue;
    // Line problems go to the quiet stream; only a read returning false stops the merge.
    if (!readLinkFile(*text, false, *model, EndpointPaths{}, "", quiet, err)) return false;
  }
  mergeLinkModels(b, o, t, out, conflicts);
  *merged = writeLinkFile(out, EndpointPaths{});
  return true;
}

bool mergeSystemTexts(const std::string& base, const std::string& ours, const std::string& theirs,
                      std::string* merged, std::vector<MergeConflict>* conflicts,
                      std::string* err) {
  SystemImage b, o, t;
  // Only base may be blank, and a blank base is a default-constructed image.
  if (!blank(base) && !parseSystemImage(base, &b, err)) return false;
  if (!parseSystemImage(ours, &o, err) || !parseSystemImage(theirs, &t, err)) return false;
  SystemMergeResult result = mergeImages(b, o, t);
  *merged = writeSystemImage(result.image);
  *conflicts = std::move(result.conflicts);
  return true;
}

bool readSide(const std::string& path, bool mayBeMissing, std::string* text, std::string* err) {
  // Only base may have an empty path, which leaves its text empty; a named file that can't be read
  // fails for any side.
  if (path.empty() && mayBeMissing) return true;
  if (readWholeFile(path, text, err)) return true;
  *err = path + ": " + *err;
  return false;
}

}  // namespace

bool mergeTexts(const std::string& base, const std::string& ours, const std::string& theirs,
                std::string* merged, std::vector<std::string>* conflictLines, std::string* err) {
  std::vector<MergeConflict> conflicts;
  bool links = isLinkFile(ours) || (blank(ours) && isLinkFile(theirs));
  bool ok = links ? mergeLinkTexts(base, ours, theirs, merged, &conflicts, err)
                  : mergeSystemTexts(base, ours, theirs, merged, &conflicts, err);
  // Conflict lines are appended even when the merge failed.
  for (const MergeConflict& c : conflicts) conflictLines->push_back(conflictLine(c));
  return ok;
}

int runMergeCommand(const std::string& base, const std::string& ours, const std::string& theirs,
                    const std::string& output, KWOutputStream& out, KWOutputStream& err) {
  std::string tb, to, tt, merged, why;
  std::vector<std::string> conflicts;
  if (!readSide(base, true, &tb, &why) || !readSide(ours, false, &to, &why) ||
      !readSide(theirs, false, &tt, &why) || !mergeTexts(tb, to, tt, &merged, &conflicts, &why)) {
    err.print("Operation failed:\n" + why + "\n", kLogError);
    return kMergeTrouble;
  }
  if (output.empty()) {
    std::string_view text = merged;
    if (text.ends_with('\n')) text.remove_suffix(1);
    out.writeLine(text);
  } else if (!writeFileAtomically(output, merged, &why)) {
    err.print("Operation failed:\n" + output + ": " + why + "\n", kLogError);
    return kMergeTrouble;
  }
  // Conflicts are listed only after the merged text is written; a merge with conflicts is still
  // written and returns kMergeConflicts.
  for (const std::string& c : conflicts) err.writeLine(c);
  return conflicts.empty() ? kMergeClean : kMergeConflicts;
}

}  // namespace krv
