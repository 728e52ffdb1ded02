// The menus file: the user's own menus of one tool, read at start-up and through SEMENULOAD,
// written through SEMENUSAVE.
//
//   KRV-DYNAMICMENUS-4.2          first line: the tag and a version number X.Y
//   [MENU]                        a menu begins
//   Name=Tools                    the menu's options
//   [MENUITEM]                    an item of that menu begins
//   ItemName=Show file            the item's options, "Key=Value", one a line
//   ...
//   [MENUEND]                     the menu is complete and is added
//
// Values stand as they are unless they would not read back unchanged; then they are in double
// quotes with '"', '\' and line breaks escaped. Switches are "on"/"off", enumerations by name.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/OutputStreams.h"
#include "options/DynamicMenuOptions.h"

namespace krv {

inline constexpr std::string_view kMenuFileTag = "KRV-DYNAMICMENUS-";
inline constexpr std::string_view kMenuFileVersion = "4.2";
// A menus file larger than this is refused rather than read.
inline constexpr std::uint64_t kMaxMenuFileBytes = 16u << 20;

// The message texts of the menus, with their catalogue numbers.
namespace menu_texts {
struct Text {
  int number;
  std::string_view text;
};
inline constexpr Text kUnrecognizedFormat = {
    8201,
    "Unrecognized file format\ninitial tag %1\n\nexpected KRV-DYNAMICMENUS-X.Y\nwhere X.Y is a "
    "valid version number"};
inline constexpr Text kUnrecognizedSection = {8202, "Unrecognized section: %1"};
inline constexpr Text kMenuExists = {8203, "Menu %1 already exists"};
inline constexpr Text kNoSuchMenu = {8204, "Menu %1 does not exist"};
inline constexpr Text kNoSuchItem = {8205, "Menuitem %1 does not exist"};
inline constexpr Text kNotImplemented = {8206, "Not implemented"};
inline constexpr Text kLoadError = {8207, "Menu load error"};
inline constexpr Text kObjectNotFound = {8208, "Object not found"};
inline constexpr Text kParseError = {8209, "Parse error"};
inline constexpr Text kNoMenuEnd = {8210, "Menu %1 has no [MENUEND]"};
inline constexpr Text kOutsideMenu = {8211, "Section %1 outside a menu"};
inline constexpr Text kConfirmation = {8212, "Confirmation"};
inline constexpr Text kSaveError = {8213, "Menu save error"};
}  // namespace menu_texts

std::string menuText(const menu_texts::Text& text,
                     std::initializer_list<std::string_view> args = {});

// The menu of that name; null when there is none.
DynamicMenu* findMenu(std::vector<DynamicMenu>& menus, std::string_view name);
const DynamicMenu* findMenu(const std::vector<DynamicMenu>& menus, std::string_view name);

// Reads a menus file's text and appends its menus to menus, each when its [MENUEND] is read.
// Unknown options and bad values are reported to warnings and reading goes on; on an error
// (format, section, a menu that exists) reading stops with the reason in *err, and the menus
// read until then stay.
[[nodiscard]] bool readDynamicMenus(std::string_view text, std::vector<DynamicMenu>& menus,
                                    KWOutputStream& warnings, std::string* err);

// The text of a menus file holding menus, in their order.
std::string writeDynamicMenus(std::span<const DynamicMenu> menus);

// The two above on a file; saving writes the whole file or leaves the old one.
[[nodiscard]] bool loadDynamicMenuFile(const std::string& path, std::vector<DynamicMenu>& menus,
                                       KWOutputStream& warnings, std::string* err);
[[nodiscard]] bool saveDynamicMenuFile(const std::string& path, std::span<const DynamicMenu> menus,
                                       std::string* err);

// The menus file of a tool type ("tre-menus.ini" for Trellisor); empty for a tool without one.
std::string_view dynamicMenuFileName(int toolType);

// Where the menus file named fileName is at start-up: the current directory, then the home
// directory (HOME), then the directory named by quorvanix_extern. Empty when none holds it.
std::string findDynamicMenuFile(std::string_view fileName);

}  // namespace krv
