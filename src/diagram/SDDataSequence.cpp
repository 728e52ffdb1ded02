/*
 * Wraps one sequence component of an SDLObject. Each method calls a storage routine through check,
 * which turns a non-OK status into a stored status, an error text and a false result. SDSequence
 * owns the open SequenceRef, and SDDataSequence adds the attribute and node steps of the
 * information syntax. SDInputDataSequence reads the top attribute list into attribute() and then
 * recurses through readChildren, calling node() for each node. SDOutputDataSequence opens or
 * creates the component, lets writeContents fill it, then writes the end. Calls must follow the
 * syntax: open, beginRead or beginWrite, then list and node steps.
 */
#include "diagram/SDDataSequence.h"

#include "diagram/StorageInternal.h"

namespace krv {

SDSequence::~SDSequence() {
  // A close failure here is dropped; call close() first to see its status.
  if (ref_ && object_.handle()) (void)SDCloseSequence(*object_.handle(), ref_);
}

void SDSequence::setError(std::string text, StorageStatus status) {
  status_ = status;
  error_ = std::move(text);
}

bool SDSequence::check(StorageStatus rc) {
  if (rc == kStatusOk) return true;
  setError(storageErrorText(rc), rc);
  return false;
}

bool SDSequence::open(int type, std::string_view name, bool* notFound) {
  if (notFound) *notFound = false;
  if (ref_ && !close()) return false;
  if (!object_.isOpen() || !object_.handle()) return check(kSDNotReadMode);
  StorageStatus rc = SDOpenSequence(*object_.handle(), type, name, &ref_);
  if (rc == kSDNonexisting && notFound) *notFound = true;
  // A failed open leaves ref_ null, so isOpen stays false and close has nothing to do.
  if (rc) ref_ = nullptr;
  return check(rc);
}

bool SDSequence::close() {
  if (!ref_) return true;
  SequenceRef* ref = ref_;
  // ref_ is cleared before the close call, so the destructor does not retry a failed close.
  ref_ = nullptr;
  if (!object_.handle()) return check(kSDRefNotBound);
  return check(SDCloseSequence(*object_.handle(), ref));
}

bool SDSequence::beginRead() { return check(ref_ ? SDBeginRead(ref_) : kSDRefNotBound); }
bool SDSequence::beginWrite() { return check(ref_ ? SDBeginWrite(ref_) : kSDRefNotBound); }

bool SDDataSequence::expectAttributeListStart() { return check(SDExpectAttrListStart(ref())); }

bool SDDataSequence::atEndOfAttributes(bool* atEnd) {
  bool more = false;
  if (!check(SDNextAttribute(ref(), &more))) return false;
  *atEnd = !more;
  return true;
}

bool SDDataSequence::readAttribute(int* tag, std::vector<std::uint8_t>* value) {
  return check(SDReadAttribute(ref(), tag, value));
}

bool SDDataSequence::skipAttributeList() { return check(SDSkipAttrList(ref())); }

bool SDDataSequence::atEndOfNodes(bool* atEnd) {
  bool more = false;
  if (!check(SDNextNode(ref(), &more))) return false;
  *atEnd = !more;
  return true;
}

bool SDDataSequence::readNodeHeader(int* type, std::int32_t* id, int* extra1, int* extra2) {
  return check(SDReadNodeHeader(ref(), type, id, extra1, extra2));
}

bool SDDataSequence::skipNode() { return check(SDSkipNode(ref())); }
// Reads each child's header and skips the child, stopping at the end marker or the first failing
// step.
bool SDDataSequence::skipChildren() {
  for (;;) {
    bool atEnd = false;
    if (!atEndOfNodes(&atEnd)) return false;
    if (atEnd) return true;
    int type = 0, extra1 = 0, extra2 = 0;
    std::int32_t id = 0;
    if (!readNodeHeader(&type, &id, &extra1, &extra2) || !skipNode()) return false;
  }
}

bool SDDataSequence::readAttributeList(
    const std::function<void(int tag, std::span<const std::uint8_t> value)>& visit) {
  if (!expectAttributeListStart()) return false;
  // One buffer serves every attribute, so the span visit sees holds only until the next
  // readAttribute.
  std::vector<std::uint8_t> value;
  for (;;) {
    bool atEnd = false;
    int tag = 0;
    if (!atEndOfAttributes(&atEnd)) return false;
    if (atEnd) return true;
    if (!readAttribute(&tag, &value)) return false;
    visit(tag, value);
  }
}

bool SDDataSequence::writeEnd() { return check(SDWriteInfoEnd(ref())); }

bool SDDataSequence::writeNodeStart(int type, std::int32_t id, int extra1, int extra2) {
  return check(SDWriteNodeStart(ref(), type, id, extra1, extra2));
}

bool SDDataSequence::writeNodeEnd() { return check(SDWriteNodeEnd(ref())); }
bool SDDataSequence::writeAttributeListStart() { return check(SDWriteAttrListStart(ref())); }
bool SDDataSequence::writeAttributeListEnd() { return check(SDWriteAttrListEnd(ref())); }

bool SDDataSequence::writeAttribute(int tag, std::span<const std::uint8_t> value) {
  return check(SDWriteAttribute(ref(), tag, value));
}

bool SDDataSequence::writeAttribute(int tag, std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return writeAttribute(tag, std::span<const std::uint8_t>(bytes, text.size()));
}

bool SDInputDataSequence::readOpened() {
  if (!beginRead() || !expectAttributeListStart()) return false;
  std::vector<std::uint8_t> value;
  for (;;) {
    bool atEnd = false;
    if (!atEndOfAttributes(&atEnd)) return false;
    if (atEnd) break;
    int tag = 0;
    if (!readAttribute(&tag, &value)) return false;
    if (!attribute(tag, value)) return false;
  }
  // Resetting depth_ makes readChildren raise it to 0 for the top-level nodes, whatever an earlier
  // read left.
  depth_ = -1;
  return readChildren(nullptr);
}

bool SDInputDataSequence::read(int type, std::string_view name, std::string* err) {
  bool ok = open(type, name) && readOpened();
  // close runs even after a failed read, and sits first so short-circuiting cannot skip it.
  ok = close() && ok;
  if (!ok && err) *err = errorText();
  return ok;
}

bool SDInputDataSequence::readFirstOf(int type, std::initializer_list<std::string_view> names,
                                      std::string* err) {
  for (std::string_view name : names) {
    bool notFound = false;
    if (open(type, name, &notFound)) {
      bool ok = readOpened();
      ok = close() && ok;
      if (!ok && err) *err = errorText();
      return ok;
    }
    // Only a missing component moves on to the next name; any other open failure ends the search
    // with its own text.
    if (!notFound) break;
  }
  if (err) *err = errorText();
  return false;
}

bool SDInputDataSequence::readChildren(void* parent) {
  // Each nesting level raises depth_; with kMaxDepth 256, the call that would reach level 257
  // fails with kSDReadInfoError and restores the count.
  if (++depth_ > kMaxDepth) {
    --depth_;
    return check(kSDReadInfoError);
  }
  bool ok = true;
  for (;;) {
    bool atEnd = false;
    if (!(ok = atEndOfNodes(&atEnd)) || atEnd) break;
    int type = 0, extra1 = 0, extra2 = 0;
    std::int32_t id = 0;
    if (!(ok = readNodeHeader(&type, &id, &extra1, &extra2))) break;
    if (!(ok = node(type, id, extra1, extra2, depth_, parent))) {
      // A node() that fails without setting an error gets the generic read error text.
      if (status() == kStatusOk) setError(storageErrorText(kSDReadInfoError));
      break;
    }
  }
  --depth_;
  return ok;
}

bool SDOutputDataSequence::write(int type, std::string_view name, std::string* err) {
  bool notFound = false;
  bool ok = open(type, name, &notFound);
  // Only a missing component is created; a creation failure records the object's last status.
  if (!ok && notFound) {
    bool exists = false;
    std::string createErr;
    if (object_.createComponent(type, name, &exists, &createErr)) {
      ok = open(type, name);
    } else {
      setError(createErr, object_.lastStatus());
    }
  }
  std::string hookErr;
  ok = ok && beginWrite();
  if (ok && !writeContents(&hookErr)) {
    // A hook that fails without text gets the generic write error text.
    setError(hookErr.empty() ? storageErrorText(kSDWriteInfoError) : hookErr, kSDWriteInfoError);
    ok = false;
  }
  ok = ok && writeEnd();
  ok = close() && ok;
  if (!ok && err) *err = errorText();
  return ok;
}

std::int32_t attributeInt32(std::span<const std::uint8_t> value) {
  std::uint32_t v = 0;
  // Little-endian over at most four bytes, with missing bytes counted as zero: {0x01} gives 1 and
  // {0xff,0xff,0xff,0xff} gives -1.
  for (std::size_t i = 0; i < 4 && i < value.size(); ++i) v |= std::uint32_t(value[i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

int attributeInt16(std::span<const std::uint8_t> value) {
  std::uint16_t v = 0;
  for (std::size_t i = 0; i < 2 && i < value.size(); ++i)
    v = static_cast<std::uint16_t>(v | (value[i] << (8 * i)));
  // The cast through int16_t sign-extends: {0xff,0x7f} gives 32767 and {0x00,0x80} gives -32768.
  return static_cast<std::int16_t>(v);
}

std::string attributeText(std::span<const std::uint8_t> value) {
  return std::string(reinterpret_cast<const char*>(value.data()), value.size());
}

std::vector<std::uint8_t> int32Value(std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  return {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)};
}

std::vector<std::uint8_t> int16Value(int v) {
  auto u = static_cast<std::uint16_t>(v);
  return {std::uint8_t(u), std::uint8_t(u >> 8)};
}

}  // namespace krv
