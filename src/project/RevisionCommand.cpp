/*
 * Implements the -idsector and -rstate batch passes over a system's SDL diagrams.
 * runRevisionCommand opens the system and loads every diagram into a Diagram record. It then runs
 * moveIntoSectors, stepRStates or both; each pass edits the in-memory bytes through update and
 * adds to the diagram's report line. Changed diagrams are written only after every edit succeeded,
 * followed by the link file if any endpoint reference was renumbered. The order of the Diagram
 * vector, which is the order sdlDiagramFiles gives, decides which diagram keeps a contested
 * sector.
 */
#include "project/RevisionCommand.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/AtomicFile.h"
#include "app/StringCatalog.h"
#include "diagram/BlockFile.h"
#include "diagram/IdSectors.h"
#include "diagram/RevisionState.h"
#include "diagram/SDLObject.h"
#include "diagram/Storage.h"
#include "links/EndpointLineForm.h"
#include "links/LinkFile.h"
#include "project/CheckDiagramsCommand.h"
#include "project/CurrentSystem.h"
#include "project/ResaveCommand.h"
#include "project/SystemTexts.h"

namespace krv {
namespace {

// One diagram file, held in memory from reading to writing.
struct Diagram {
  std::string path;
  // The SDLObject reads and edits these bytes through a BorrowedBufferFile, so no edit reaches the
  // disk until the final write.
  std::vector<std::uint8_t> bytes;
  int type = 0;
  // 0 means none: assignSectors sets a duplicate to 0, then gives every 0 a free sector.
  int sector = 0;  // recorded, then assigned
  // Only diagrams with this flag set are written back.
  bool changed = false;
  std::string line;  // what the run did to it
};

bool load(Diagram& d, std::string* err) {
  std::string text;
  if (!readWholeFile(d.path, &text, err)) return false;
  d.bytes.assign(text.begin(), text.end());
  SDLObject object;
  std::string name;
  int version = 0;
  // Opening also fills d.type, which moveIntoIdSector needs later.
  if (!object.openForReading(std::make_unique<BorrowedBufferFile>(&d.bytes), d.path, &name, &d.type,
                             &version, err))
    return false;
  d.sector = recordedIdSector(object);
  // The result of close decides load's success, after the sector has been taken.
  return object.close(err);
}

// Opens the diagram's bytes for update, runs edit and closes them again.
template <typename Edit>
bool update(Diagram& d, Edit edit, std::string* err) {
  SDLObject object;
  if (!object.openForUpdate(std::make_unique<BorrowedBufferFile>(&d.bytes), d.path,
                            kSDKeepFileVersion, err))
    return false;
  bool ok = edit(object);
  std::string closeErr;
  bool closed = object.close(&closeErr);
  // A close error is reported only when the edit succeeded, so it never overwrites the edit's own
  // reason; the result is true only when both succeeded.
  if (ok && !closed) *err = closeErr;
  return ok && closed;
}

// A diagram keeps the sector it records unless an earlier one (in tree order) claimed it; the
// others get the lowest free sectors in order. False when there are more diagrams than sectors.
bool assignSectors(std::vector<Diagram>& diagrams, std::string* err) {
  std::set<int> taken;
  // Recorded sectors 3, 3, 0 become 3, 0, 0 here: the later duplicate loses its claim.
  for (Diagram& d : diagrams)
    if (d.sector && !taken.insert(d.sector).second) d.sector = 0;
  int next = 1;
  for (Diagram& d : diagrams) {
    if (d.sector) continue;
    while (taken.count(next)) ++next;
    if (next > kIdSectorCount) {
      *err = "more SDL diagrams than identifier sectors (" + std::to_string(kIdSectorCount) + ")";
      return false;
    }
    d.sector = next;
    taken.insert(next);
  }
  return true;
}

bool samePath(const std::string& a, const std::string& b) {
  // The comparison is purely textual: "a/./b.sdl" equals "a/b.sdl", but symbolic links and
  // relative versus absolute forms are not resolved.
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

// Rewrites the link model's references into the diagram at path; returns how many changed.
int renumberLinkEndpoints(LinkModel& links, const std::string& path,
                          const std::map<std::int32_t, std::int32_t>& ids) {
  int changed = 0;
  for (const auto& e : links.endpoints())
    if (endpointInFile(*e) && samePath(e->file, path) &&
        renumberObjectReference(&e->objectReference, ids))
      ++changed;
  return changed;
}

bool moveIntoSectors(std::vector<Diagram>& diagrams, LinkModel& links, int* linkChanges,
                     std::string* err) {
  if (!assignSectors(diagrams, err)) return false;
  for (Diagram& d : diagrams) {
    IdSectorMove move;
    std::string why;
    if (!update(
            d, [&](SDLObject& o) { return moveIntoIdSector(o, d.type, d.sector, &move, &why); },
            &why)) {
      *err = d.path + ": " + why;
      return false;
    }
    d.changed = d.changed || move.changed;
    *linkChanges += renumberLinkEndpoints(links, d.path, move.ids);
    IdSectorRange r = idSectorRange(d.sector);
    // This sets the line afresh; stepRStates appends to it.
    d.line = formatMessage(4140, "%1 id sector %2 (%3-%4), %5 ids renumbered",
                           {d.path, std::to_string(d.sector), std::to_string(r.first),
                            std::to_string(r.last), std::to_string(move.renumbered)});
  }
  return true;
}

bool stepRStates(std::vector<Diagram>& diagrams, std::string* err) {
  for (Diagram& d : diagrams) {
    RStateStep step;
    std::string why;
    if (!update(
            d, [&](SDLObject& o) { return stepRState(o, &step, &why); }, &why)) {
      *err = d.path + ": " + why;
      return false;
    }
    std::string text;
    if (step.kind == RStateStep::Kind::kNew) {
      text = formatMessage(4141, "R-state %1 (new)", {step.after});
    } else if (step.kind == RStateStep::Kind::kStepped) {
      text = formatMessage(4142, "R-state %1 (changed since %2)", {step.after, step.before});
    } else {
      text = formatMessage(4143, "R-state %1", {step.after});
    }
    // kKept is the only kind that leaves the bytes unchanged.
    d.changed = d.changed || step.kind != RStateStep::Kind::kKept;
    // With both passes the result reads "path id sector ..., R-state ...", and with -rstate alone
    // "path R-state ...".
    d.line = d.line.empty() ? d.path + " " + text : d.line + ", " + text;
  }
  return true;
}

}  // namespace

int runRevisionCommand(const CommandLineResult& cmd, KWOutputStream& out, KWOutputStream& err) {
  const CommandLineOptions& o = cmd.options;
  // What the open says goes to err: out holds one line per diagram and nothing else.
  CurrentSystem* current =
      openSystemForBatch(o.rstate ? "-rstate" : "-idsector", cmd.systemFile, err, err);
  if (!current) return 0;
  // Endpoints of a link file that could not be read could not be kept in step with the ids.
  if (o.idSector && !current->linkFileName().empty() && !current->linkFileLoaded()) {
    err.print(formatMessage(4144, "-idsector: the link file %1 could not be read\n",
                            {current->linkFileName()}),
              kLogError);
    return 0;
  }
  std::vector<Diagram> diagrams;
  for (const std::string& path : sdlDiagramFiles(current->system())) {
    diagrams.emplace_back();
    diagrams.back().path = path;
  }
  std::string why;
  for (Diagram& d : diagrams) {
    if (!load(d, &why)) {
      err.print(d.path + ": " + why + "\n", kLogError);
      return 0;
    }
  }
  int linkChanges = 0;
  // The || short-circuits, so a failed -idsector pass stops the run before -rstate; both passes
  // report through why.
  if ((o.idSector && !moveIntoSectors(diagrams, current->links(), &linkChanges, &why)) ||
      (o.rstate && !stepRStates(diagrams, &why))) {
    err.print(why + "\n", kLogError);
    return 0;
  }
  for (const Diagram& d : diagrams) {
    std::string_view bytes(reinterpret_cast<const char*>(d.bytes.data()), d.bytes.size());
    // Unchanged diagrams are not rewritten but still get their line on out.
    if (d.changed && !writeFileAtomically(d.path, bytes, &why)) {
      err.print(d.path + ": " + why + "\n", kLogError);
      return 0;
    }
    out.writeLine(d.line);
  }
  // linkChanges counts the references renumbered across all diagrams; a run without -idsector
  // leaves it 0.
  if (linkChanges) {
    if (!saveLinkFile(current->linkFileName(), current->links(), endpointPaths(current->system()),
                      nullptr, &why)) {
      err.print(substituteArgs(texts::kCanNotSave, {current->linkFileName(), why}) + "\n",
                kLogError);
      return 0;
    }
    out.writeLine(formatMessage(4145, "%1: %2 endpoint references renumbered",
                                {current->linkFileName(), std::to_string(linkChanges)}));
  }
  // 2 means success, 0 failure, the same convention as runResaveCommand.
  return 2;
}

}  // namespace krv
