/*
 * Builds, reads and rewrites the kernel heading of a diagram file. kernelHeadingFor forms the text
 * from the diagram type's kind word and the name, and readKernelHeading opens the file for reading
 * and hands it to readHeading. setKernelHeading edits only the heading node of the
 * "!%()HeadingText" information tree of an object already open for update. rewriteKernelHeading
 * copies the file into a byte buffer, runs setKernelHeading on an object working on that buffer,
 * closes it, and only then writes the buffer back atomically.
 */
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

bool setKernelHeading(SDLObject& object, std::string_view heading, std::string* err) {
  InformationTree tree;
  std::string readErr;
  // A heading component that is missing or cannot be read is replaced by an empty tree, so the
  // heading is written fresh; that read error is dropped.
  if (!readInformationTree(object, kSDInformation, "!%()HeadingText", &tree, &readErr)) tree = {};
  // Keep whatever else the heading component holds; only the text of its heading node changes.
  auto node = std::find_if(tree.nodes.begin(), tree.nodes.end(),
                           [](const InfoNode& n) { return n.type == 56; });
  if (node == tree.nodes.end()) {
    // With no node of type 56, one with id 1 is put first so the heading text has a node to live
    // in.
    tree.nodes.insert(tree.nodes.begin(), InfoNode{56, 1, 0, 0, {}, {}});
    node = tree.nodes.begin();
  }
  // The stored bytes are the heading exactly as given, with no terminator added.
  InfoAttribute text{12, std::vector<std::uint8_t>(heading.begin(), heading.end())};
  auto attr = std::find_if(node->attributes.begin(), node->attributes.end(),
                           [](const InfoAttribute& a) { return a.tag == 12; });
  if (attr == node->attributes.end())
    node->attributes.insert(node->attributes.begin(), std::move(text));
  else
    *attr = std::move(text);
  return writeInformationTree(object, kSDInformation, "!%()HeadingText", tree, err);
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
    // The object must close successfully before the buffer is written, so the bytes written out
    // are the ones setKernelHeading left.
    if (!setKernelHeading(object, heading, err) || !object.close(err)) return false;
  }
  if (!writeFileAtomically(
          path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), err))
    return false;
  // previous is set only after the write succeeds, so a failed call leaves it as it was.
  if (previous) *previous = std::move(before);
  return true;
}

}  // namespace krv
