// krvstore subcommands that print what the diagram readers find, one tab-separated line per
// item.
#pragma once

#include <string>
#include <vector>

namespace krv {

// pages, heading, refs, endpoints, changebars, scan; -1 when args[0] is none of them.
int runReaderCommand(const std::vector<std::string>& args);

}  // namespace krv
