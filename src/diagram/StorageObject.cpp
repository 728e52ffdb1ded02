// Opening, creating and closing storage files; the directory operations and string properties.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "diagram/StorageInternal.h"

namespace krv {
namespace {

constexpr char kMagic[] = "KRV2";
constexpr int kStorageRevision = 2;

// kSDText2 passes isStringType but not this test, so it can be read and set here but not created,
// deleted or renamed.
bool isConcreteType(int type) {
  return type == kSDString || type == kSDInformation || type == kSDOverviewInformation ||
         type == kSDInformation17;
}

bool isStringType(int type) { return type == kSDString || type == kSDText2; }

// An empty value counts as illegal, just like a missing property.
StorageStatus readProperty(StorageHandle& h, std::string_view name, std::string* value) {
  if (StorageStatus rc = SDGetString(h, kSDString, name, value)) return rc;
  return value->empty() ? kSDIllegalValue : kStatusOk;
}

// The whole text must be a decimal int. For example, "12x", "" or a value beyond int range each
// give kSDIllegalValue.
StorageStatus parseDecimal(std::string_view text, int* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  if (ec != std::errc() || end != text.data() + text.size()) return kSDIllegalValue;
  return kStatusOk;
}

StorageStatus readHeader(StorageHandle& h, int mode, int* version) {
  // The fields up to the directory root, in one read: scanning many files opens each one.
  std::uint8_t header[kRootOffset + 4];
  // A file that ends inside its header, or cannot be read at all, is no storage file.
  if (readAt(h, 0, header, sizeof header)) return kSDNoSDLObject;
  // Any byte other than 'A' means binary, including the '\n' that a cut-short ASCII file carries
  // at byte 0.
  h.ascii = header[0] == 'A';
  if (std::memcmp(header + kMagicOffset, kMagic, 4) != 0) return kSDNoSDLObject;
  std::int32_t revision = kStorageRevision, fileVersion = 0;
  // Only read mode takes the revision from the file. An update handle reports kStorageRevision.
  if (mode == kSDModeRead) {
    if (StorageStatus rc = decodeInt(h.ascii, header + kRevisionOffset, &revision)) return rc;
  }
  h.revision = revision;
  const std::pair<int, std::int32_t*> fields[] = {{kVersionOffset, &fileVersion},
                                                  {kFreeHeadOffset, &h.freeHead},
                                                  {kHighestOffset, &h.highest},
                                                  {kRootOffset, &h.root}};
  for (auto [offset, value] : fields) {
    if (StorageStatus rc = decodeInt(h.ascii, header + offset, value)) return rc;
  }
  // -1 is allowed in each of these fields as "none" or "empty".
  if (h.freeHead < -1 || h.highest < -1 || h.root < -1) return kSDNegativeBlock;
  std::int64_t size = 0;
  if (int err = h.file->size(&size)) {
    recordStorageError(err, h.path.empty() ? "NoName" : h.path);
    return kSDCannotRead;
  }
  // Counts whole blocks only. For example, a size of 256 + 264*3 + 10 gives 3, and a file shorter
  // than its header gives 0.
  h.fileBlocks = std::max<std::int64_t>(0, (size - kStorageHeaderSize) / kBlockSize);
  *version = fileVersion;
  return kStatusOk;
}

StorageStatus openOn(StorageHandle& h, int mode, int* version, std::string* name, int* type) {
  if (mode != kSDModeRead && mode != kSDModeUpdate) return kSDNotReadMode;
  h.mode = mode;
  // The requested version is saved before readHeader overwrites *version with the file's own
  // version.
  const int wanted = *version;
  if (StorageStatus rc = readHeader(h, mode, version)) return rc;
  std::string typeText;
  if (StorageStatus rc = readProperty(h, "ObjectName", name)) return rc;
  if (StorageStatus rc = readProperty(h, "ObjectType", &typeText)) return rc;
  if (StorageStatus rc = parseDecimal(typeText, type)) return rc;
  if (mode != kSDModeUpdate) return kStatusOk;
  // The file is changed only once it has proved to be a diagram file.
  if (wanted != kSDKeepFileVersion) {
    if (StorageStatus rc = writeHeaderInt(h, kVersionOffset, wanted)) return rc;
  }
  // This is decided on the version read from the file, not on the one just written.
  if (*version < 2) return SDWriteHeaderCopies(h, *name, *type);
  return kStatusOk;
}

StorageStatus writeNewHeader(StorageHandle& h, int version) {
  std::uint8_t header[kStorageHeaderSize];
  // The filler gives ASCII headers a '\n' at byte 0 until the final write replaces it with 'A'.
  fillFiller(h.ascii, header, kStorageHeaderSize);
  std::memcpy(header + kMagicOffset, kMagic, 4);
  // Free list, highest block and directory root all start at -1, which makes an empty object.
  const std::pair<int, std::int32_t> fields[] = {{kVersionOffset, version},
                                                 {kRevisionOffset, kStorageRevision},
                                                 {kFreeHeadOffset, -1},
                                                 {kHighestOffset, -1},
                                                 {kRootOffset, -1}};
  for (auto [offset, value] : fields) {
    if (StorageStatus rc = encodeInt(h.ascii, value, header + offset)) return rc;
  }
  if (StorageStatus rc = writeAt(h, 0, header, kStorageHeaderSize)) return rc;
  // The encoding byte goes last: a file cut short before it is never taken for a finished one.
  const std::uint8_t byte0 = h.ascii ? 'A' : '-';
  return writeAt(h, 0, &byte0, 1);
}

// ObjectName and ObjectType are the two string components openOn requires. The type is stored as
// decimal text that parseDecimal reads back.
StorageStatus createOn(StorageHandle& h, std::string_view name, int type, int version) {
  h.mode = kSDModeUpdate;
  if (StorageStatus rc = writeNewHeader(h, version)) return rc;
  const std::string typeText = std::to_string(type);
  const std::pair<std::string_view, std::string_view> props[] = {{"ObjectName", name},
                                                                 {"ObjectType", typeText}};
  for (auto [key, value] : props) {
    if (StorageStatus rc = SDCreateComponent(h, kSDString, key)) return rc;
    if (StorageStatus rc = SDSetString(h, kSDString, key, value)) return rc;
  }
  return SDWriteHeaderCopies(h, name, type);
}

// Any close error is ignored, because the caller is already returning the earlier failure.
void closeQuietly(std::unique_ptr<StorageHandle>& h) {
  if (h && h->file) (void)h->file->close();
  h.reset();
}

}  // namespace

// *handle is set only on success. On failure the file is closed and *handle keeps its previous
// value.
StorageStatus SDOpenObject(std::unique_ptr<BlockFile> file, const std::string& path, int mode,
                           int* version, std::unique_ptr<StorageHandle>* handle, std::string* name,
                           int* type) {
  auto h = std::make_unique<StorageHandle>();
  h->file = std::move(file);
  h->path = path;
  if (StorageStatus rc = openOn(*h, mode, version, name, type)) {
    closeQuietly(h);
    return rc;
  }
  *handle = std::move(h);
  return kStatusOk;
}

StorageStatus SDOpenObject(const std::string& path, int mode, int* version,
                           std::unique_ptr<StorageHandle>* handle, std::string* name, int* type) {
  int err = 0;
  // The file is opened writable only in update mode.
  auto file = PosixBlockFile::open(path, mode == kSDModeUpdate, &err);
  if (!file) {
    recordStorageError(err, path.empty() ? "NoName" : path);
    return kSDCannotOpen;
  }
  return SDOpenObject(std::move(file), path, mode, version, handle, name, type);
}

StorageStatus SDCreateObject(std::unique_ptr<BlockFile> file, const std::string& path,
                             std::string_view name, int type, int version, StorageEncoding encoding,
                             std::unique_ptr<StorageHandle>* handle) {
  // An empty name would make a file that no one can open again.
  if (name.empty() || name.size() > kSDMaxStringValue) return kSDIllegalValue;
  auto h = std::make_unique<StorageHandle>();
  h->file = std::move(file);
  h->path = path;
  h->ascii = encoding == StorageEncoding::kAscii;
  if (StorageStatus rc = createOn(*h, name, type, version)) {
    closeQuietly(h);
    return rc;
  }
  *handle = std::move(h);
  return kStatusOk;
}

StorageStatus SDCreateObject(const std::string& path, std::string_view name, int type, int version,
                             StorageEncoding encoding, std::unique_ptr<StorageHandle>* handle) {
  // The name is checked before the file exists, so a bad name leaves nothing on disk.
  if (name.empty() || name.size() > kSDMaxStringValue) return kSDIllegalValue;
  int err = 0;
  auto file = PosixBlockFile::create(path, &err);
  if (!file) {
    recordStorageError(err, path.empty() ? "NoName" : path);
    return kSDCannotCreate;
  }
  StorageStatus rc = SDCreateObject(std::move(file), path, name, type, version, encoding, handle);
  // A file whose creation failed part-way is removed.
  if (rc) ::unlink(path.c_str());
  return rc;
}

StorageStatus SDCreateObject(const std::string& path, std::string_view name, int type, int version,
                             std::unique_ptr<StorageHandle>* handle) {
  return SDCreateObject(path, name, type, version, encodingFromEnvironment(), handle);
}

StorageStatus SDCloseObject(std::unique_ptr<StorageHandle> handle) {
  if (!handle) return kSDNotReadMode;
  // References are destroyed before the file is closed, while the handle they point to is still
  // whole.
  handle->refs.clear();
  int err = handle->file ? handle->file->close() : 0;
  if (err) {
    recordStorageError(err, handle->path.empty() ? "No name" : handle->path);
    return kSDCannotClose;
  }
  return kStatusOk;
}

bool SDIsAscii(const StorageHandle& handle) { return handle.ascii; }
int SDStorageRevision(const StorageHandle& handle) { return handle.revision; }

// Writes the type at offset 48 and a 152-byte name slot. The name is cut to 151 bytes and followed
// by '\n' (ASCII) or 0 (binary). For example, binary "Net" gives 'N','e','t',0, filler, and a
// final 0.
StorageStatus SDWriteHeaderCopies(StorageHandle& h, std::string_view name, int type) {
  if (StorageStatus rc = checkWritable(h)) return rc;
  if (StorageStatus rc = writeHeaderInt(h, kTypeCopyOffset, type)) return rc;
  // The full header is filled only so the slot gets filler bytes. Just the 152-byte slice is
  // written.
  std::uint8_t header[kStorageHeaderSize];
  fillFiller(h.ascii, header, kStorageHeaderSize);
  std::uint8_t* copy = header + kNameCopyOffset;
  name = name.substr(0, kNameCopySize - 1);
  std::memcpy(copy, name.data(), name.size());
  copy[name.size()] = h.ascii ? '\n' : 0;
  if (!h.ascii) copy[kNameCopySize - 1] = 0;
  return writeAt(h, kNameCopyOffset, copy, kNameCopySize);
}

StorageStatus checkComponentName(const StorageHandle& h, std::string_view name) {
  if (name.size() > kSDMaxComponentName) return kSDNameTooLong;
  // A slot ends its name at a zero byte (binary) or a line feed (ASCII).
  if (name.find('\0') != std::string_view::npos) return kSDIllegalValue;
  if (h.ascii && name.find('\n') != std::string_view::npos) return kSDIllegalValue;
  return kStatusOk;
}

// The name must be absent: any lookup status other than kSDNonexisting is passed back. The new
// component gets one empty data block.
StorageStatus SDCreateComponent(StorageHandle& h, int type, std::string_view name) {
  if (StorageStatus rc = checkWritable(h)) return rc;
  if (!isConcreteType(type)) return kSDWrongType;
  if (StorageStatus rc = checkComponentName(h, name)) return rc;
  std::int32_t data = -1;
  StorageStatus rc = lookupComponent(h, type, name, &data);
  if (rc == kStatusOk) return kSDAlreadyExists;
  if (rc != kSDNonexisting) return rc;
  if (StorageStatus rc2 = allocateBlock(h, &data)) return rc2;
  return insertComponent(h, type, name, data);
}

StorageStatus SDDeleteComponent(StorageHandle& h, int type, std::string_view name) {
  if (StorageStatus rc = checkWritable(h)) return rc;
  if (!isConcreteType(type)) return kSDWrongType;
  if (StorageStatus rc = checkComponentName(h, name)) return rc;
  std::int32_t data = -1;
  // The directory entry goes first, then its data chain joins the free list.
  if (StorageStatus rc = removeComponent(h, type, name, &data)) return rc;
  return freeChain(h, data);
}

StorageStatus SDRenameComponent(StorageHandle& h, int type, std::string_view oldName,
                                std::string_view newName) {
  if (StorageStatus rc = checkWritable(h)) return rc;
  if (!isConcreteType(type)) return kSDWrongType;
  if (StorageStatus rc = checkComponentName(h, oldName)) return rc;
  if (StorageStatus rc = checkComponentName(h, newName)) return rc;
  std::int32_t data = -1, ignored = -1;
  if (StorageStatus rc = lookupComponent(h, type, oldName, &data)) return rc;
  StorageStatus rc = lookupComponent(h, type, newName, &ignored);
  if (rc == kStatusOk) return kSDAlreadyExists;
  if (rc != kSDNonexisting) return rc;
  // The new entry is inserted before the old one is removed, and both point at the same data, so
  // no data is copied.
  if (StorageStatus rc2 = insertComponent(h, type, newName, data)) return rc2;
  return removeComponent(h, type, oldName, &ignored);
}

StorageStatus SDGetString(StorageHandle& h, int type, std::string_view name, std::string* text) {
  if (StorageStatus rc = checkOpen(h)) return rc;
  if (!isStringType(type)) return kSDWrongType;
  if (StorageStatus rc = checkComponentName(h, name)) return rc;
  std::int32_t data = -1, used = 0;
  BlockImage image;
  // Only the component's first data block is read.
  if (StorageStatus rc = lookupComponent(h, type, name, &data)) return rc;
  if (StorageStatus rc = readBlock(h, data, &image)) return rc;
  if (StorageStatus rc = blockUsed(h, image, &used)) return rc;
  if (used > static_cast<std::int32_t>(kSDMaxStringValue)) return kSDIllegalValue;
  text->assign(reinterpret_cast<const char*>(image.data()), used);
  return kStatusOk;
}

StorageStatus SDSetString(StorageHandle& h, int type, std::string_view name,
                          std::string_view text) {
  if (StorageStatus rc = checkWritable(h)) return rc;
  if (!isStringType(type)) return kSDWrongType;
  if (StorageStatus rc = checkComponentName(h, name)) return rc;
  if (text.size() > kSDMaxStringValue) return kSDIllegalValue;
  std::int32_t data = -1;
  if (StorageStatus rc = lookupComponent(h, type, name, &data)) return rc;
  BlockImage image;
  // A single fresh block is written with next -1 and the used length set to the text size. The
  // component must already exist.
  fillFiller(h.ascii, image.data(), kBlockSize);
  std::memcpy(image.data(), text.data(), text.size());
  image[text.size()] = h.ascii ? '\n' : 0;
  if (StorageStatus rc = setBlockInt(h, &image, kUsedOffset, static_cast<int>(text.size())))
    return rc;
  if (StorageStatus rc = setBlockInt(h, &image, kNextOffset, -1)) return rc;
  return writeBlock(h, data, image);
}

}  // namespace krv
