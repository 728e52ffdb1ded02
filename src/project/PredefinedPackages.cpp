/*
 * Finds which predefined packages the SDL diagrams under a node name in their use clauses but the
 * system lacks, and adds each of them from the installation directory. usedPackages walks the
 * subtree and reads each diagram file's use clause. missingPredefinedPackages compares those names
 * and the system's package nodes with kPredefined, ignoring case. addPredefinedPackages then
 * inserts one file node per missing package after the last root.
 */
#include "project/PredefinedPackages.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/StringCatalog.h"
#include "diagram/DiagramHeading.h"
#include "model/NodeFactory.h"
#include "model/SystemPaths.h"
#include "project/editing/EditHistory.h"

namespace krv {
namespace {

constexpr std::string_view kPredefined[] = {"ctypes", "idltypes"};
constexpr int kPackageType = 11;

// Ignores case, so "CTypes" in a use clause counts as "ctypes"; the lengths must match.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The packages named by the use clauses of the SDL diagrams of node's subtree.
void usedPackages(const KRVNode& node, std::vector<std::string>& out) {
  if (node.kind() == NodeKind::kDiagram && node.isFileNode()) {
    std::string path = expandDollarPath(static_cast<const OFileNode&>(node).fileName());
    SDLObject object;
    std::string name, err;
    int type = 0, version = 0;
    std::vector<std::string> packages;
    // A diagram that cannot be read uses nothing here; the Analyzer reports it.
    if (!path.empty() && object.openForReading(path, &name, &type, &version, &err) &&
        readPackageUseClause(object, &packages, nullptr))
      out.insert(out.end(), packages.begin(), packages.end());
  }
  // Recurses into every child, so diagrams nested under other diagrams count too.
  for (size_t i = 0; i < node.childCount(); ++i) usedPackages(*node.child(i), out);
}

}  // namespace

std::vector<std::string> missingPredefinedPackages(const KRVSystem& system, const KRVNode& node) {
  std::vector<std::string> used;
  usedPackages(node, used);
  std::vector<std::string> missing;
  for (std::string_view p : kPredefined) {
    bool isUsed = std::any_of(used.begin(), used.end(),
                              [&](const std::string& u) { return sameIgnoringCase(u, p); });
    if (!isUsed) continue;
    bool held = false;
    // held is set anew for each node and the walk stops once it is true, so it ends true only when
    // some node of the package type has the name.
    system.walk([&](KRVNode& n) {
      held = n.type() == kPackageType && sameIgnoringCase(n.name(), p);
      return !held;
    });
    if (!held) missing.emplace_back(p);
  }
  return missing;
}

std::string defaultPackagePath(std::string_view name) {
  // With quorvanix set to /tools, "ctypes" gives "/tools/krv/include/sdl/ctypes.sun"; an empty
  // value counts as unset.
  const char* dir = std::getenv("quorvanix");
  if (!dir || !*dir) return {};
  return std::string(dir) + "/krv/include/sdl/" + std::string(name) + ".sun";
}

bool addPredefinedPackages(CurrentSystem& current, const KRVNode& node, UserInterface& ui,
                           KWOutputStream& log, std::string_view title) {
  for (const std::string& name : missingPredefinedPackages(current.system(), node)) {
    std::string path = defaultPackagePath(name);
    // The first package whose file is absent or unreadable ends the loop with false; packages
    // added before it stay, each in its own committed transaction.
    if (path.empty() || ::access(path.c_str(), R_OK) != 0) {
      std::string where = path.empty() ? std::string("$quorvanix is not set") : path;
      ui.showError(title, formatMessage(0, "Can not find a default\n%1 package in $krvdir:\n%2",
                                        {name, where}));
      return false;
    }
    std::unique_ptr<KRVNode> package = NodeFactory::forType(kPackageType);
    if (!package || !package->isFileNode()) return false;
    package->setName(name);
    EditTransaction tx(current, "Add " + name);
    // Inserted with no parent after the last root.
    KRVNode* added =
        tx.insert(std::move(package), NodePlace{nullptr, current.system().roots().size()});
    tx.setFile(static_cast<OFileNode&>(*added), path);
    tx.commit();
    log.print(formatMessage(0, "Added the used %1 package to the system.\n", {name}));
  }
  return true;
}

}  // namespace krv
