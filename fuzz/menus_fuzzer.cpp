// Feeds arbitrary menus files to the reader and arbitrary templates and selections to the
// expansion. Whatever a file holds, what was read writes a file that reads back the same; an
// expanded template either fails with one of its two texts or keeps each value one token.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/OutputStreams.h"
#include "comm/BodyCodec.h"
#include "options/DynamicMenuFile.h"
#include "project/MenuTemplate.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void readAndWriteBack(std::string_view text) {
  std::vector<krv::DynamicMenu> menus;
  krv::KWStringOutputStream warnings;
  std::string err;
  (void)krv::readDynamicMenus(text, menus, warnings, &err);
  std::string written = krv::writeDynamicMenus(menus);
  std::vector<krv::DynamicMenu> back;
  check(krv::readDynamicMenus(written, back, warnings, &err));
  // Only the keys of an item's interpretation are written, so the records may differ in the
  // others; what is written must not.
  check(back.size() == menus.size());
  check(krv::writeDynamicMenus(back) == written);
}

// The input after the mode byte: the template, then the values of the codes in turn, split at
// the byte 0x01; a value of "\x02" leaves its code out (not selected).
void expand(std::string_view text) {
  std::vector<std::string_view> parts;
  for (size_t at = text.find('\x01'); at != std::string_view::npos; at = text.find('\x01')) {
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  parts.push_back(text);
  krv::MenuSelectionValues selection;
  for (size_t i = 1; i < parts.size() && i <= krv::kMenuTemplateCodes.size(); ++i) {
    if (parts[i] == "\x02") continue;
    selection.values[krv::kMenuTemplateCodes[i - 1]].emplace_back(parts[i]);
  }
  for (krv::TemplateTarget target :
       {krv::TemplateTarget::kShellCommand, krv::TemplateTarget::kMessageBody}) {
    std::string out, err;
    if (!krv::expandMenuTemplate(parts[0], selection, target, &out, &err))
      check(err == "Object not found" || err == "Parse error");
  }
  // A code standing alone is exactly its value, in either form.
  auto g = selection.values.find('g');
  if (g == selection.values.end()) return;
  std::string body, err;
  check(krv::expandMenuTemplate("%g", selection, krv::TemplateTarget::kMessageBody, &body, &err));
  krv::BodyReader in(body);
  std::string token;
  check(in.next(&token) == krv::BodyReader::Token::kOk && token == g->second.front());
  std::string command;
  if (g->second.front().find('\0') == std::string::npos) {
    check(krv::expandMenuTemplate("%g", selection, krv::TemplateTarget::kShellCommand, &command,
                                  &err));
    check(command.starts_with("set -- '") && command.ends_with("\n\"${1}\""));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0)
    readAndWriteBack(text);
  else
    expand(text);
  return 0;
}
