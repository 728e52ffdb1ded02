// Reading and writing the byte sequences of components, block by block: one block image per
// reference, one read or write per block. ASCII files carry each three bytes as four characters
// (the low six bits of each byte, then their high bits together).
#include <algorithm>
#include <cstring>

#include "diagram/StorageInternal.h"

namespace krv {
namespace {

// In ASCII files the first byte of each block's data is skipped and the write bound is one lower.
// A full block is written with used = kBlockData, and the reader clamps that to kBlockData - 1,
// the same position at which putChar stops.
int startPosition(const SequenceRef& ref) { return ref.handle->ascii ? 1 : 0; }
int capacity(const SequenceRef& ref) { return ref.handle->ascii ? kBlockData - 1 : kBlockData; }

StorageStatus checkBound(SequenceRef* ref) {
  if (!ref || !ref->handle) return kSDRefNotBound;
  return kStatusOk;
}

// Makes block the current one and resets position and limit for it. visited counts every load
// since SDBeginRead, so a chain whose next links loop back is stopped after blockBound loads
// instead of running forever. limit is the smaller of the stored used count and the capacity, so a
// bad used value cannot lead to reading past the data area.
StorageStatus loadBlock(SequenceRef* ref, std::int32_t block) {
  StorageHandle& h = *ref->handle;
  if (++ref->visited > blockBound(h)) return kSDIllegalBlock;  // the chain runs in a cycle
  std::int32_t used = 0;
  if (StorageStatus rc = readBlock(h, block, &ref->block)) return rc;
  if (StorageStatus rc = blockUsed(h, ref->block, &used)) return rc;
  if (StorageStatus rc = blockInt(h, ref->block, kNextOffset, &ref->next)) return rc;
  ref->current = block;
  ref->position = startPosition(*ref);
  ref->limit = std::min(used, capacity(*ref));
  return kStatusOk;
}

// The next stored byte or character; -1 at the end of the chain.
StorageStatus rawNext(SequenceRef* ref, int* c) {
  // Loops rather than loading once, so blocks whose used count gives no data are passed over.
  while (ref->position >= ref->limit) {
    if (ref->next == -1) {
      *c = -1;
      return kStatusOk;
    }
    if (StorageStatus rc = loadBlock(ref, ref->next)) return rc;
  }
  *c = ref->block[ref->position++];
  return kStatusOk;
}

StorageStatus peekChar(SequenceRef* ref, int* c) {
  // -2 marks that no character is held, which keeps it apart from -1, the end of the chain.
  // Callers consume the held character by setting lookahead back to -2.
  if (ref->lookahead == -2) {
    if (StorageStatus rc = rawNext(ref, &ref->lookahead)) return rc;
  }
  *c = ref->lookahead;
  return kStatusOk;
}

// Line feeds only separate groups, from SDFlush, and carry no data. On return *c is the first
// other character, still held as lookahead, or -1.
StorageStatus skipLineFeeds(SequenceRef* ref, int* c) {
  for (;;) {
    if (StorageStatus rc = peekChar(ref, c)) return rc;
    if (*c != '\n') return kStatusOk;
    ref->lookahead = -2;
  }
}

// Reads one group: up to four characters, or those before a line feed; the last holds the high
// bits of the others, the last byte's in its lowest two bits.
StorageStatus decodeGroup(SequenceRef* ref) {
  // Worked example: bytes 65, 194, 3 give the characters '1', '2', '3' and a bits value of
  // (1*4+3)*4+0 = 28. Here n = 4 and k = 0 shifts 28 by 4, giving 1 and byte 1|64 = 65; k = 1
  // shifts by 2, giving 3 and byte 2|192 = 194; k = 2 gives 0 and byte 3.
  int c = 0;
  if (StorageStatus rc = skipLineFeeds(ref, &c)) return rc;
  if (c == -1) return kSDEndOfSequence;
  int chars[4];
  int n = 0;
  while (n < 4) {
    if (StorageStatus rc = peekChar(ref, &c)) return rc;
    if (c == -1 || c == '\n') break;
    if (c < '0' || c > '0' + 63) return kSDCannotDecodeAscii;
    chars[n++] = c - '0';
    ref->lookahead = -2;
  }
  // A group needs at least one data character besides the character that holds the high bits.
  if (n < 2) return kSDCannotDecodeAscii;
  const int bits = chars[n - 1];
  for (int k = 0; k < n - 1; ++k) {
    int high = (bits >> (2 * (n - 2 - k))) & 3;
    ref->group[k] = static_cast<std::uint8_t>((chars[k] & 63) | (high << 6));
  }
  ref->groupCount = n - 1;
  ref->groupPos = 0;
  return kStatusOk;
}

// Clears the whole block image to filler, so the unused tail of a last, partly filled block is
// written as filler.
void freshBuffer(SequenceRef* ref) {
  fillFiller(ref->handle->ascii, ref->block.data(), kBlockData);
  ref->position = startPosition(*ref);
}

// Stamps the used count and the next link into the image before it goes to the current block.
StorageStatus writeCurrent(SequenceRef* ref, int used, std::int32_t next) {
  StorageHandle& h = *ref->handle;
  if (StorageStatus rc = setBlockInt(h, &ref->block, kUsedOffset, used)) return rc;
  if (StorageStatus rc = setBlockInt(h, &ref->block, kNextOffset, next)) return rc;
  return writeBlock(h, ref->current, ref->block);
}

// The next block of the old chain while it is sound and not yet written in this pass.
std::int32_t takeOldNext(SequenceRef* ref) {
  StorageHandle& h = *ref->handle;
  // oldNext is cleared before the checks. Once a block is refused, no later block of the old chain
  // is reused here or freed by freeRest.
  std::int32_t candidate = ref->oldNext;
  ref->oldNext = -1;
  if (candidate == -1 || checkBlock(h, candidate) || ref->written.count(candidate)) return -1;
  BlockImage image;
  std::int32_t after = -1;
  if (readBlock(h, candidate, &image) || blockInt(h, image, kNextOffset, &after)) return -1;
  ref->oldNext = after;
  return candidate;
}

// Writes the full current block linked to its successor. The successor is an old chain block where
// one can be taken, otherwise a newly allocated one. It joins written before it is filled.
StorageStatus advanceBlock(SequenceRef* ref) {
  std::int32_t next = takeOldNext(ref);
  if (next == -1) {
    if (StorageStatus rc = allocateBlock(*ref->handle, &next)) return rc;
  }
  if (StorageStatus rc = writeCurrent(ref, kBlockData, next)) return rc;
  ref->written.insert(next);
  ref->current = next;
  freshBuffer(ref);
  return kStatusOk;
}

StorageStatus putChar(SequenceRef* ref, std::uint8_t c) {
  // A block is moved past only when another character must be stored. A block that fills exactly
  // at the end stays current for finishWriting to write with next = -1.
  if (ref->position >= capacity(*ref)) {
    if (StorageStatus rc = advanceBlock(ref)) return rc;
  }
  ref->block[ref->position++] = c;
  return kStatusOk;
}

StorageStatus closeGroup(SequenceRef* ref) {
  // Nothing is written for an empty group, so a flush right after a full group adds no character.
  if (ref->groupBytes == 0) return kStatusOk;
  std::uint8_t c = static_cast<std::uint8_t>(ref->bits + '0');
  ref->bits = 0;
  ref->groupBytes = 0;
  return putChar(ref, c);
}

// Returns the blocks that followed the written part of the chain to the free list. Only blocks
// not written in this pass are taken, each once, so a damaged chain cannot free live data.
StorageStatus freeRest(SequenceRef* ref) {
  // The chain is handed to the free list as one piece: only the last block's next link is set to
  // the old free head, and the header then points at the first block.
  StorageHandle& h = *ref->handle;
  std::vector<std::int32_t> rest;
  std::unordered_set<std::int32_t> seen;
  BlockImage image, probe;
  for (std::int32_t b = ref->oldNext; b != -1;) {
    if (checkBlock(h, b) || ref->written.count(b) || !seen.insert(b).second) break;
    if (readBlock(h, b, &probe)) break;
    // image is only taken from a successful read, so it always holds the last block that was kept
    // in rest.
    image = probe;
    rest.push_back(b);
    if (blockInt(h, image, kNextOffset, &b)) break;
  }
  ref->oldNext = -1;
  if (rest.empty()) return kStatusOk;
  if (StorageStatus rc = setBlockInt(h, &image, kNextOffset, h.freeHead)) return rc;
  if (StorageStatus rc = writeBlock(h, rest.back(), image)) return rc;
  if (StorageStatus rc = writeHeaderInt(h, kFreeHeadOffset, rest.front())) return rc;
  h.freeHead = rest.front();
  return kStatusOk;
}

// Closes a partial ASCII group first so its high bits are stored. The current block is then the
// last one, with used = position and no next.
StorageStatus finishWriting(SequenceRef* ref) {
  if (ref->handle->ascii) {
    if (StorageStatus rc = closeGroup(ref)) return rc;
  }
  if (StorageStatus rc = writeCurrent(ref, ref->position, -1)) return rc;
  return freeRest(ref);
}

}  // namespace

StorageStatus SDOpenSequence(StorageHandle& h, int type, std::string_view name, SequenceRef** ref) {
  if (StorageStatus rc = checkOpen(h)) return rc;
  // Only these three component types hold byte sequences.
  if (type != kSDInformation && type != kSDOverviewInformation && type != kSDInformation17)
    return kSDWrongType;
  if (StorageStatus rc = checkComponentName(h, name)) return rc;
  std::int32_t data = -1;
  if (StorageStatus rc = lookupComponent(h, type, name, &data)) return rc;
  if (StorageStatus rc = checkBlock(h, data)) return rc;
  auto owned = std::make_unique<SequenceRef>();
  owned->handle = &h;
  owned->first = data;
  *ref = owned.get();
  h.refs.push_back(std::move(owned));
  return kStatusOk;
}

StorageStatus SDBeginRead(SequenceRef* ref) {
  if (StorageStatus rc = checkBound(ref)) return rc;
  // State 2 is reading and state 3 writing. Calling again restarts reading at the first block and
  // drops any held group or lookahead.
  ref->state = 2;
  ref->visited = 0;
  ref->groupCount = ref->groupPos = 0;
  ref->lookahead = -2;
  return loadBlock(ref, ref->first);
}

StorageStatus SDReadByte(SequenceRef* ref, std::uint8_t* byte) {
  if (StorageStatus rc = checkBound(ref)) return rc;
  if (ref->state != 2) return kSDRefNotReading;
  // Binary files store each byte as it is. ASCII files are decoded one group at a time into group
  // and handed out from there.
  if (!ref->handle->ascii) {
    int c = 0;
    if (StorageStatus rc = rawNext(ref, &c)) return rc;
    if (c == -1) return kSDEndOfSequence;
    *byte = static_cast<std::uint8_t>(c);
    return kStatusOk;
  }
  if (ref->groupPos >= ref->groupCount) {
    if (StorageStatus rc = decodeGroup(ref)) return rc;
  }
  *byte = ref->group[ref->groupPos++];
  return kStatusOk;
}

StorageStatus SDAtEnd(SequenceRef* ref, bool* atEnd) {
  if (StorageStatus rc = checkBound(ref)) return rc;
  if (ref->state != 2) return kSDRefNotReading;
  if (!ref->handle->ascii) {
    // Like rawNext but without consuming a byte: it loads forward over empty blocks until data or
    // the chain's end is reached.
    while (ref->position >= ref->limit && ref->next != -1) {
      if (StorageStatus rc = loadBlock(ref, ref->next)) return rc;
    }
    *atEnd = ref->position >= ref->limit;
    return kStatusOk;
  }
  if (ref->groupPos < ref->groupCount) {
    *atEnd = false;
    return kStatusOk;
  }
  int c = 0;
  // A line feed or partial group still to come is peeked at, not consumed, so a later SDReadByte
  // sees it.
  if (StorageStatus rc = skipLineFeeds(ref, &c)) return rc;
  *atEnd = c == -1;
  return kStatusOk;
}

StorageStatus SDBeginWrite(SequenceRef* ref) {
  if (StorageStatus rc = checkBound(ref)) return rc;
  // The first block is always rewritten in place; the blocks after it form the old chain that
  // advanceBlock reuses in order.
  if (StorageStatus rc = checkWritable(*ref->handle)) return rc;
  StorageHandle& h = *ref->handle;
  BlockImage image;
  if (StorageStatus rc = readBlock(h, ref->first, &image)) return rc;
  if (StorageStatus rc = blockInt(h, image, kNextOffset, &ref->oldNext)) return rc;
  ref->state = 3;
  ref->current = ref->first;
  ref->written = {ref->first};
  ref->bits = ref->groupBytes = 0;
  freshBuffer(ref);
  return kStatusOk;
}

StorageStatus SDWriteByte(SequenceRef* ref, std::uint8_t byte) {
  if (StorageStatus rc = checkBound(ref)) return rc;
  if (ref->state != 3) return kSDRefNotWriting;
  if (!ref->handle->ascii) return putChar(ref, byte);
  if (StorageStatus rc = putChar(ref, static_cast<std::uint8_t>((byte & 63) + '0'))) return rc;
  // Each byte's top two bits are shifted into bits, earliest byte highest. After three bytes bits
  // is at most 63, so it fits one character.
  ref->bits = ref->bits * 4 + (byte >> 6);
  if (++ref->groupBytes < 3) return kStatusOk;
  return closeGroup(ref);
}

StorageStatus SDFlush(SequenceRef* ref) {
  if (StorageStatus rc = checkBound(ref)) return rc;
  if (ref->state != 3) return kSDRefNotWriting;
  // Binary sequences have no groups, so flushing them writes nothing.
  if (!ref->handle->ascii) return kStatusOk;
  if (StorageStatus rc = closeGroup(ref)) return rc;
  // Ends the group early and adds a line feed. The reader skips line feeds, so only the group
  // boundary changes.
  return putChar(ref, '\n');
}

StorageStatus SDCloseSequence(StorageHandle& h, SequenceRef* ref) {
  auto it = std::find_if(h.refs.begin(), h.refs.end(),
                         [ref](const std::unique_ptr<SequenceRef>& r) { return r.get() == ref; });
  // The pointer is compared with the owned references before it is used, so an unknown or already
  // closed reference returns an error instead of being dereferenced.
  if (!ref || it == h.refs.end()) return kSDRefNotBound;
  // A reference that is writing is finished before it is erased. It is erased even when finishing
  // fails, so the pointer is invalid after this call in every case.
  StorageStatus rc = ref->state == 3 ? finishWriting(ref) : kStatusOk;
  h.refs.erase(it);
  return rc;
}

}  // namespace krv
