// Object-identifier sectors: each SDL diagram of a system gets a range of identifiers of its own,
// so that an identifier names one node in the whole system rather than one on a page. Moving a
// diagram into its sector renumbers its nodes and the "symbol N" references of its link
// endpoints; the caller rewrites the link file's references with the same map.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "diagram/SDLObject.h"

namespace krv {

// Sector k (1 to kIdSectorCount) holds the identifiers k * 2^20 to k * 2^20 + 2^20 - 1; the last
// one ends at 2^31 - 1. Identifiers below 2^20 belong to no sector.
inline constexpr std::int32_t kIdSectorSize = 1 << 20;
inline constexpr int kIdSectorCount = 2047;
// The string property recording a diagram's sector, in decimal.
inline constexpr const char* kIdSectorProperty = "!%()IdSector";

struct IdSectorRange {
  std::int32_t first = 0;
  std::int32_t last = 0;
};
IdSectorRange idSectorRange(int sector);

// The sector recorded in an open diagram; 0 when none is, or what is is not a sector.
int recordedIdSector(SDLObject& object);

struct IdSectorMove {
  int renumbered = 0;  // nodes given a new identifier
  // Old to new identifier, for references that name a node by identifier: a reference names the
  // first node in page order that had the identifier.
  std::map<std::int32_t, std::int32_t> ids;
  int references = 0;    // endpoint references of the diagram rewritten
  bool changed = false;  // the diagram needs writing
};

// Moves every node of every page of the open (for update) diagram of type into sector: a node
// keeps an identifier that lies in the sector and is the first of its value in the diagram; each
// other node gets the next identifier above the largest in the sector, in page and document
// order. Rewrites the endpoint references through the map and records the sector. False with
// *err when a page cannot be read or written, or the sector has no room.
[[nodiscard]] bool moveIntoIdSector(SDLObject& object, int type, int sector, IdSectorMove* move,
                                    std::string* err);

// Rewrites a reference of the form "symbol N" whose N the map holds; true when it changed.
bool renumberObjectReference(std::string* reference,
                             const std::map<std::int32_t, std::int32_t>& ids);

}  // namespace krv
