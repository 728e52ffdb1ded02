// Diagram files for reader tests, built from readable descriptions with the storage writer:
//
//   @file NAME TYPE VERSION [ascii]        creates the file (first line)
//   @tree TYPE NAME                        the lines up to the next "@" line are the text form
//                                          of an information sequence (krvstore put-tree)
//   @bytes TYPE NAME TEXT...               a sequence holding the text as it stands
//   @string NAME TEXT...                   a string property
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "diagram/InformationTree.h"
#include "diagram/SDLObject.h"
#include "support/TestFiles.h"

namespace krv::test {

inline std::string fixturePath(const std::string& name) {
  return std::string(KRV_SOURCE_DIR "/tests/diagram/fixtures/") + name;
}

namespace detail {

inline std::vector<std::string> words(const std::string& line, std::size_t count,
                                      std::string* rest) {
  std::istringstream in(line);
  std::vector<std::string> out(count);
  for (std::string& w : out) in >> w;
  std::getline(in >> std::ws, *rest);
  return out;
}

inline int number(const std::string& text) {
  int v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

inline bool flushTree(SDLObject& object, int type, const std::string& name, const std::string& text,
                      std::string* err) {
  InformationTree tree;
  if (!parseInformationTree(text, &tree, err)) {
    *err = name + ": " + *err;
    return false;
  }
  return writeInformationTree(object, type, name, tree, err);
}

}  // namespace detail

// Builds the file described by text at path; false with *err on a bad description.
inline bool buildDiagram(const std::string& text, const std::string& path, std::string* err) {
  std::istringstream in(text);
  std::string line, rest, pending;
  SDLObject object;
  int treeType = 0;
  std::string treeName;
  bool inTree = false;
  auto flush = [&]() {
    bool ok = !inTree || detail::flushTree(object, treeType, treeName, pending, err);
    inTree = false;
    pending.clear();
    return ok;
  };
  while (std::getline(in, line)) {
    if (!line.starts_with("@")) {
      if (inTree) pending += line + "\n";
      continue;
    }
    if (!flush()) return false;
    if (line.starts_with("@file ")) {
      auto w = detail::words(line, 4, &rest);
      auto encoding = rest == "ascii" ? StorageEncoding::kAscii : StorageEncoding::kBinary;
      if (!object.create(path, w[1], detail::number(w[2]), detail::number(w[3]), encoding, err))
        return false;
    } else if (line.starts_with("@tree ")) {
      auto w = detail::words(line, 3, &rest);
      treeType = detail::number(w[1]);
      treeName = w[2];
      inTree = true;
    } else if (line.starts_with("@bytes ")) {
      auto w = detail::words(line, 3, &rest);
      auto* bytes = reinterpret_cast<const std::uint8_t*>(rest.data());
      if (!object.writeSequenceBytes(detail::number(w[1]), w[2], {bytes, rest.size()}, err))
        return false;
    } else if (line.starts_with("@string ")) {
      auto w = detail::words(line, 2, &rest);
      bool exists = false;
      if (!object.createComponent(kSDString, w[1], &exists, err) && !exists) return false;
      if (!object.setString(kSDString, w[1], rest, err)) return false;
    } else {
      *err = "unknown line: " + line;
      return false;
    }
  }
  return flush() && object.close(err);
}

// Builds the fixture file name (under tests/diagram/fixtures) at path.
inline void buildFixture(const std::string& name, const std::string& path) {
  std::string err;
  ASSERT_TRUE(buildDiagram(readText(fixturePath(name)), path, &err)) << name << ": " << err;
}

}  // namespace krv::test
