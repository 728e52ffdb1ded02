// Header and footer files from arbitrary bytes: the parser accepts or refuses with its line
// message, never crashes, and what it accepts draws into a PostScript page of bounded size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "print/HFInfo.h"
#include "print/PostScriptDrawable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  krv::HFInfo info;
  std::string err;
  if (!info.parse(text, "fuzz.hf", {}, &err)) {
    if (err.rfind("fuzz.hf:Error in line ", 0) != 0) std::abort();
    if (!info.firstPageItems().empty() || !info.otherPageItems().empty()) std::abort();
    return 0;
  }
  if (info.height() < 0 || info.height() > krv::HFInfo::kMaxCoordinate) std::abort();
  krv::HFFields fields;
  fields.page = krv::PageLabel{3, (size & 1) != 0};
  fields.totalPages = 12;
  fields.diagramName = "Ctrl";
  krv::PostScriptDrawable out;
  if (!out.beginDocument(krv::DocumentInfo{"fuzz", krv::PaperSetup{}}, &err)) std::abort();
  out.beginPage(fields.page);
  out.pageFrame(false);
  out.beginArea(0, 2770);
  info.draw(out, true, fields);
  info.draw(out, false, fields);
  out.endArea();
  out.endPage();
  if (!out.endDocument(&err)) std::abort();
  // Each line draws at most a few operations of a bounded line's length.
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (out.output().size() > 20000 + lines * 8 * (krv::HFInfo::kMaxLine * 4 + 200)) std::abort();
  return 0;
}
