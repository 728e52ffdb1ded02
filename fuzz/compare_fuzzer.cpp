// Feeds two system files, the bytes before and after the first NUL (or the two halves when
// there is none), to the compare and the merge: nothing may crash or hang, a system compared
// with itself has no changes, and merging the second into the first with the first as base
// gives a text that reads back and compares equal to the second.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "project/compare/SystemCompare.h"
#include "project/compare/SystemMerge.h"

namespace {

bool parse(std::string_view text, krv::SystemImage* image) {
  std::string err;
  return krv::parseSystemImage(text, image, &err);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  size_t cut = all.find('\0');
  std::string_view first =
      cut == std::string_view::npos ? all.substr(0, size / 2) : all.substr(0, cut);
  std::string_view second =
      cut == std::string_view::npos ? all.substr(size / 2) : all.substr(cut + 1);
  krv::SystemImage a, b;
  if (!parse(first, &a) || !parse(second, &b)) return 0;
  for (bool moved : {true, false}) {
    for (const krv::Change& c : krv::compareImages(a, b, krv::CompareOptions{moved}))
      (void)krv::formatChange(c);
    (void)krv::compareImages(b, a, krv::CompareOptions{moved});
    if (!krv::compareImages(a, a, krv::CompareOptions{moved}).empty()) std::abort();
  }
  krv::SystemMergeResult merged = krv::mergeImages(a, b, a);
  krv::SystemImage back;
  if (!parse(krv::writeSystemImage(merged.image), &back)) std::abort();
  if (!merged.conflicts.empty()) std::abort();  // nothing can conflict when one side is the base
  // The tree and the options of the result are those of the second system.
  krv::SystemImage written;
  if (!parse(krv::writeSystemImage(b), &written)) std::abort();
  if (!krv::compareImages(written, back, krv::CompareOptions{false}).empty()) std::abort();
  return 0;
}
