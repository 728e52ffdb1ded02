#include "diagram/KernelHeading.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/AtomicFile.h"
#include "diagram/BlockFile.h"
#include "diagram/DiagramHeading.h"
#include "diagram/InformationTree.h"
#include "diagram/SDLObject.h"

namespace krv {
namespace {

// A block file over a buffer the caller keeps: the storage layer owns and closes its block
// file, and the bytes it leaves are still wanted afterwards for the atomic write.
class BorrowedBufferFile final : public BlockFile {
 public:
  explicit BorrowedBufferFile(std::vector<std::uint8_t>* bytes) : bytes_(bytes) {}

  int readAt(std::int64_t offset, std::span<std::uint8_t> out, std::size_t* got) override {
    *got = 0;
    if (offset < 0) return 22;
    auto at = static_cast<std::size_t>(offset);
    if (at >= bytes_->size()) return 0;
    *got = std::min(out.size(), bytes_->size() - at);
    std::copy_n(bytes_->begin() + static_cast<std::ptrdiff_t>(at), *got, out.begin());
    return 0;
  }
  int writeAt(std::int64_t offset, std::span<const std::uint8_t> data) override {
    if (offset < 0) return 22;
    auto at = static_cast<std::size_t>(offset);
    if (bytes_->size() < at + data.size()) bytes_->resize(at + data.size(), 0);
    std::copy(data.begin(), data.end(), bytes_->begin() + static_cast<std::ptrdiff_t>(at));
    return 0;
  }
  int size(std::int64_t* size) override {
    *size = static_cast<std::int64_t>(bytes_->size());
    return 0;
  }
  int close() override { return 0; }

 private:
  std::vector<std::uint8_t>* bytes_;
};

}  // namespace

std::string kernelHeadingFor(int diagramType, std::string_view name) {
  std::string heading(headingKindWord(diagramType));
  // A type without a kind word has a lone blank, which does not belong in front of the name.
  if (heading == " ") heading.clear();
  heading += name;
  return heading;
}

bool readKernelHeading(const std::string& path, std::string* heading, bool* hasHeading,
                       std::string* err) {
  SDLObject object;
  std::string name;
  int type = 0, version = 0;
  return object.openForReading(path, &name, &type, &version, err) &&
         readHeading(object, heading, hasHeading, err);
}

bool rewriteKernelHeading(const std::string& path, std::string_view heading, std::string* previous,
                          std::string* err) {
  std::string before;
  if (!readWholeFile(path, &before, err)) return false;
  std::vector<std::uint8_t> bytes(before.begin(), before.end());
  {
    SDLObject object;
    if (!object.openForUpdate(std::make_unique<BorrowedBufferFile>(&bytes), path,
                              kSDKeepFileVersion, err))
      return false;
    InformationTree tree;
    std::string readErr;
    if (!readInformationTree(object, kSDInformation, "!%()HeadingText", &tree, &readErr)) tree = {};
    // Keep whatever else the heading component holds; only the text of its heading node changes.
    auto node = std::find_if(tree.nodes.begin(), tree.nodes.end(),
                             [](const InfoNode& n) { return n.type == 56; });
    if (node == tree.nodes.end()) {
      tree.nodes.insert(tree.nodes.begin(), InfoNode{56, 1, 0, 0, {}, {}});
      node = tree.nodes.begin();
    }
    InfoAttribute text{12, std::vector<std::uint8_t>(heading.begin(), heading.end())};
    auto attr = std::find_if(node->attributes.begin(), node->attributes.end(),
                             [](const InfoAttribute& a) { return a.tag == 12; });
    if (attr == node->attributes.end())
      node->attributes.insert(node->attributes.begin(), std::move(text));
    else
      *attr = std::move(text);
    if (!writeInformationTree(object, kSDInformation, "!%()HeadingText", tree, err) ||
        !object.close(err))
      return false;
  }
  if (!writeFileAtomically(
          path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), err))
    return false;
  if (previous) *previous = std::move(before);
  return true;
}

}  // namespace krv
