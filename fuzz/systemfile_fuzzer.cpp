// Feeds arbitrary bytes to the system file reader as a main system (the same bytes serve as
// every group file it refers to), then writes the result and reads that back: nothing may crash,
// hang or leak, and a written system must read back to the same text. The listing read that
// serves -files must list the files a walk of the tree lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/OutputStreams.h"
#include "model/NodeOperations.h"
#include "model/SystemFileReader.h"
#include "model/SystemFileWriter.h"

namespace {

void prepare(krv::KRVSystem& system, std::string_view groupText) {
  system.setSystemFileName("/fuzz/project/system.krv");
  system.setFileLoader([groupText](const std::string&, std::string* out, std::string*) {
    out->assign(groupText);
    return true;
  });
}

std::string readAndWrite(std::string_view text, std::string_view groupText) {
  krv::KRVSystem system;
  prepare(system, groupText);
  krv::KWStringOutputStream log;
  std::string messages;
  (void)krv::readSystemFile(text, system, true, log, &messages);
  return krv::writeSystemFile(system);
}

void listAsTheTree(std::string_view text) {
  krv::KRVSystem tree;
  prepare(tree, text);
  krv::KWStringOutputStream log;
  std::string messages;
  krv::SystemReadStatus read = krv::readSystemFile(text, tree, true, log, &messages);
  std::string walked;
  if (read == krv::SystemReadStatus::kRead || read == krv::SystemReadStatus::kVersionReport) {
    tree.walk([&walked](krv::KRVNode& node) {
      auto* file = krv::asFileNode(&node);
      if (file && !file->fileName().empty()) walked += krv::fileNameForDisplay(node, true) + "\n";
      return true;
    });
  }
  krv::KRVSystem system;
  prepare(system, text);
  krv::KWStringOutputStream listed;
  krv::KWStringOutputStream listLog;
  std::string listMessages;
  krv::SystemReadStatus status = krv::listSystemFiles(text, system, listed, listLog, &listMessages);
  if (status != read || listed.str() != walked || listMessages != messages) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  listAsTheTree(text);
  std::string first = readAndWrite(text, text);
  // Group subtrees went to their group files; without them the written text stands alone.
  std::string second = readAndWrite(first, "KRV-SYSTEM-6.3\n[DIAGRAMS]\n");
  std::string third = readAndWrite(second, "KRV-SYSTEM-6.3\n[DIAGRAMS]\n");
  if (second != third) std::abort();
  return 0;
}
