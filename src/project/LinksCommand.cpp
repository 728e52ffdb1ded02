/*
 * Writes a system's links for scripts. runLinksCommand opens the system in batch mode and gives up
 * when a link file is named but not loaded. It then writes each link as tab-separated endpoints,
 * name and suspect flag, with stored() rewriting endpoint files into the form the link file keeps.
 */
#include "project/LinksCommand.h"

#include "links/EndpointLineForm.h"
#include "links/LinkFile.h"
#include "project/CurrentSystem.h"
#include "project/ResaveCommand.h"

namespace krv {

namespace {

std::string stored(const LinkEndpoint& e, const EndpointPaths& paths) {
  LinkEndpoint s = e;
  // Only an endpoint that lies in a file gets its path rewritten; any other is formatted as it is.
  if (endpointInFile(e)) s.file = paths.stored(e.file);
  return formatEndpoint(s);
}

}  // namespace

int runLinksCommand(const std::string& systemFile, KWOutputStream& out, KWOutputStream& err) {
  CurrentSystem* opened = openSystemForBatch("-links", systemFile, err, err);
  if (!opened) return 0;
  CurrentSystem& current = *opened;
  // A system with no link file name still succeeds, with no output lines.
  if (!current.linkFileName().empty() && !current.linkFileLoaded()) return 0;
  const EndpointPaths paths = endpointPaths(current.system());
  for (const auto& l : current.links().links()) {
    std::string line = stored(*l->from, paths) + '\t' + stored(*l->to, paths) + '\t' + l->name +
                       '\t' + (l->suspect ? "1" : "0");
    // A name over several lines would break the one line per link.
    for (char& ch : line)
      if (ch == '\n') ch = ' ';
    // Tabs inside the fields are left as they are.
    out.writeLine(line);
  }
  return 2;
}

}  // namespace krv
