// Sequences of a diagram file as objects: SDSequence opens and closes one component,
// SDDataSequence adds the information syntax, and the input and output kinds read a whole
// information sequence through callbacks or write one from a hook.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diagram/SDLObject.h"

namespace krv {

class SDSequence {
 public:
  explicit SDSequence(SDLObject& object) : object_(object) {}
  virtual ~SDSequence();
  SDSequence(const SDSequence&) = delete;
  SDSequence& operator=(const SDSequence&) = delete;

  // *notFound is set when the component does not exist (and false is returned).
  [[nodiscard]] bool open(int type, std::string_view name, bool* notFound = nullptr);
  [[nodiscard]] bool close();
  [[nodiscard]] bool beginRead();
  [[nodiscard]] bool beginWrite();
  bool isOpen() const { return ref_ != nullptr; }

  StorageStatus status() const { return status_; }
  // The text of the last failure.
  const std::string& errorText() const { return error_; }
  // Lets a callback fail with its own text.
  void setError(std::string text, StorageStatus status = kSDReadInfoError);

 protected:
  bool check(StorageStatus rc);
  SequenceRef* ref() { return ref_; }
  SDLObject& object_;

 private:
  SequenceRef* ref_ = nullptr;
  StorageStatus status_ = kStatusOk;
  std::string error_;
};

class SDDataSequence : public SDSequence {
 public:
  using SDSequence::SDSequence;

  [[nodiscard]] bool expectAttributeListStart();
  // Consumes "!" (*atEnd false: an attribute follows) or ")" (*atEnd true).
  [[nodiscard]] bool atEndOfAttributes(bool* atEnd);
  [[nodiscard]] bool readAttribute(int* tag, std::vector<std::uint8_t>* value);
  [[nodiscard]] bool skipAttributeList();
  // Consumes "[" (*atEnd false: a node header follows) or "]" / "}" (*atEnd true).
  [[nodiscard]] bool atEndOfNodes(bool* atEnd);
  [[nodiscard]] bool readNodeHeader(int* type, std::int32_t* id, int* extra1, int* extra2);
  [[nodiscard]] bool skipNode();
  // Skips the child nodes of a node whose attribute list was consumed, and its closing "]".
  [[nodiscard]] bool skipChildren();
  // Reads a node's attribute list, "(" to ")", handing each attribute to visit.
  [[nodiscard]] bool readAttributeList(
      const std::function<void(int tag, std::span<const std::uint8_t> value)>& visit);

  [[nodiscard]] bool writeEnd();
  [[nodiscard]] bool writeNodeStart(int type, std::int32_t id, int extra1 = 0, int extra2 = 0);
  [[nodiscard]] bool writeNodeEnd();
  [[nodiscard]] bool writeAttributeListStart();
  [[nodiscard]] bool writeAttributeListEnd();
  [[nodiscard]] bool writeAttribute(int tag, std::span<const std::uint8_t> value);
  [[nodiscard]] bool writeAttribute(int tag, std::string_view text);
};

class SDInputDataSequence : public SDDataSequence {
 public:
  // Deeper nesting than this is taken for a damaged file.
  static constexpr int kMaxDepth = 256;

  using SDDataSequence::SDDataSequence;

  [[nodiscard]] bool read(int type, std::string_view name, std::string* err);
  // Reads the first of names that exists; 2106 when none does.
  [[nodiscard]] bool readFirstOf(int type, std::initializer_list<std::string_view> names,
                                 std::string* err);
  // Reads the nodes up to "]" or "}", calling node() for each, with parent as its context.
  [[nodiscard]] bool readChildren(void* parent);
  int depth() const { return depth_; }

 protected:
  // Each attribute of the top-level list.
  virtual bool attribute(int tag, std::span<const std::uint8_t> value) = 0;
  // Each node after its header; must consume the node: its attribute list, then its children
  // (readChildren) or the rest of it (skipNode).
  virtual bool node(int type, std::int32_t id, int extra1, int extra2, int depth, void* parent) = 0;

 private:
  bool readOpened();
  int depth_ = -1;
};

class SDOutputDataSequence : public SDDataSequence {
 public:
  using SDDataSequence::SDDataSequence;
  // Creates the component when missing, writes the contents and the closing "}".
  [[nodiscard]] bool write(int type, std::string_view name, std::string* err);

 protected:
  // Writes the attribute list and the nodes.
  virtual bool writeContents(std::string* err) = 0;
};

// Value helpers for attributes: little-endian integers and text.
std::int32_t attributeInt32(std::span<const std::uint8_t> value);
int attributeInt16(std::span<const std::uint8_t> value);
std::string attributeText(std::span<const std::uint8_t> value);
std::vector<std::uint8_t> int32Value(std::int32_t v);
std::vector<std::uint8_t> int16Value(int v);

}  // namespace krv
