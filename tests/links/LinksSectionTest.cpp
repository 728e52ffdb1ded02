/*
 * Tests the [LINKS] section of a system file through LinksSection: its Endpoints and File values
 * are read when the system loads, the listed document positions mark which documents carry
 * endpoints, the named link file is read into the model, and the section is written back. The
 * fixture installs the section on system_ and model_ before each test. load() writes the system
 * text, loads it and then calls markEndpointDocuments, so the positions read from Endpoints are
 * set on the document nodes before a test looks at them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "links/EndpointLineForm.h"
#include "links/LinksSection.h"
#include "model/SystemFileReader.h"
#include "model/SystemFileWriter.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// Takes the text from the header line up to the newline before the next line starting with "[";
// the +1 keeps that newline. A missing header gives "".
std::string section(const std::string& systemText, const std::string& name) {
  size_t start = systemText.find(name + "\n");
  if (start == std::string::npos) return "";
  size_t end = systemText.find("\n[", start);
  return systemText.substr(start, end - start + 1);
}

class LinksSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "links");
    // The returned section is kept so tests can call readLine and markEndpointDocuments on it
    // directly.
    section_ = installLinksSection(system_, model_);
  }

  void load(const std::string& text) {
    test::writeText(dir_ / "sys.krv", text);
    KWStringOutputStream log;
    std::string messages;
    ASSERT_EQ(loadSystemFile((dir_ / "sys.krv").string(), system_, true, log, &messages),
              SystemReadStatus::kRead)
        << messages;
    section_->markEndpointDocuments();
  }

  // Declared before dir_, so the scratch directory's path is set when dir_ is built from it.
  test::ScratchDir scratch_;
  fs::path dir_{scratch_.path};
  KRVSystem system_;
  LinkModel model_;
  std::shared_ptr<LinksSection> section_;
};

// Endpoints="0 2" names document positions: with Sys, B1 and Notes in tree order, Sys and Notes
// carry endpoints and B1 does not.
constexpr const char* kSystem =
    "KRV-SYSTEM-6.3\n"
    "[LINKS]\n"
    "Endpoints=\"0 2\"\n"
    "File=links/sys.sli\n"
    "[DIAGRAMS]\n"
    "0 1 Sys sys.ssy 0 0 Sys \"\"\n"
    "1 2 B1 b1.sbk 0 0 B1 \"\"\n"
    "1 33 Notes notes.txt 0 0 \"\" \"\"\n";

// Numbered endpoints with paths relative to the system, then links as from number, to number,
// quoted name and a quoted comment that may span lines.
constexpr const char* kLinkFile =
    "[ENDPOINTS]\n"
    "1 (SDL, sys.ssy, 12) \"Start\" 3\n"
    "2 (TEXT, notes.txt) \"see\" 7\n"
    "[LINKS]\n"
    "1 2 \"explains\"\n"
    "\"two\nlines\"\n";

TEST_F(LinksSectionTest, SystemFileWithLinksRoundTrips) {
  test::writeText(dir_ / "links/sys.sli", kLinkFile);
  load(kSystem);
  EXPECT_EQ(model_.path(), (dir_ / "links/sys.sli").string());
  std::vector<OFileNode*> documents = documentsInOrder(system_);
  ASSERT_EQ(documents.size(), 3u);
  EXPECT_TRUE(documents[0]->carriesEndpoints());
  EXPECT_FALSE(documents[1]->carriesEndpoints());
  EXPECT_TRUE(documents[2]->carriesEndpoints());

  KWStringOutputStream log, status;
  ASSERT_TRUE(readSystemLinkFile(system_, model_, *section_, log, &status)) << log.str();
  EXPECT_EQ(status.str(), "Processing link file " + model_.path() + "...\n");
  // Relative names are resolved against the system file's directory.
  EXPECT_EQ(model_.endpoints()[1]->file, (dir_ / "notes.txt").string());
  // Writing back gives the same bytes, so the paths are made relative again.
  EXPECT_EQ(writeLinkFile(model_, endpointPaths(system_)), kLinkFile);
  EXPECT_EQ(section(writeSystemFile(system_), "[LINKS]"),
            "[LINKS]\nEndpoints=\"0 2\"\nFile=links/sys.sli\n");
}

TEST_F(LinksSectionTest, MissingLinkFileIsReportedAndTheSystemStays) {
  load(kSystem);
  KWStringOutputStream log;
  // A null status stream is accepted; the failure is logged with the full path and the model stays
  // empty.
  EXPECT_FALSE(readSystemLinkFile(system_, model_, *section_, log, nullptr));
  EXPECT_EQ(log.str(), "Could not open link file\n" + (dir_ / "links/sys.sli").string() + "\n");
  EXPECT_EQ(documentsInOrder(system_).size(), 3u);
  EXPECT_TRUE(model_.endpoints().empty());
}

TEST_F(LinksSectionTest, WrittenFromTheModelAndTheTree) {
  load(kSystem);
  // Flags cleared, so Endpoints on write must come from the model: the endpoint in b1.sbk gives
  // position 1.
  for (OFileNode* d : documentsInOrder(system_)) d->setCarriesEndpoints(false);
  // A document counts when an endpoint of the model lies in it.
  LinkEndpoint e;
  std::string err;
  ASSERT_TRUE(parseEndpoint("(SDL, " + (dir_ / "b1.sbk").string() + ", 4) \"B\" 1", &e, &err));
  model_.addEndpoint(e);
  // A path with a space is written relative and quoted, while one starting with $LINKS is written
  // as given.
  model_.setPath((dir_ / "other dir/x.sli").string());
  EXPECT_EQ(section(writeSystemFile(system_), "[LINKS]"),
            "[LINKS]\nEndpoints=\"1\"\nFile=\"other dir/x.sli\"\n");
  model_.setPath("$LINKS/x.sli");
  EXPECT_EQ(section(writeSystemFile(system_), "[LINKS]"),
            "[LINKS]\nEndpoints=\"1\"\nFile=$LINKS/x.sli\n");
  // Without a link file there is no section.
  model_.clear();
  EXPECT_EQ(section(writeSystemFile(system_), "[LINKS]"), "");
}

TEST_F(LinksSectionTest, BadValuesAreReported) {
  load(kSystem);
  KWStringOutputStream log;
  // "x" and "-2" are refused with a message, while 1 and 99 are accepted without one; an unknown
  // key only warns.
  section_->readLine("Endpoints", "1 x -2 99", log);
  section_->readLine("Colour", "red", log);
  EXPECT_EQ(log.str(),
            "Ignoring bad document position x in [LINKS]\n"
            "Ignoring bad document position -2 in [LINKS]\n"
            "Warning: Unknown option Colour ignored\n");
  // Position 99 lies past the last document and marks nothing.
  section_->markEndpointDocuments();
  EXPECT_TRUE(documentsInOrder(system_)[1]->carriesEndpoints());
}

}  // namespace
}  // namespace krv
