// Opening, creating and updating diagram files through SDLObject, with the error texts a user
// sees; the type code and file version tables.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "StorageTestUtil.h"
#include "diagram/DiagramTypeCode.h"
#include "support/TestFiles.h"

namespace krv {
namespace {
using namespace test;

// Builds a valid in-memory diagram named "Diagram" (type 2, version 21), lets change alter its
// storage, and returns the raw bytes. Each failure case then starts from the same file with one
// thing changed.
std::vector<std::uint8_t> fileWith(const std::function<void(StorageHandle&)>& change,
                                   StorageEncoding encoding = StorageEncoding::kBinary) {
  auto h = newMemoryFile(encoding, "Diagram", 2, 21);
  change(*h);
  return rawBytes(*h);
}

// Opens bytes through a MemoryBlockFile under the path "mem", so no disk file is involved.
bool openObject(SDLObject& object, std::vector<std::uint8_t> bytes, std::string* name, int* type,
                int* version, std::string* err) {
  return object.openForReading(std::make_unique<MemoryBlockFile>(std::move(bytes)), "mem", name,
                               type, version, err);
}

TEST(SDLObjectTest, OpenReadsNameTypeAndVersion) {
  for (auto encoding : {StorageEncoding::kBinary, StorageEncoding::kAscii}) {
    EnvVar binaryByDefault("KRV_STORAGE_FORMAT");
    SDLObject object;
    std::string name, err;
    int type = 0, version = 0;
    ASSERT_TRUE(
        openObject(object, fileWith([](StorageHandle&) {}, encoding), &name, &type, &version, &err))
        << err;
    EXPECT_EQ(name, "Diagram");
    EXPECT_EQ(type, 2);
    EXPECT_EQ(version, 21);
    EXPECT_EQ(object.fileVersion(), 21);
    // The encoding is read back from the bytes themselves, whatever KRV_STORAGE_FORMAT holds.
    EXPECT_EQ(SDIsAscii(*object.handle()), encoding == StorageEncoding::kAscii);
  }
}

// Each case breaks one property or header field of an otherwise good file. The open must fail with
// the user text shown and leave the object closed.
TEST(SDLObjectTest, OpenFailuresAndTheirTexts) {
  struct Case {
    const char* what;
    std::function<void(StorageHandle&)> change;
    std::string text;
  } cases[] = {
      {"no ObjectType",
       [](StorageHandle& h) { ASSERT_EQ(SDDeleteComponent(h, 8, "ObjectType"), 0); },
       "Nonexisting component"},
      {"empty ObjectName",
       [](StorageHandle& h) { ASSERT_EQ(SDSetString(h, 8, "ObjectName", ""), 0); },
       "Illegal value"},
      {"ObjectType not a number",
       [](StorageHandle& h) { ASSERT_EQ(SDSetString(h, 8, "ObjectType", "2x"), 0); },
       "Illegal value"},
      {"no KRV2", [](StorageHandle& h) { ASSERT_EQ(h.file->writeAt(24, bytesOf("KRV3")), 0); },
       "No SDL object"},
  };
  for (const Case& c : cases) {
    SDLObject object;
    std::string name, err;
    int type = 0, version = 0;
    EXPECT_FALSE(openObject(object, fileWith(c.change), &name, &type, &version, &err)) << c.what;
    EXPECT_EQ(err, c.text) << c.what;
    EXPECT_FALSE(object.isOpen());
  }
}

// A path in a directory that does not exist. Both opening and creating give the system text and
// record the path in lastStorageError.
TEST(SDLObjectTest, SystemErrorsNameTheFile) {
  SDLObject object;
  std::string err;
  const std::string path = "/nonexistent-dir/x.ssy";
  EXPECT_FALSE(object.openForReading(path, nullptr, nullptr, nullptr, &err));
  EXPECT_EQ(object.lastStatus(), kSDCannotOpen);
  EXPECT_EQ(err, "No such file or directory");
  EXPECT_EQ(lastStorageError().path, path);
  // Resetting the recorded error first proves that createFile records the path itself.
  recordStorageError(0, "");
  EXPECT_FALSE(SDLObject::createFile(path, "X", 1, 21, &err));
  EXPECT_EQ(err, "No such file or directory");
  EXPECT_EQ(lastStorageError().path, path);
  // An unknown code gets a fallback sentence that names the code.
  EXPECT_EQ(storageErrorText(1999), "No explanation available for error code 1999");
  EXPECT_EQ(storageErrorText(2204), "Confusion in file - index error in B-tree");
  EXPECT_EQ(statusText(3110), "End of information found when reading ");
}

// String properties hold at most 255 characters. A 256-character value is refused with
// kSDIllegalValue, and the old value stays, as the read below shows.
TEST(SDLObjectTest, ModesAndStringLimits) {
  auto h = newMemoryFile(StorageEncoding::kBinary);
  std::string text;
  EXPECT_EQ(SDSetString(*h, 8, "ObjectName", std::string(255, 'n')), kStatusOk);
  EXPECT_EQ(SDSetString(*h, 8, "ObjectName", std::string(256, 'n')), kSDIllegalValue);
  ASSERT_EQ(SDGetString(*h, 8, "ObjectName", &text), kStatusOk);
  EXPECT_EQ(text, std::string(255, 'n'));
  // The same name under type 9 is a different, wrongly typed lookup, -4 finds nothing, and a
  // string component cannot be opened as a sequence.
  EXPECT_EQ(SDGetString(*h, 9, "ObjectName", &text), kSDWrongType);
  EXPECT_EQ(SDGetString(*h, -4, "ObjectName", &text), kSDNonexisting);
  SequenceRef* ref = nullptr;
  EXPECT_EQ(SDOpenSequence(*h, 8, "ObjectName", &ref), kSDWrongType);

  std::unique_ptr<StorageHandle> ro;
  // A read-only handle refuses every write with kSDNotWriteMode. A default-constructed handle is
  // not open at all, so reads give kSDNotReadMode.
  ASSERT_EQ(openBytes(rawBytes(*h), kSDModeRead, &ro), kStatusOk);
  EXPECT_EQ(SDCreateComponent(*ro, 9, "x"), kSDNotWriteMode);
  EXPECT_EQ(SDSetString(*ro, 8, "ObjectName", "y"), kSDNotWriteMode);
  EXPECT_EQ(SDDeleteComponent(*ro, 8, "ObjectName"), kSDNotWriteMode);
  ASSERT_EQ(SDOpenSequence(*ro, 8 + 1, "x", &ref), kSDNonexisting);
  StorageHandle closed;
  EXPECT_EQ(SDGetString(closed, 8, "ObjectName", &text), kSDNotReadMode);
}

TEST(SDLObjectTest, UpdateWritesTheVersionAndHeaderCopies) {
  auto h = newMemoryFile(StorageEncoding::kBinary, "Old", 2, 1);
  const std::vector<std::uint8_t> bytes = rawBytes(*h);
  // Asking for 7 writes 7 into the header. kSDKeepFileVersion keeps the file's version, which is
  // 1.
  for (auto [asked, expected] : {std::pair{7, 7}, std::pair{kSDKeepFileVersion, 1}}) {
    SDLObject object;
    std::string err;
    ASSERT_TRUE(object.openForUpdate(std::make_unique<MemoryBlockFile>(bytes), "mem", asked, &err));
    EXPECT_EQ(intAt(*object.handle(), kVersionOffset), expected);
  }
  // Files older than version 2 get their header copies rewritten from the properties.
  std::vector<std::uint8_t> stale = bytes;
  // This puts a different value into the header's type copy, so the rewrite below can be seen.
  std::copy_n("\0\0\0\x63", 4, stale.begin() + kTypeCopyOffset);
  SDLObject object;
  std::string err;
  ASSERT_TRUE(object.openForUpdate(std::make_unique<MemoryBlockFile>(stale), "mem", 21, &err));
  // Opening for update rewrites the copy from the ObjectType property, which is 2.
  EXPECT_EQ(intAt(*object.handle(), kTypeCopyOffset), 2);
  const std::string longName(200, 'L');
  // The header copy of the name holds 151 bytes followed by a NUL. The ObjectName property keeps
  // all 200 characters.
  ASSERT_TRUE(object.setNameAndType(longName, 13, &err)) << err;
  StorageHandle& u = *object.handle();
  EXPECT_EQ(intAt(u, kTypeCopyOffset), 13);
  const auto& raw = rawBytes(u);
  EXPECT_EQ(std::string(raw.begin() + 52, raw.begin() + 52 + 151), longName.substr(0, 151));
  EXPECT_EQ(raw[52 + 151], 0);
  std::string name;
  ASSERT_TRUE(object.getString(8, "ObjectName", &name, &err));
  EXPECT_EQ(name, longName);
}

TEST(SDLObjectTest, CreateOnDiskFollowsTheEnvironmentAndRefusesAnEmptyName) {
  ScratchDir scratch;
  const std::filesystem::path dir = scratch.path;
  const std::string path = (dir / "a.ssy").string();
  std::string err, name;
  int type = 0, version = 0;
  // Only the exact value "ASCII" selects ASCII storage; "ascii" gives binary. The second pass
  // creates the same path again, and that must also succeed.
  for (const char* format : {"ASCII", "ascii"}) {
    {
      // The inner block ends the EnvVar before opening, so reading does not depend on the
      // variable.
      EnvVar storageFormat("KRV_STORAGE_FORMAT", format);
      ASSERT_TRUE(SDLObject::createFile(path, "A", 1, 21, &err)) << err;
    }
    SDLObject object;
    ASSERT_TRUE(object.openForReading(path, &name, &type, &version, &err)) << err;
    EXPECT_EQ(SDIsAscii(*object.handle()), std::string(format) == "ASCII");
  }
  // An empty name is refused, and no file is left behind.
  EXPECT_FALSE(SDLObject::createFile((dir / "b.ssy").string(), "", 1, 21, &err));
  EXPECT_EQ(err, "Illegal value");
  EXPECT_FALSE(std::filesystem::exists(dir / "b.ssy"));
}

TEST(SDLObjectTest, SequenceBytesRoundTrip) {
  SDLObject object;
  std::string err;
  ASSERT_TRUE(object.create(std::make_unique<MemoryBlockFile>(), "mem", "D", 1, 21,
                            StorageEncoding::kAscii, &err));
  std::vector<std::uint8_t> data(700), back;
  // The cast wraps i * 7 to one byte, so all 700 values fit and repeat over the buffer.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(object.writeSequenceBytes(10, "ov", data, &err)) << err;
  ASSERT_TRUE(object.writeSequenceBytes(10, "ov", data, &err)) << err;  // reuses the component
  ASSERT_TRUE(object.readSequenceBytes(10, "ov", &back, &err)) << err;
  EXPECT_EQ(back, data);
  EXPECT_FALSE(object.readSequenceBytes(10, "none", &back, &err));
  EXPECT_EQ(err, "Nonexisting component");
}

// Codes 24 and 30 share "vork", and "vork" maps back to 30. Unknown codes give "*", and suffix
// lookup is case-sensitive, so "SSY" gives -1.
TEST(DiagramTypeCodeTest, SuffixesBothWays) {
  const std::pair<int, std::string_view> toSuffix[] = {
      {1, "ssy"}, {2, "sbk"},  {16, "msc"}, {20, "sov"}, {24, "vork"}, {30, "vork"},
      {35, "h"},  {50, "sdp"}, {59, "rpy"}, {8, "*"},    {99, "*"}};
  for (auto [code, suffix] : toSuffix) EXPECT_EQ(suffixOfDiagramType(code), suffix) << code;
  const std::pair<std::string_view, int> toCode[] = {
      {"ssy", 1}, {"vork", 30}, {"mp", 30}, {"ttw", 58}, {"ttp", 58}, {"SSY", -1}, {"xyz", -1}};
  for (auto [suffix, code] : toCode) EXPECT_EQ(diagramTypeOfSuffix(suffix), code) << suffix;
}

TEST(DiagramTypeCodeTest, AcceptedFileVersions) {
  // These are the newest accepted versions for families 0 to 5 in order. One above each is
  // refused, as is any family outside 0 to 5.
  const int newest[] = {21, 18, 14, 11, 15, 23};
  for (int family = 0; family < 6; ++family) {
    EXPECT_TRUE(isAcceptedFileVersion(family, newest[family]));
    EXPECT_FALSE(isAcceptedFileVersion(family, newest[family] + 1));
  }
  EXPECT_FALSE(isAcceptedFileVersion(6, 1));
  EXPECT_FALSE(isAcceptedFileVersion(-1, 1));
}

}  // namespace
}  // namespace krv
