#include "project/MenuTemplate.h"

#include "app/ShellQuote.h"
#include "comm/BodyCodec.h"
#include "options/DynamicMenuFile.h"

namespace krv {
namespace {

// Follows the quoting of the template's own text, as /bin/sh reads it, to know what kind of
// reference keeps a parameter one word where a code stands. A guess that is wrong here can only
// split or join words: the values themselves never pass through the shell's parser.
class ShellQuoting {
 public:
  void literal(char c) {
    if (escaped_) {
      escaped_ = false;
      return;
    }
    switch (quote_) {
      case Quote::kNone:
        if (c == '\\') escaped_ = true;
        if (c == '\'') quote_ = Quote::kSingle;
        if (c == '"') quote_ = Quote::kDouble;
        return;
      case Quote::kSingle:
        if (c == '\'') quote_ = Quote::kNone;
        return;
      case Quote::kDouble:
        if (c == '\\') escaped_ = true;
        if (c == '"') quote_ = Quote::kNone;
        return;
    }
  }

  // The references to the parameters first .. first + count - 1 (numbered from 1).
  std::string references(std::size_t first, std::size_t count) {
    std::string refs;
    for (std::size_t i = 0; i < count; ++i) {
      std::string ref = "${" + std::to_string(first + i) + "}";
      if (i > 0) refs += " ";
      refs += quote_ == Quote::kDouble ? ref : "\"" + ref + "\"";
    }
    // A backslash of the template just before the code would take the reference's first
    // character; it is given one of its own and stays a backslash.
    std::string out = escaped_ ? "\\" : "";
    escaped_ = false;
    if (quote_ == Quote::kSingle) return out + "'" + refs + "'";
    return out + refs;
  }

 private:
  enum class Quote { kNone, kSingle, kDouble };
  Quote quote_ = Quote::kNone;
  bool escaped_ = false;
};

// The same for a message body: outside a quoted string a value is a token of its own, inside
// one it is escaped so that it ends nothing.
class BodyQuoting {
 public:
  void literal(char c) {
    if (escaped_) {
      escaped_ = false;
      return;
    }
    if (quoted_ && c == '\\') escaped_ = true;
    if (c == '"') quoted_ = !quoted_;
  }

  std::string tokens(const std::vector<std::string>& values) {
    std::string out = escaped_ ? "\\" : "";
    escaped_ = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out += " ";
      if (!quoted_) {
        out += quoteBodyString(values[i]);
        continue;
      }
      std::string inner = quoteBodyString(values[i], true);
      out += inner.substr(1, inner.size() - 2);
    }
    return out;
  }

 private:
  bool quoted_ = false;
  bool escaped_ = false;
};

}  // namespace

bool expandMenuTemplate(std::string_view text, const MenuSelectionValues& selection,
                        TemplateTarget target, std::string* out, std::string* err) {
  const bool shell = target == TemplateTarget::kShellCommand;
  ShellQuoting shellQuoting;
  BodyQuoting bodyQuoting;
  std::string expanded;
  std::vector<std::string> parameters;
  auto literal = [&](char c) {
    expanded.push_back(c);
    if (shell)
      shellQuoting.literal(c);
    else
      bodyQuoting.literal(c);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      literal(text[i]);
      continue;
    }
    char code = i + 1 < text.size() ? text[++i] : '\0';
    if (code == '%') {
      literal('%');
      continue;
    }
    if (code == '\0' || kMenuTemplateCodes.find(code) == std::string_view::npos) {
      *err = menuText(menu_texts::kParseError);
      return false;
    }
    auto found = selection.values.find(code);
    if (found == selection.values.end() || found->second.empty()) {
      *err = menuText(menu_texts::kObjectNotFound);
      return false;
    }
    const std::vector<std::string>& values = found->second;
    if (!shell) {
      expanded += bodyQuoting.tokens(values);
      continue;
    }
    // An argument cannot hold a NUL byte; the value cannot be given as it is.
    for (const std::string& v : values)
      if (v.find('\0') != std::string::npos) {
        *err = menuText(menu_texts::kParseError);
        return false;
      }
    expanded += shellQuoting.references(parameters.size() + 1, values.size());
    parameters.insert(parameters.end(), values.begin(), values.end());
  }
  if (parameters.empty()) {
    *out = std::move(expanded);
    return true;
  }
  std::string set = "set --";
  for (const std::string& p : parameters) set += " " + shellQuote(p);
  *out = set + "\n" + expanded;
  return true;
}

}  // namespace krv
