/*
 * Turns reader message numbers into texts. readerMessageDefault looks a number up in a fixed table
 * of English defaults. addReaderMessage formats that default with the caller's arguments through
 * formatMessage and appends the result. writeReaderMessages later prints the collected list as
 * errors, so operations can gather messages without knowing the stream.
 */
#include "diagram/ReaderMessages.h"

#include "app/StringCatalog.h"

namespace krv {
namespace {

struct MessageRow {
  int number;
  std::string_view text;
};

constexpr MessageRow kMessages[] = {
    {kMsgPageOrderFailed, "%1\nFailed to read page order attribute\n\n"},
    {kMsgReferenceReadFailed, "%1\nCould not read reference symbol information:\n%2\n\n"},
    {kMsgReferencePageMissing,
     "%1\nCould not read reference symbol information from page:\nPage %2 does not exist.\n\n"},
    {kMsgReferenceSyntax,
     "%1\nCould not extract all reference symbols\nOne or more reference symbols contain syntax "
     "errors (watch out for SDL92\nkeywords as names)."},
    {kMsgReferenceNotUnique,
     "%1\nReference symbols within diagram non-unique:\nSDL requires that every reference symbol "
     "in a diagram is uniquely defined\nby the combination of name and entity class.\n\n"},
    {kMsgUseClause, "Could not parse package USE clause %1"},
};

}  // namespace

std::string_view readerMessageDefault(int number) {
  for (const MessageRow& row : kMessages)
    if (row.number == number) return row.text;
  return {};
}

void addReaderMessage(ReaderMessages* messages, int number,
                      std::initializer_list<std::string_view> args) {
  if (!messages) return;
  // A number outside kMessages passes an empty default to formatMessage.
  messages->push_back({number, formatMessage(number, readerMessageDefault(number), args)});
}

void writeReaderMessages(const ReaderMessages& messages, KWOutputStream& out) {
  for (const ReaderMessage& m : messages) {
    out.print(m.text, kLogError);
    // Texts that already end in a newline, as most of the table does, are not given a second line
    // end.
    if (!m.text.ends_with('\n')) out.endLine(kLogError);
  }
}

}  // namespace krv
