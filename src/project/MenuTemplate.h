// Expanding the template of a dynamic menu item: "%%" is a percent sign, and each of the codes
// %g %s %b %d %c %a %f %p %t %e stands for a property of the selected objects. The values come
// from documents and names, not from the user who wrote the template, so they are inserted in
// a form that keeps each one a single word whatever it holds.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// The codes a template may use, in the order the documentation lists them.
inline constexpr std::string_view kMenuTemplateCodes = "gsbdcafpte";

// What the codes stand for now: a code without an entry names an object that is not selected
// ("Object not found"). A code stands for one value, or for a list (%g).
struct MenuSelectionValues {
  std::map<char, std::vector<std::string>> values;
};

enum class TemplateTarget {
  // A command for /bin/sh: the values are set as positional parameters by a first line of
  // shell-quoted words, and each code becomes a reference to its parameter, so no value is
  // ever read as shell text, whichever quotes the template puts around the code.
  kShellCommand,
  // A message body: each value is a token in the body's quoting rule, or escaped for the
  // quoted string when the template puts the code inside one.
  kMessageBody,
};

// The expanded template in *out; false with "Object not found" or "Parse error" in *err.
[[nodiscard]] bool expandMenuTemplate(std::string_view text, const MenuSelectionValues& selection,
                                      TemplateTarget target, std::string* out, std::string* err);

}  // namespace krv
