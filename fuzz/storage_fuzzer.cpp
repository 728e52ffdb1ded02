// Opens arbitrary bytes as a diagram storage file in memory and reads everything in it: every
// component of the directory, every string property, every sequence as bytes and as
// information, then updates a copy (create, write, delete) to exercise the free list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diagram/InformationTree.h"
#include "diagram/SDLObject.h"

namespace {

void readAll(krv::SDLObject& object) {
  std::string name, err, text;
  int type = 0;
  bool found = false;
  std::vector<std::uint8_t> bytes;
  if (!object.firstComponent(krv::kSDAnyComponent, &name, &type, &found, &err)) return;
  // Each key returned is greater than the one before, so even a damaged directory ends.
  while (found) {
    if (type == krv::kSDString) {
      (void)object.getString(type, name, &text, &err);
    } else {
      (void)object.readSequenceBytes(type, name, &bytes, &err);
      krv::InformationTree tree;
      if (krv::readInformationTree(object, type, name, &tree, &err))
        (void)krv::formatInformationTree(tree);
    }
    if (!object.nextComponent(krv::kSDAnyComponent, &name, &type, &found, &err)) return;
  }
}

void update(const std::uint8_t* data, std::size_t size) {
  krv::SDLObject object;
  std::string err;
  std::vector<std::uint8_t> copy(data, data + size);
  if (!object.openForUpdate(std::make_unique<krv::MemoryBlockFile>(std::move(copy)), "fuzz",
                            krv::kSDKeepFileVersion, &err))
    return;
  std::vector<std::uint8_t> payload(600, 'p');
  (void)object.writeSequenceBytes(krv::kSDInformation, "fuzz", payload, &err);
  (void)object.writeSequenceBytes(krv::kSDInformation, "fuzz", {payload.data(), 3}, &err);
  (void)object.deleteComponent(krv::kSDInformation, "fuzz", nullptr, &err);
  (void)object.setNameAndType("Fuzz", 1, &err);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (krv::setStorageWarningSink(nullptr), true);
  (void)quiet;
  krv::SDLObject object;
  std::string name, err;
  int type = 0, version = 0;
  std::vector<std::uint8_t> bytes(data, data + size);
  if (object.openForReading(std::make_unique<krv::MemoryBlockFile>(std::move(bytes)), "fuzz", &name,
                            &type, &version, &err))
    readAll(object);
  update(data, size);
  return 0;
}
