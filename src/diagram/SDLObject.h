// A diagram storage file as an object: open, create, components, strings and whole sequences,
// with failures turned into booleans and the error text of their status.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diagram/Storage.h"

namespace krv {

// The text of a status for the user: the system's message for the saved error number after an
// operating-system failure (2004, 2005, 2006, 2010, 2011), the fixed text otherwise.
std::string storageErrorText(StorageStatus status);

// The name a component had in older files ("PageOrder" for "!%()PageOrder"), or empty.
std::string_view olderComponentName(std::string_view name);

// Whether an editor family (0..5) accepts files of fileVersion.
bool isAcceptedFileVersion(int family, int fileVersion);

class SDLObject {
 public:
  SDLObject();
  ~SDLObject();
  SDLObject(const SDLObject&) = delete;
  SDLObject& operator=(const SDLObject&) = delete;

  [[nodiscard]] bool openForReading(const std::string& path, std::string* name, int* type,
                                    int* version, std::string* err);
  [[nodiscard]] bool openForReading(std::unique_ptr<BlockFile> file, const std::string& path,
                                    std::string* name, int* type, int* version, std::string* err);
  // Writes version into the header (kSDKeepFileVersion keeps the file's own).
  [[nodiscard]] bool openForUpdate(const std::string& path, int version, std::string* err);
  [[nodiscard]] bool openForUpdate(std::unique_ptr<BlockFile> file, const std::string& path,
                                   int version, std::string* err);
  // Creates the file and closes it again.
  [[nodiscard]] static bool createFile(const std::string& path, std::string_view name, int type,
                                       int version, std::string* err);
  // Creates a file and keeps it open for update.
  [[nodiscard]] bool create(const std::string& path, std::string_view name, int type, int version,
                            StorageEncoding encoding, std::string* err);
  [[nodiscard]] bool create(std::unique_ptr<BlockFile> file, const std::string& path,
                            std::string_view name, int type, int version, StorageEncoding encoding,
                            std::string* err);
  [[nodiscard]] bool close(std::string* err);

  [[nodiscard]] bool setNameAndType(std::string_view name, int type, std::string* err);
  [[nodiscard]] bool createComponent(int type, std::string_view name, bool* alreadyExists,
                                     std::string* err);
  [[nodiscard]] bool deleteComponent(int type, std::string_view name, bool* notFound,
                                     std::string* err);
  [[nodiscard]] bool renameComponent(int type, std::string_view oldName, std::string_view newName,
                                     bool* notFound, bool* alreadyExists, std::string* err);
  // *found false (and true returned) when there is no (further) component.
  [[nodiscard]] bool firstComponent(int type, std::string* name, int* foundType, bool* found,
                                    std::string* err);
  [[nodiscard]] bool nextComponent(int type, std::string* name, int* foundType, bool* found,
                                   std::string* err);
  [[nodiscard]] bool getString(int type, std::string_view name, std::string* text,
                               std::string* err);
  [[nodiscard]] bool setString(int type, std::string_view name, std::string_view text,
                               std::string* err);
  [[nodiscard]] bool readSequenceBytes(int type, std::string_view name,
                                       std::vector<std::uint8_t>* bytes, std::string* err);
  [[nodiscard]] bool writeSequenceBytes(int type, std::string_view name,
                                        std::span<const std::uint8_t> bytes, std::string* err);

  bool isOpen() const { return open_; }
  int fileVersion() const { return fileVersion_; }
  // The file's encoding; false while closed.
  bool isAscii() const;
  StorageStatus lastStatus() const { return status_; }
  StorageHandle* handle() { return handle_.get(); }

  // Records a failing status; returns false so callers can write `return fail(rc, err);`.
  bool fail(StorageStatus status, std::string* err);

 private:
  bool adopt(StorageStatus rc, std::unique_ptr<StorageHandle> handle, int version,
             std::string* err);
  bool requireOpen(std::string* err);

  std::unique_ptr<StorageHandle> handle_;
  bool open_ = false;
  int fileVersion_ = 0;
  StorageStatus status_ = kStatusOk;
};

}  // namespace krv
