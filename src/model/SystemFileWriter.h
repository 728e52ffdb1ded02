// Writes a system file (and the group files it refers to) as text in memory; saving puts the
// texts on disk through the atomic file writer.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "model/KRVSystem.h"

namespace krv {

// The whole system file text, or only the nodes of subset (their levels counted from the
// outermost node of the subset) when subset is given.
std::string writeSystemFile(const KRVSystem& system,
                            const std::unordered_set<const KRVNode*>* subset = nullptr);

// The group file text for the subtree of top (top at level 0).
std::string writeGroupFile(const KRVSystem& system, const KRVNode& top);

// Writes the group files of the system, then the system file to path (which becomes the
// system's file name). Paths are written relative to the base that path implies. A file whose
// text is already on disk is left alone. Saved under a new base (Save As elsewhere), the group
// files go to the same places relative to the new base, so the original's stay untouched. A
// group file that was not read completely is never written; a note for each such file goes to
// *keptBack, and the system file keeps referring to it.
[[nodiscard]] bool saveSystemFile(KRVSystem& system, const std::string& path, std::string* err,
                                  std::vector<std::string>* keptBack = nullptr);

// A document path as the system file stores it: "$" references and, with AbsolutePath, every
// path unchanged; otherwise relative to the system's path base. "%unconnected%" for "".
std::string storedFilePath(const KRVSystem& system, std::string_view path);

// Appends "[NAME]\n" and the section's lines, from its handler or from the kept lines.
void appendOptionSection(const KRVSystem& system, std::string& out, std::string_view name);

// Appends text to out by the quoting rule (bare when possible, else quoted and escaped).
void appendQuoted(std::string& out, std::string_view text, bool force = false);

}  // namespace krv
