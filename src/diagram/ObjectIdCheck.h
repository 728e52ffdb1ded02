// The object identifiers of a diagram's pages: every node of a page (the page frame, its
// symbols, their parts) carries an identifier that editors and link endpoints use to find it,
// so within one page each must be unique and in the range 1 to 2^31 - 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagram/InformationTree.h"

namespace krv {

struct ObjectIdProblem {
  enum class Kind { kDuplicate, kOutOfRange };
  std::string page;
  Kind kind = Kind::kDuplicate;
  std::int32_t id = 0;
  std::int32_t newId = 0;  // the identifier a fix gave the node; 0 when not fixed
};

// "page Main: object id 12 is used more than once" (with " (now 14)" once fixed).
std::string describeProblem(const ObjectIdProblem& problem);

// Checks the nodes of one page in document order: the first node of an identifier keeps it, each
// later one and each out of range is a problem. With fix, those nodes get new identifiers above
// the largest of the page, in order.
std::vector<ObjectIdProblem> checkPageIds(const std::string& page, InformationTree& tree, bool fix);

// Checks every page of the diagram file at path. With fix and problems found, the file is
// changed in memory and written back through the atomic writer, so a failure leaves it whole.
// False with *err when the file cannot be read (or, fixing, written).
[[nodiscard]] bool checkDiagramIds(const std::string& path, bool fix,
                                   std::vector<ObjectIdProblem>* problems, std::string* err);

}  // namespace krv
