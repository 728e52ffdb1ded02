// Messages of the diagram readers: catalogue numbers with their English defaults, collected by
// the operations and written by their callers to the stream of their choice.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/OutputStreams.h"

namespace krv {

inline constexpr int kMsgPageOrderFailed = 2391;
inline constexpr int kMsgReferenceReadFailed = 2392;
inline constexpr int kMsgReferencePageMissing = 2393;
inline constexpr int kMsgReferenceSyntax = 2394;
inline constexpr int kMsgReferenceNotUnique = 2395;
inline constexpr int kMsgUseClause = 2455;

// The English default of a reader message number; empty for other numbers.
std::string_view readerMessageDefault(int number);

struct ReaderMessage {
  int number = 0;  // 0: a plain text without a catalogue number
  std::string text;
};

using ReaderMessages = std::vector<ReaderMessage>;

// Appends the message number with its placeholders filled in (catalogue text when there is one).
void addReaderMessage(ReaderMessages* messages, int number,
                      std::initializer_list<std::string_view> args);

// Writes each message as an error on the stream.
void writeReaderMessages(const ReaderMessages& messages, KWOutputStream& out);

}  // namespace krv
