// The storage layer of diagram files: a small block-structured file system inside one file, with
// a directory of typed, named components (string properties and byte sequences). Every operation
// returns a StorageStatus (0 = success) and never throws.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/StatusCodes.h"
#include "diagram/BlockFile.h"

namespace krv {

using StorageStatus = StatusCode;

// Status codes of the storage layer and of the information-sequence syntax.
inline constexpr StorageStatus kSDCannotSeek = 2001;
inline constexpr StorageStatus kSDCannotWrite = 2002;
inline constexpr StorageStatus kSDCannotRead = 2003;
inline constexpr StorageStatus kSDCannotOpen = 2004;
inline constexpr StorageStatus kSDCannotClose = 2005;
inline constexpr StorageStatus kSDCannotCreate = 2006;
inline constexpr StorageStatus kSDCannotDelete = 2007;
inline constexpr StorageStatus kSDStillOpenRefs = 2101;
inline constexpr StorageStatus kSDNameTooLong = 2102;
inline constexpr StorageStatus kSDNotWriteMode = 2103;
inline constexpr StorageStatus kSDNotReadMode = 2104;
inline constexpr StorageStatus kSDAlreadyExists = 2105;
inline constexpr StorageStatus kSDNonexisting = 2106;
inline constexpr StorageStatus kSDIllegalValue = 2107;
inline constexpr StorageStatus kSDWrongType = 2108;
inline constexpr StorageStatus kSDRefNotBound = 2109;
inline constexpr StorageStatus kSDRefNotWriting = 2110;
inline constexpr StorageStatus kSDRefNotReading = 2111;
inline constexpr StorageStatus kSDEndOfSequence = 2112;
inline constexpr StorageStatus kSDNoSuccessor = 2113;
inline constexpr StorageStatus kSDNoSuchType = 2114;
inline constexpr StorageStatus kSDNoSDLObject = 2123;
inline constexpr StorageStatus kSDCannotDecodeAscii = 2124;
inline constexpr StorageStatus kSDNoMemory = 2125;
inline constexpr StorageStatus kSDNegativeBlock = 2201;
inline constexpr StorageStatus kSDNegativeSize = 2202;
inline constexpr StorageStatus kSDIllegalBlock = 2203;
inline constexpr StorageStatus kSDBTreeIndex = 2204;
inline constexpr StorageStatus kSDWriteInfoError = 3001;
inline constexpr StorageStatus kSDReadInfoError = 3002;
inline constexpr StorageStatus kSDAttributeMemory = 3003;
inline constexpr StorageStatus kSDFoundEndOfInfo = 3110;
inline constexpr StorageStatus kSDFoundAttrList = 3111;
inline constexpr StorageStatus kSDFoundEndOfAttrList = 3112;
inline constexpr StorageStatus kSDFoundAttribute = 3113;
inline constexpr StorageStatus kSDFoundNode = 3114;
inline constexpr StorageStatus kSDFoundEndOfNode = 3115;

// Component types. -2, -3 are abstract (enumeration only); 10 and 17 are kinds of 9.
inline constexpr int kSDAnyComponent = -2;
inline constexpr int kSDAnyData = -3;
inline constexpr int kSDText2 = -4;
inline constexpr int kSDString = 8;
inline constexpr int kSDInformation = 9;
inline constexpr int kSDOverviewInformation = 10;
inline constexpr int kSDInformation17 = 17;

inline constexpr int kSDModeRead = 2;
inline constexpr int kSDModeUpdate = 3;

inline constexpr std::size_t kSDMaxComponentName = 50;
inline constexpr std::size_t kSDMaxStringValue = 255;

// Passed as the version to SDOpenObject in update mode: keep the version the file has.
inline constexpr int kSDKeepFileVersion = -1;

enum class StorageEncoding { kBinary, kAscii };

// "ASCII" exactly in KRV_STORAGE_FORMAT selects ASCII for new files; anything else binary.
StorageEncoding encodingFromEnvironment();

// The last operating-system failure of the storage layer, for messages.
struct StorageErrorRecord {
  int errorNumber = 0;
  std::string path;
};
const StorageErrorRecord& lastStorageError();
void recordStorageError(int errorNumber, std::string_view path);

// Where the layer's rare stray remarks go (standard output unless replaced; null drops them).
using StorageWarningSink = void (*)(std::string_view text);
void setStorageWarningSink(StorageWarningSink sink);

struct StorageHandle;
struct SequenceRef;

struct ComponentKey {
  int type = 0;
  std::string name;
};

// --- Objects -------------------------------------------------------------------------------
// Opens path in mode 2 (read) or 3 (update). Read mode stores the file's version in *version;
// update mode writes *version into the header unless it is kSDKeepFileVersion, and stores the
// version the file had.
StorageStatus SDOpenObject(const std::string& path, int mode, int* version,
                           std::unique_ptr<StorageHandle>* handle, std::string* name, int* type);
// The same on an already opened byte store; path is used in messages only.
StorageStatus SDOpenObject(std::unique_ptr<BlockFile> file, const std::string& path, int mode,
                           int* version, std::unique_ptr<StorageHandle>* handle, std::string* name,
                           int* type);
StorageStatus SDCreateObject(const std::string& path, std::string_view name, int type, int version,
                             std::unique_ptr<StorageHandle>* handle);
StorageStatus SDCreateObject(const std::string& path, std::string_view name, int type, int version,
                             StorageEncoding encoding, std::unique_ptr<StorageHandle>* handle);
StorageStatus SDCreateObject(std::unique_ptr<BlockFile> file, const std::string& path,
                             std::string_view name, int type, int version, StorageEncoding encoding,
                             std::unique_ptr<StorageHandle>* handle);
// Closes the byte store and frees the handle (and any references still bound to it).
StorageStatus SDCloseObject(std::unique_ptr<StorageHandle> handle);

bool SDIsAscii(const StorageHandle& handle);
int SDStorageRevision(const StorageHandle& handle);
// Rewrites the header copies of name (cut to 151 characters) and type.
StorageStatus SDWriteHeaderCopies(StorageHandle& handle, std::string_view name, int type);

// --- Directory -----------------------------------------------------------------------------
StorageStatus SDCreateComponent(StorageHandle& handle, int type, std::string_view name);
StorageStatus SDDeleteComponent(StorageHandle& handle, int type, std::string_view name);
StorageStatus SDRenameComponent(StorageHandle& handle, int type, std::string_view oldName,
                                std::string_view newName);
StorageStatus SDFirstComponent(StorageHandle& handle, int type, int* foundType, std::string* name);
StorageStatus SDNextComponent(StorageHandle& handle, int type, int* foundType, std::string* name);
StorageStatus SDGetName(StorageHandle& handle, int block, int index, std::string* name);

// --- String properties ---------------------------------------------------------------------
StorageStatus SDGetString(StorageHandle& handle, int type, std::string_view name,
                          std::string* text);
StorageStatus SDSetString(StorageHandle& handle, int type, std::string_view name,
                          std::string_view text);

// --- Sequences -----------------------------------------------------------------------------
// The reference is owned by the handle until SDCloseSequence.
StorageStatus SDOpenSequence(StorageHandle& handle, int type, std::string_view name,
                             SequenceRef** ref);
StorageStatus SDBeginRead(SequenceRef* ref);
StorageStatus SDReadByte(SequenceRef* ref, std::uint8_t* byte);
StorageStatus SDAtEnd(SequenceRef* ref, bool* atEnd);
StorageStatus SDBeginWrite(SequenceRef* ref);
StorageStatus SDWriteByte(SequenceRef* ref, std::uint8_t byte);
// ASCII files: closes the open group and writes a line feed. Binary files: nothing.
StorageStatus SDFlush(SequenceRef* ref);
StorageStatus SDCloseSequence(StorageHandle& handle, SequenceRef* ref);

// --- Information syntax on a reference -----------------------------------------------------
StorageStatus SDWriteAttrListStart(SequenceRef* ref);
StorageStatus SDWriteAttrListEnd(SequenceRef* ref);
StorageStatus SDWriteAttribute(SequenceRef* ref, int tag, std::span<const std::uint8_t> value);
StorageStatus SDWriteNodeStart(SequenceRef* ref, int type, std::int32_t id, int extra1, int extra2);
StorageStatus SDWriteNodeEnd(SequenceRef* ref);
StorageStatus SDWriteInfoEnd(SequenceRef* ref);

StorageStatus SDExpectAttrListStart(SequenceRef* ref);
// Reads "!" (*more = true; an attribute follows) or ")" (*more = false).
StorageStatus SDNextAttribute(SequenceRef* ref, bool* more);
// Reads an attribute's length, tag and value after its "!".
StorageStatus SDReadAttribute(SequenceRef* ref, int* tag, std::vector<std::uint8_t>* value);
// Reads "[" (*more = true; a node header follows) or "]" / "}" (*more = false).
StorageStatus SDNextNode(SequenceRef* ref, bool* more);
StorageStatus SDReadNodeHeader(SequenceRef* ref, int* type, std::int32_t* id, int* extra1,
                               int* extra2);
// Skips an attribute list (its "(" optional) up to and including ")".
StorageStatus SDSkipAttrList(SequenceRef* ref);
// Skips the rest of a node whose header was read: its attribute list and children, and "]".
StorageStatus SDSkipNode(SequenceRef* ref);

}  // namespace krv
