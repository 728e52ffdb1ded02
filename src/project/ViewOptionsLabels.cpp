/*
 * Looks up the dialog label for a boolean view-option key in a fixed table, falling back to the
 * key itself.
 */
#include "project/ViewOptionsLabels.h"

namespace krv {
namespace {

// The mnemonics differ from each other and from those of the dialog's other controls.
constexpr std::string_view kLabels[][2] = {
    {"ShowDashed", "Show &dashed lines for unconnected documents"},
    {"ShowDependencies", "Show d&ependency links (\"Depending on\")"},
    {"ShowDirectories", "Show di&rectory rows"},
    {"ShowFileNames", "Show &file names"},
    {"ShowFooter", "Show page f&ooters"},
    {"ShowGroups", "Show &group rows"},
    {"ShowHeader", "Show page &headers"},
    {"ShowInstances", "Show &instance rows"},
    {"ShowLinkFile", "Show the lin&k file row"},
    {"ShowLinks", "Show &links of documents (\"Associated with\")"},
    {"ShowLongMenus", "Show long &menus"},
    {"ShowPages", "Show &pages of diagrams"},
    {"ShowPermissions", "Show a padlock o&n read-only documents"},
    {"ShowSeparators", "Show &separators between root trees"},
    {"ShowSource", "Show the sour&ce directory row"},
    {"ShowSystemFile", "Show the s&ystem file row"},
    {"ShowTarget", "Show the t&arget directory row"},
    {"ShowStatusBar", "Show the stat&us line"},
    {"ShowToolBar", "Show the &quick buttons"},
    {"ShowTypeName", "Show &type names in labels"},
    {"ShowVirtuality", "Show &virtuality in labels"},
    {"ChangeBars", "Create change &bars when SDL changes occur"},
};

}  // namespace

// Linear scan of the 22 pairs; the first pair whose key matches wins.
std::string_view viewOptionLabel(std::string_view key) {
  for (const auto& [k, label] : kLabels)
    if (k == key) return label;
  // Unlike the table's labels, which live in static storage, the returned view then refers to the
  // caller's string and is valid only as long as it is.
  return key;
}

}  // namespace krv
