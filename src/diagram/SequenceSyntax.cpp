// The syntax of information sequences on a sequence reference:
//   information    = attribute-list node* "}"
//   attribute-list = "(" attribute* ")"
//   attribute      = "!" length:4 tag:2 value:(length-2)
//   node           = "[" type:2 id:4 extra1:2 extra2:2 attribute-list node* "]"
// Numbers are little-endian. ASCII files get a flush after each value, each line feed inside a
// value, each node header field and the final "}"; readers do not depend on where they fall.
#include <limits>

#include "diagram/StorageInternal.h"

namespace krv {
namespace {

// The status that names what was found instead of what was expected.
StorageStatus foundInstead(std::uint8_t byte) {
  switch (byte) {
    case '(':
      return kSDFoundAttrList;
    case ')':
      return kSDFoundEndOfAttrList;
    case '!':
      return kSDFoundAttribute;
    case '[':
      return kSDFoundNode;
    case ']':
      return kSDFoundEndOfNode;
    case '}':
      return kSDFoundEndOfInfo;
    default:
      return kSDReadInfoError;
  }
}

StorageStatus writeNumber(SequenceRef* ref, std::uint32_t value, int size, bool flush) {
  for (int i = 0; i < size; ++i) {
    if (StorageStatus rc = SDWriteByte(ref, static_cast<std::uint8_t>(value >> (8 * i)))) return rc;
  }
  return flush ? SDFlush(ref) : kStatusOk;
}

StorageStatus readNumber(SequenceRef* ref, int size, std::uint32_t* value) {
  *value = 0;
  for (int i = 0; i < size; ++i) {
    std::uint8_t b = 0;
    if (StorageStatus rc = SDReadByte(ref, &b)) return rc;
    *value |= static_cast<std::uint32_t>(b) << (8 * i);
  }
  return kStatusOk;
}

StorageStatus readInt16(SequenceRef* ref, int* value) {
  std::uint32_t raw = 0;
  if (StorageStatus rc = readNumber(ref, 2, &raw)) return rc;
  *value = static_cast<std::int16_t>(raw);
  return kStatusOk;
}

// Reads an attribute length and checks that it holds at least the tag.
StorageStatus readLength(SequenceRef* ref, std::int32_t* length) {
  std::uint32_t raw = 0;
  if (StorageStatus rc = readNumber(ref, 4, &raw)) return rc;
  *length = static_cast<std::int32_t>(raw);
  if (*length < 0) return kSDNegativeSize;
  return *length < 2 ? kSDReadInfoError : kStatusOk;
}

StorageStatus skipBytes(SequenceRef* ref, std::int64_t count) {
  std::uint8_t b = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    if (StorageStatus rc = SDReadByte(ref, &b)) return rc;
  }
  return kStatusOk;
}

}  // namespace

StorageStatus SDWriteAttrListStart(SequenceRef* ref) { return SDWriteByte(ref, '('); }
StorageStatus SDWriteAttrListEnd(SequenceRef* ref) { return SDWriteByte(ref, ')'); }
StorageStatus SDWriteNodeEnd(SequenceRef* ref) { return SDWriteByte(ref, ']'); }

StorageStatus SDWriteInfoEnd(SequenceRef* ref) {
  if (StorageStatus rc = SDWriteByte(ref, '}')) return rc;
  return SDFlush(ref);
}

StorageStatus SDWriteAttribute(SequenceRef* ref, int tag, std::span<const std::uint8_t> value) {
  if (value.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 2))
    return kSDWriteInfoError;
  if (StorageStatus rc = SDWriteByte(ref, '!')) return rc;
  if (StorageStatus rc = writeNumber(ref, static_cast<std::uint32_t>(value.size() + 2), 4, false))
    return rc;
  if (StorageStatus rc = writeNumber(ref, static_cast<std::uint32_t>(tag), 2, value.empty()))
    return rc;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (StorageStatus rc = SDWriteByte(ref, value[i])) return rc;
    if (value[i] == '\n' || i + 1 == value.size()) {
      if (StorageStatus rc = SDFlush(ref)) return rc;
    }
  }
  return kStatusOk;
}

StorageStatus SDWriteNodeStart(SequenceRef* ref, int type, std::int32_t id, int extra1,
                               int extra2) {
  if (StorageStatus rc = SDWriteByte(ref, '[')) return rc;
  if (StorageStatus rc = writeNumber(ref, static_cast<std::uint32_t>(type), 2, true)) return rc;
  if (StorageStatus rc = writeNumber(ref, static_cast<std::uint32_t>(id), 4, true)) return rc;
  if (StorageStatus rc = writeNumber(ref, static_cast<std::uint32_t>(extra1), 2, true)) return rc;
  return writeNumber(ref, static_cast<std::uint32_t>(extra2), 2, true);
}

StorageStatus SDExpectAttrListStart(SequenceRef* ref) {
  std::uint8_t b = 0;
  if (StorageStatus rc = SDReadByte(ref, &b)) return rc;
  return b == '(' ? kStatusOk : foundInstead(b);
}

StorageStatus SDNextAttribute(SequenceRef* ref, bool* more) {
  std::uint8_t b = 0;
  if (StorageStatus rc = SDReadByte(ref, &b)) return rc;
  *more = b == '!';
  return (b == '!' || b == ')') ? kStatusOk : foundInstead(b);
}

StorageStatus SDReadAttribute(SequenceRef* ref, int* tag, std::vector<std::uint8_t>* value) {
  std::int32_t length = 0;
  if (StorageStatus rc = readLength(ref, &length)) return rc;
  std::uint32_t rawTag = 0;
  if (StorageStatus rc = readNumber(ref, 2, &rawTag)) return rc;
  *tag = static_cast<int>(rawTag);
  value->clear();
  // The value grows as its bytes arrive: a bogus length ends at the end of the sequence
  // instead of in one huge allocation.
  std::uint8_t b = 0;
  for (std::int32_t i = 2; i < length; ++i) {
    if (StorageStatus rc = SDReadByte(ref, &b)) return rc;
    value->push_back(b);
  }
  return kStatusOk;
}

StorageStatus SDNextNode(SequenceRef* ref, bool* more) {
  std::uint8_t b = 0;
  if (StorageStatus rc = SDReadByte(ref, &b)) return rc;
  *more = b == '[';
  return (b == '[' || b == ']' || b == '}') ? kStatusOk : foundInstead(b);
}

StorageStatus SDReadNodeHeader(SequenceRef* ref, int* type, std::int32_t* id, int* extra1,
                               int* extra2) {
  std::uint32_t rawId = 0;
  if (StorageStatus rc = readInt16(ref, type)) return rc;
  if (StorageStatus rc = readNumber(ref, 4, &rawId)) return rc;
  *id = static_cast<std::int32_t>(rawId);
  if (StorageStatus rc = readInt16(ref, extra1)) return rc;
  return readInt16(ref, extra2);
}

StorageStatus SDSkipAttrList(SequenceRef* ref) {
  std::uint8_t b = 0;
  if (StorageStatus rc = SDReadByte(ref, &b)) return rc;
  if (b == '(') {
    if (StorageStatus rc = SDReadByte(ref, &b)) return rc;
  }
  while (b == '!') {
    std::int32_t length = 0;
    if (StorageStatus rc = readLength(ref, &length)) return rc;
    if (StorageStatus rc = skipBytes(ref, length)) return rc;
    if (StorageStatus rc = SDReadByte(ref, &b)) return rc;
  }
  return b == ')' ? kStatusOk : foundInstead(b);
}

StorageStatus SDSkipNode(SequenceRef* ref) {
  if (StorageStatus rc = SDSkipAttrList(ref)) return rc;
  // Children are skipped with a counter rather than recursion: nesting in a file is unbounded.
  std::int64_t depth = 0;
  for (;;) {
    std::uint8_t b = 0;
    if (StorageStatus rc = SDReadByte(ref, &b)) return rc;
    if (b == '[') {
      if (StorageStatus rc = skipBytes(ref, 10)) return rc;
      if (StorageStatus rc = SDSkipAttrList(ref)) return rc;
      ++depth;
    } else if (b == ']') {
      if (depth-- == 0) return kStatusOk;
    } else {
      return foundInstead(b);
    }
  }
}

}  // namespace krv
