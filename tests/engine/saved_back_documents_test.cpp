// Scripts that load an XML document and save it back: what came through a link that the save
// replaces (one another user planted in a shared folder, aimed at a file of ours) is never
// written in that link's place, while documents of the user's own files save back as ever.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine/engine.h"
#include "engine/parser.h"
#include "engine/xml_routines.h"
#include "support/engine_fixture.h"
#include "support/file_modes.h"
#include "support/pipe_wait.h"
#include "support/planted_links.h"
#include "support/privileges.h"

namespace zuv {
namespace {

class SavedBackDocuments : public EngineFixture {
 protected:
  SavedBackDocuments() { engine_->AddInterface(&xml_); }
  // The set outlives the engine that dispatches to it.
  ~SavedBackDocuments() override { engine_.reset(); }

  // The value of a statement, or the message of the error it raises.
  std::string Run(const std::string& statement) {
    try {
      return engine_->ResolveStatement(statement);
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  // Loads the file into a new document, sets a value and saves it back with OVERWRITE; the
  // save's answer.
  std::string LoadChangeAndSaveBack(const std::string& file) {
    engine_->Parser().SetVariable("file", file);
    const std::string doc = Run("[CreateXMLDoc()]");
    EXPECT_EQ(Run("[LoadFile(\"" + doc + "\",{file})]"), "1");
    EXPECT_EQ(Run("[SetAbsoluteXMLData(\"" + doc + "\",\"/Quote/Premium\",\"120\")]"), "");
    return Run("[SaveFile(\"" + doc + "\",{file},\"OVERWRITE\")]");
  }

  TzuvXML_cpIII xml_;
};

TEST_F(SavedBackDocuments, AUsersOwnFileSavesBack) {
  const std::string file = dir_.Write("quote.xml", "<Quote><Premium>100</Premium></Quote>");
  ASSERT_EQ(symlink("quote.xml", dir_.Path("link.xml").c_str()), 0);
  EXPECT_EQ(LoadChangeAndSaveBack(dir_.Path("link.xml")), dir_.Path("link.xml"));
  EXPECT_NE(dir_.Read("quote.xml").find("<Premium>120</Premium>"), std::string::npos);
  EXPECT_EQ(testsupport::EntryKind(dir_.Path("link.xml")), S_IFLNK);  // our own link stays
}

TEST_F(SavedBackDocuments, WhatCameThroughAPlantedLinkIsNotSavedInItsPlace) {
  ZUV_SKIP_UNLESS_ROOT("makes links of another user");
  const std::string secret = dir_.Write(
      "own/secret.xml", "<Quote><Password>Tr0ub4dor</Password><Premium>1</Premium></Quote>");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  testsupport::MakeSharedFolder(dir_.Path("shared"));
  const std::string link = dir_.Path("shared/exchange.xml");
  testsupport::PlantLink(secret, link);

  const std::string answer = LoadChangeAndSaveBack(link);
  EXPECT_EQ(answer.rfind("Cannot create file \"" + link + "\". ", 0), 0u) << answer;
  EXPECT_EQ(testsupport::EntryKind(link), S_IFLNK);
  EXPECT_EQ(dir_.Read("own/secret.xml"),
            "<Quote><Password>Tr0ub4dor</Password><Premium>1</Premium></Quote>");
  EXPECT_EQ(testsupport::ModeOf(secret), 0600u);

  // A document made anew owes nothing to the link's target and takes the link's place.
  engine_->Parser().SetVariable("file", link);
  const std::string doc = Run("[CreateXMLDoc()]");
  EXPECT_EQ(Run("[LoadFile(\"" + doc + "\",{file})]"), "1");
  EXPECT_EQ(Run("[StringToDOM(\"" + doc + "\",\"<Quote><Premium>120</Premium></Quote>\")]"), "");
  EXPECT_EQ(Run("[SaveFile(\"" + doc + "\",{file},\"OVERWRITE\")]"), link);
  EXPECT_EQ(testsupport::EntryKind(link), S_IFREG);
  EXPECT_EQ(dir_.Read("shared/exchange.xml").find("Tr0ub4dor"), std::string::npos);
  EXPECT_EQ(dir_.Read("own/secret.xml"),
            "<Quote><Password>Tr0ub4dor</Password><Premium>1</Premium></Quote>");
}

}  // namespace
}  // namespace zuv
