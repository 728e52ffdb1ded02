// Feeds arbitrary bytes to the system file reader as a main system (the same bytes serve as
// every group file it refers to), then writes the result and reads that back: nothing may crash,
// hang or leak, and a written system must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/OutputStreams.h"
#include "model/SystemFileReader.h"
#include "model/SystemFileWriter.h"

namespace {

std::string readAndWrite(std::string_view text, std::string_view groupText) {
  krv::KRVSystem system;
  system.setSystemFileName("/fuzz/project/system.krv");
  system.setFileLoader([groupText](const std::string&, std::string* out, std::string*) {
    out->assign(groupText);
    return true;
  });
  krv::KWStringOutputStream log;
  std::string messages;
  (void)krv::readSystemFile(text, system, true, log, &messages);
  return krv::writeSystemFile(system);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string first = readAndWrite(text, text);
  // Group subtrees went to their group files; without them the written text stands alone.
  std::string second = readAndWrite(first, "KRV-SYSTEM-6.3\n[DIAGRAMS]\n");
  std::string third = readAndWrite(second, "KRV-SYSTEM-6.3\n[DIAGRAMS]\n");
  if (second != third) std::abort();
  return 0;
}
