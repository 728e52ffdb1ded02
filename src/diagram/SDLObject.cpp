/*
 * Wraps one storage handle together with an open flag, the file version, and the status of the
 * last failure. Each open and create first closes any file already open. It then calls the
 * matching SD function and hands the status and new handle to adopt, which either records the
 * failure or takes the handle. Component, string and sequence methods require an open file and
 * call one SD function on the handle. A nonzero status becomes false through fail, which stores it
 * for lastStatus and fills the caller's error text.
 */
#include "diagram/SDLObject.h"

#include <cstring>

#include "diagram/StorageInternal.h"

namespace krv {
namespace {

struct OlderName {
  std::string_view current;
  std::string_view older;
};
constexpr OlderName kOlderNames[] = {
    {"!%()PageOrder", "PageOrder"},
    {"!%()DocumentOrder", "DocumentOrder"},
    {"!%()HeaderText", "HeaderText"},
    {"!%()UnitText", "UnitText"},
};

// Newest fileVersion each editor family reads.
constexpr int kNewestFileVersion[] = {21, 18, 14, 11, 15, 23};

}  // namespace

// Statuses from failed system calls take their text from strerror of the error number saved in
// lastStorageError; every other status uses the fixed text found by findStatusText.
std::string storageErrorText(StorageStatus status) {
  switch (status) {
    case 2004:
    case 2005:
    case 2006:
    case 2010:
    case 2011:
      return std::strerror(lastStorageError().errorNumber);
    default:
      break;
  }
  if (auto text = findStatusText(status)) return std::string(*text);
  // With no fixed text the code itself is shown, e.g. status 1234 gives "No explanation available
  // for error code 1234".
  return "No explanation available for error code " + std::to_string(status);
}

// Linear, case-sensitive search of kOlderNames; a name that is not listed, including an older name
// itself, gives an empty view.
std::string_view olderComponentName(std::string_view name) {
  for (const OlderName& row : kOlderNames)
    if (row.current == name) return row.older;
  return {};
}

bool isAcceptedFileVersion(int family, int fileVersion) {
  // Families outside the six table entries are refused instead of indexing past the array. For
  // family 1 the newest is 18, so 18 or lower is accepted and 19 is not.
  if (family < 0 || family >= static_cast<int>(std::size(kNewestFileVersion))) return false;
  return fileVersion <= kNewestFileVersion[family];
}

SDLObject::SDLObject() = default;

// The status of this final close is dropped; a caller that needs it calls close first, after which
// handle_ is empty and nothing is closed twice.
SDLObject::~SDLObject() {
  if (handle_) (void)SDCloseObject(std::move(handle_));
}

bool SDLObject::isAscii() const { return handle_ && SDIsAscii(*handle_); }

// status_ keeps this value until the next successful adopt; successful operations in between do
// not reset it.
bool SDLObject::fail(StorageStatus status, std::string* err) {
  status_ = status;
  if (err) *err = storageErrorText(status);
  return false;
}

bool SDLObject::requireOpen(std::string* err) { return open_ ? true : fail(kSDNotReadMode, err); }

// On a nonzero rc the object stays closed, because every caller has closed it already. Only on
// success are the handle, open flag and version taken over and the status reset to ok.
bool SDLObject::adopt(StorageStatus rc, std::unique_ptr<StorageHandle> handle, int version,
                      std::string* err) {
  if (rc) return fail(rc, err);
  handle_ = std::move(handle);
  open_ = true;
  fileVersion_ = version;
  status_ = kStatusOk;
  return true;
}

// Out-parameters may be null and are written only when the open succeeds, so on failure the
// caller's values stay as they were.
bool SDLObject::openForReading(const std::string& path, std::string* name, int* type, int* version,
                               std::string* err) {
  if (open_ && !close(err)) return false;
  std::unique_ptr<StorageHandle> h;
  int v = 0;
  std::string n;
  int t = 0;
  StorageStatus rc = SDOpenObject(path, kSDModeRead, &v, &h, &n, &t);
  if (rc == kStatusOk) {
    if (name) *name = n;
    if (type) *type = t;
    if (version) *version = v;
  }
  return adopt(rc, std::move(h), v, err);
}

bool SDLObject::openForReading(std::unique_ptr<BlockFile> file, const std::string& path,
                               std::string* name, int* type, int* version, std::string* err) {
  if (open_ && !close(err)) return false;
  std::unique_ptr<StorageHandle> h;
  int v = 0;
  std::string n;
  int t = 0;
  StorageStatus rc = SDOpenObject(std::move(file), path, kSDModeRead, &v, &h, &n, &t);
  if (rc == kStatusOk) {
    if (name) *name = n;
    if (type) *type = t;
    if (version) *version = v;
  }
  return adopt(rc, std::move(h), v, err);
}

bool SDLObject::openForUpdate(const std::string& path, int version, std::string* err) {
  if (open_ && !close(err)) return false;
  std::unique_ptr<StorageHandle> h;
  std::string name;
  int type = 0, v = version;
  StorageStatus rc = SDOpenObject(path, kSDModeUpdate, &v, &h, &name, &type);
  // kSDKeepFileVersion takes whatever SDOpenObject leaves in v; any other value is kept as given,
  // e.g. version 20 makes fileVersion() 20.
  return adopt(rc, std::move(h), version == kSDKeepFileVersion ? v : version, err);
}

bool SDLObject::openForUpdate(std::unique_ptr<BlockFile> file, const std::string& path, int version,
                              std::string* err) {
  if (open_ && !close(err)) return false;
  std::unique_ptr<StorageHandle> h;
  std::string name;
  int type = 0, v = version;
  StorageStatus rc = SDOpenObject(std::move(file), path, kSDModeUpdate, &v, &h, &name, &type);
  return adopt(rc, std::move(h), version == kSDKeepFileVersion ? v : version, err);
}

bool SDLObject::createFile(const std::string& path, std::string_view name, int type, int version,
                           std::string* err) {
  SDLObject object;
  // A temporary object does the work, so the file gets the encoding from the environment and is
  // closed before returning; a failed close also makes the result false.
  if (!object.create(path, name, type, version, encodingFromEnvironment(), err)) return false;
  return object.close(err);
}

bool SDLObject::create(const std::string& path, std::string_view name, int type, int version,
                       StorageEncoding encoding, std::string* err) {
  if (open_ && !close(err)) return false;
  std::unique_ptr<StorageHandle> h;
  StorageStatus rc = SDCreateObject(path, name, type, version, encoding, &h);
  return adopt(rc, std::move(h), version, err);
}

bool SDLObject::create(std::unique_ptr<BlockFile> file, const std::string& path,
                       std::string_view name, int type, int version, StorageEncoding encoding,
                       std::string* err) {
  if (open_ && !close(err)) return false;
  std::unique_ptr<StorageHandle> h;
  StorageStatus rc = SDCreateObject(std::move(file), path, name, type, version, encoding, &h);
  return adopt(rc, std::move(h), version, err);
}

bool SDLObject::close(std::string* err) {
  // open_ is cleared before the close is tried, so even a failed close leaves the object closed.
  // The handle is moved out, so it is never closed again.
  open_ = false;
  if (!handle_) return true;
  if (StorageStatus rc = SDCloseObject(std::move(handle_))) return fail(rc, err);
  return true;
}

bool SDLObject::setNameAndType(std::string_view name, int type, std::string* err) {
  if (!requireOpen(err)) return false;
  if (name.empty()) return fail(kSDIllegalValue, err);
  const std::string typeText = std::to_string(type);
  if (StorageStatus rc = SDSetString(*handle_, kSDString, "ObjectName", name)) return fail(rc, err);
  if (StorageStatus rc = SDSetString(*handle_, kSDString, "ObjectType", typeText))
    return fail(rc, err);
  // The three writes stop at the first failure, and writes already made are not undone here.
  if (StorageStatus rc = SDWriteHeaderCopies(*handle_, name, type)) return fail(rc, err);
  return true;
}

bool SDLObject::createComponent(int type, std::string_view name, bool* alreadyExists,
                                std::string* err) {
  // Flags are cleared before the open check, so they are false on every early return. A duplicate
  // sets the flag but is still reported as a failure.
  if (alreadyExists) *alreadyExists = false;
  if (!requireOpen(err)) return false;
  StorageStatus rc = SDCreateComponent(*handle_, type, name);
  if (rc == kSDAlreadyExists && alreadyExists) *alreadyExists = true;
  return rc ? fail(rc, err) : true;
}

bool SDLObject::deleteComponent(int type, std::string_view name, bool* notFound, std::string* err) {
  if (notFound) *notFound = false;
  if (!requireOpen(err)) return false;
  StorageStatus rc = SDDeleteComponent(*handle_, type, name);
  if (rc == kSDNonexisting && notFound) *notFound = true;
  return rc ? fail(rc, err) : true;
}

bool SDLObject::renameComponent(int type, std::string_view oldName, std::string_view newName,
                                bool* notFound, bool* alreadyExists, std::string* err) {
  if (notFound) *notFound = false;
  if (alreadyExists) *alreadyExists = false;
  if (!requireOpen(err)) return false;
  StorageStatus rc = SDRenameComponent(*handle_, type, oldName, newName);
  if (rc == kSDNonexisting && notFound) *notFound = true;
  if (rc == kSDAlreadyExists && alreadyExists) *alreadyExists = true;
  return rc ? fail(rc, err) : true;
}

bool SDLObject::firstComponent(int type, std::string* name, int* foundType, bool* found,
                               std::string* err) {
  *found = false;
  if (!requireOpen(err)) return false;
  StorageStatus rc = SDFirstComponent(*handle_, type, foundType, name);
  // An empty result is success with *found false and leaves status_ unchanged; found must not be
  // null, since it is written first.
  if (rc == kSDNoSuchType) return true;
  if (rc) return fail(rc, err);
  *found = true;
  return true;
}

bool SDLObject::nextComponent(int type, std::string* name, int* foundType, bool* found,
                              std::string* err) {
  *found = false;
  if (!requireOpen(err)) return false;
  StorageStatus rc = SDNextComponent(*handle_, type, foundType, name);
  // Running past the last component is success with *found false, which ends an iteration started
  // by firstComponent.
  if (rc == kSDNoSuccessor) return true;
  if (rc) return fail(rc, err);
  *found = true;
  return true;
}

bool SDLObject::getString(int type, std::string_view name, std::string* text, std::string* err) {
  if (!requireOpen(err)) return false;
  if (StorageStatus rc = SDGetString(*handle_, type, name, text)) return fail(rc, err);
  return true;
}

bool SDLObject::setString(int type, std::string_view name, std::string_view text,
                          std::string* err) {
  if (!requireOpen(err)) return false;
  if (StorageStatus rc = SDSetString(*handle_, type, name, text)) return fail(rc, err);
  return true;
}

bool SDLObject::readSequenceBytes(int type, std::string_view name, std::vector<std::uint8_t>* bytes,
                                  std::string* err) {
  if (!requireOpen(err)) return false;
  SequenceRef* ref = nullptr;
  if (StorageStatus rc = SDOpenSequence(*handle_, type, name, &ref)) return fail(rc, err);
  // The vector is cleared only after the sequence opens, so an open failure keeps its old
  // contents; on a read failure it holds the bytes read so far.
  bytes->clear();
  StorageStatus rc = SDBeginRead(ref);
  // The end is checked before each byte, so an empty sequence gives an empty vector; any error
  // stops the loop.
  for (bool atEnd = false; rc == kStatusOk;) {
    rc = SDAtEnd(ref, &atEnd);
    if (rc || atEnd) break;
    std::uint8_t b = 0;
    rc = SDReadByte(ref, &b);
    if (rc == kStatusOk) bytes->push_back(b);
  }
  // The sequence is closed whether or not reading failed, and a read error is reported in
  // preference to a close error.
  StorageStatus closed = SDCloseSequence(*handle_, ref);
  if (rc || closed) return fail(rc ? rc : closed, err);
  return true;
}

bool SDLObject::writeSequenceBytes(int type, std::string_view name,
                                   std::span<const std::uint8_t> bytes, std::string* err) {
  if (!requireOpen(err)) return false;
  StorageStatus rc = SDCreateComponent(*handle_, type, name);
  // A component that already exists is reused instead of refused.
  if (rc && rc != kSDAlreadyExists) return fail(rc, err);
  SequenceRef* ref = nullptr;
  if (StorageStatus rc2 = SDOpenSequence(*handle_, type, name, &ref)) return fail(rc2, err);
  rc = SDBeginWrite(ref);
  // Writing stops at the first failing byte; the sequence is still closed below, and the first
  // error wins, as in readSequenceBytes.
  for (std::size_t i = 0; rc == kStatusOk && i < bytes.size(); ++i) rc = SDWriteByte(ref, bytes[i]);
  StorageStatus closed = SDCloseSequence(*handle_, ref);
  if (rc || closed) return fail(rc ? rc : closed, err);
  return true;
}

}  // namespace krv
