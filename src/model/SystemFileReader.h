// Reads a system file (or a group file, or an options file) into a system: header and version,
// the sections in any order, the [DIAGRAMS] tree, links by path and group files.
//
// Layout of a system file (one record per line, lines trimmed, empty lines ignored):
//   ...                      anything before the header is skipped
//   KRV-SYSTEM-6.3           header: tag and format version
//   [SECTION]                a section runs to the next line starting with "["
//   Key=Value                option sections; handed to the section's handler
//   L T name file F S X 'l0' ['l1']   [DIAGRAMS] file line (S only from version 3.2)
//   L 22 name - F 0 extra    module line
//   L 10TT name "a" "b" 0|1  instance line (code 1000 + type)
//   L 55 name ref F 0 0 ""   bookmark line
//   L 38 name path 0 S - ""  group reference: attaches a group file to the next node
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/OutputStreams.h"
#include "model/KRVSystem.h"

namespace krv {

// How a read of a system file ended.
enum class SystemReadStatus {
  kRead,           // read, in the current format version
  kNoHeader,       // 2284: no header tag (or no file), nothing read
  kVersionReport,  // read, but in another format version (reports in *messages)
  kTreeError,      // 2308: the tree did not start at root level; reading stopped
};

// Reads text into system. For the main system, [DRIVES] and group references are honoured
// and bit 8 of the flags selects the node; otherwise the roots go into system as a detached
// forest. Relative paths are resolved against system.pathBase(), so the caller sets the
// system's file name first. Log messages go to log; texts 2284, 2286, 2287 are appended to
// *messages.
[[nodiscard]] SystemReadStatus readSystemFile(std::string_view text, KRVSystem& system,
                                              bool isMainSystem, KWOutputStream& log,
                                              std::string* messages);

// A system file read a block at a time, so that the file's text is never held whole beside the
// nodes made from it.
class SystemFileStream {
 public:
  SystemFileStream() = default;
  ~SystemFileStream();
  SystemFileStream(const SystemFileStream&) = delete;
  SystemFileStream& operator=(const SystemFileStream&) = delete;

  // Opens a regular file (as readWholeFile would read it); false with the reason appended to
  // *messages.
  [[nodiscard]] bool open(const std::string& path, std::string* messages);
  // Whether the open file has the header (as hasSystemFileHeader); when not, the reason is
  // appended to *messages. The read that follows starts from the top again.
  [[nodiscard]] bool hasHeader(std::string* messages);

 private:
  friend SystemReadStatus readSystemFile(SystemFileStream&, KRVSystem&, bool, KWOutputStream&,
                                         std::string*);
  friend SystemReadStatus listSystemFiles(const std::string&, KWOutputStream&, KWOutputStream&,
                                          std::string*);
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// readSystemFile of an opened file. A file that cannot be read to its end gives kNoHeader with
// the reason in *messages, whatever was read before.
[[nodiscard]] SystemReadStatus readSystemFile(SystemFileStream& file, KRVSystem& system,
                                              bool isMainSystem, KWOutputStream& log,
                                              std::string* messages);

// Reads a system file as the main system a slice at a time, so that a window can show the rows
// read so far and serve its events in between; what it reads is what readSystemFile reads. The
// text must outlive the reading.
class SystemFileReading {
 public:
  SystemFileReading(std::string_view text, KRVSystem& system, KWOutputStream& log);
  ~SystemFileReading();
  SystemFileReading(const SystemFileReading&) = delete;
  SystemFileReading& operator=(const SystemFileReading&) = delete;

  // Reads up to the header; false (status() kNoHeader, the reason in messages()) without one.
  [[nodiscard]] bool start();
  // Reads at most lines further lines; true once the text is read and the read finished (group
  // files, links), when status() tells how it ended.
  [[nodiscard]] bool readSome(size_t lines);
  SystemReadStatus status() const { return status_; }
  // Texts 2284, 2286 and 2287, as readSystemFile appends them.
  const std::string& messages() const { return messages_; }
  // The lines of the document tree read so far.
  size_t documentsRead() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string messages_;
  SystemReadStatus status_ = SystemReadStatus::kRead;
  bool reported_ = false;
  bool done_ = false;
};

// How many lines of text begin with a number: the document lines of a system file, counted
// without reading them, to measure an open's progress against.
size_t countDocumentLines(std::string_view text);

// Hands the lines of section (its first occurrence) to handler, silently, before the file is
// read: what the rows look like may depend on a section that comes after the tree.
void readSectionAhead(std::string_view text, std::string_view section, SectionHandler& handler);

// Whether text has the header a system file starts with (anything before it is skipped); when
// not, the reason (2284) is appended to *messages. Reads nothing else.
[[nodiscard]] bool hasSystemFileHeader(std::string_view text, std::string* messages = nullptr);

// Reads a system file from disk (the system's file name is set to path, made absolute).
// On a file that cannot be opened, *messages gets the reason and the status is kNoHeader.
[[nodiscard]] SystemReadStatus loadSystemFile(const std::string& path, KRVSystem& system,
                                              bool isMainSystem, KWOutputStream& log,
                                              std::string* messages);

// Writes the file of every connected document of the system file at path to out, one a line:
// what a walk of the system loadSystemFile reads would list ("$" references expanded, a group
// file's documents after the subtree of the node it belongs to), found without making the tree,
// so that a listing of a large system costs little more than reading it. Links are not
// resolved. Problems go to log as a read reports them; nothing is written to out unless the
// status is kRead or kVersionReport.
[[nodiscard]] SystemReadStatus listSystemFiles(const std::string& path, KWOutputStream& out,
                                               KWOutputStream& log, std::string* messages);
// The same for a text. system (its file name and file loader set by the caller) takes what the
// file says besides its documents.
[[nodiscard]] SystemReadStatus listSystemFiles(std::string_view text, KRVSystem& system,
                                               KWOutputStream& out, KWOutputStream& log,
                                               std::string* messages);

// How updating a group from its file ended.
enum class GroupUpdate {
  kUpdated,    // read again: "Updating from %1"
  kUnchanged,  // the file's time is the one the group reference holds: "No need to update from %1"
  kFailed,     // the file could not be read; the tree is as it was
};

// Reads the group file of top again when its modification time differs from the time stamp of
// the group reference (always with force): the subtree below top is replaced by the file's, the
// time stamp becomes the file's. Reports go to log.
GroupUpdate updateGroupFile(KRVSystem& system, KRVNode& top, bool force, KWOutputStream& log);

// Imports the option sections of an options file into system.
[[nodiscard]] bool importOptionsFile(const std::string& path, KRVSystem& system,
                                     KWOutputStream& log, std::string* err);
void readOptionSections(std::string_view text, KRVSystem& system, KWOutputStream& log);

}  // namespace krv
