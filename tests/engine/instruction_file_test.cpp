/*
 * Tests the instruction file reader and its filer cache. A TInstructionFilerCache holds one
 * TInstructionFiler per script file name, matched without regard to letter case. Each
 * Tzuv_cpI_Instructions reader walks the statements of its filer's current module, and a statement
 * is the whole text of one child element. A filer parses its file once and keeps that document, so
 * later changes on disk are not seen. A failed load is tried again on the next use, and changing
 * the module to a different path unloads the statements.
 */
#include "engine/instruction_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/routine_registry.h"
#include "foundation/data_storage.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

using Lines = std::vector<std::string>;

// ZUV_TEST_DATA_DIR is a build-time macro giving the folder of the test data files.
const std::string kFixture = std::string(ZUV_TEST_DATA_DIR) + "/instructions.xml";

// All statements of a reader, walked as the engine walks them.
Lines Walk(Tzuv_cpI_Instructions& reader) {
  Lines out;
  // Walk always starts again from GoFirst, so it can be called twice on the same reader and return
  // the same statements both times.
  for (reader.GoFirst(); reader.MoreInstructions(); reader.Next()) out.push_back(reader.ReadCurrent());
  return out;
}

TEST(InstructionFile, ModuleStatementsAreElementChildrenInDocumentOrder) {
  TInstructionFilerCache cache;
  // Module paths may be relative, as here, or rooted at the document element, as in the next test.
  Tzuv_cpI_Instructions reader(cache.AddFiler(kFixture, "Modules/Two"));
  EXPECT_EQ(Walk(reader), (Lines{"one", "two"}));
}

TEST(InstructionFile, StatementIsTheWholeTextOfNestedElements) {
  TInstructionFilerCache cache;
  Tzuv_cpI_Instructions reader(cache.AddFiler(kFixture, "/Instructions/Modules/Nested"));
  EXPECT_EQ(Walk(reader), (Lines{"abcd"}));
}

TEST(InstructionFile, MissingOrEmptyModuleHasNoStatements) {
  TInstructionFilerCache cache;
  TInstructionFiler* filer = cache.AddFiler(kFixture, "Modules/NoSuchModule");
  Tzuv_cpI_Instructions reader(filer);
  reader.GoFirst();
  EXPECT_FALSE(reader.MoreInstructions());
  // Reading past the last statement throws EListError instead of returning an empty string.
  EXPECT_THROW(reader.ReadCurrent(), EListError);
  EXPECT_FALSE(reader.ModuleExists("Modules/NoSuchModule"));
  // An empty module exists but still yields no statements, so ModuleExists is the only way to tell
  // it apart from a missing one.
  EXPECT_TRUE(reader.ModuleExists("Modules/Empty"));

  filer->SetModule("Modules/Empty");
  Tzuv_cpI_Instructions empty(filer);
  EXPECT_FALSE(empty.MoreInstructions());
}

TEST(InstructionFile, EmptyModulePathRaisesTheStorageError) {
  TInstructionFilerCache cache;
  // AddFiler accepts an empty module path, and the storage error only appears once the reader
  // first loads.
  Tzuv_cpI_Instructions reader(cache.AddFiler(kFixture, ""));
  EXPECT_THROW(
      {
        try {
          reader.GoFirst();
        } catch (const EzuvDataStorageError& e) {
          EXPECT_STREQ(e.what(), "Data path location not specified on ReadValues");
          throw;
        }
      },
      EzuvDataStorageError);
}

TEST(InstructionFile, ReadAppendsAnotherModuleWithoutMovingTheReader) {
  TInstructionFilerCache cache;
  Tzuv_cpI_Instructions reader(cache.AddFiler(kFixture, "Modules/Two"));
  Lines out{"kept"};
  // Read appends the statements of another module to the caller's list, keeping "kept" at the
  // front, and leaves the reader's own module untouched.
  reader.Read("Startup", out);
  EXPECT_EQ(out, (Lines{"kept", "[SetVar(\"started\",\"1\")]"}));
  EXPECT_EQ(reader.GetModule(), "Modules/Two");
  EXPECT_EQ(Walk(reader), (Lines{"one", "two"}));
}

TEST(InstructionFile, ProcessingInstructionsAsTargetAndData) {
  TInstructionFilerCache cache;
  Tzuv_cpI_Instructions reader(cache.AddFiler(kFixture, "Startup"));
  // Each processing instruction comes back as target=data, with the data wrapped in angle
  // brackets.
  EXPECT_EQ(reader.GetProcessingInstructions(),
            (Lines{"InstructionProcessor=<Init=\"True\" InitPath=\"Startup\" "
                   "BaseRunPathVar=\"APPVAR_RunPath\">"}));
  EXPECT_EQ(reader.GetScriptFileName(), kFixture);
}

TEST(InstructionFile, FileIsParsedOnceAndSharedByItsReaders) {
  testsupport::TempDir dir;
  const std::string file =
      dir.Write("Script.xml", "<R><A><s>a1</s></A><B><s>b1</s></B></R>");
  TInstructionFilerCache cache;
  TInstructionFiler* filer = cache.AddFiler(file, "A");
  Tzuv_cpI_Instructions first(filer);
  EXPECT_EQ(Walk(first), (Lines{"a1"}));

  // Later changes on disk are not seen: the filer keeps the document it parsed.
  dir.Write("Script.xml", "<R><A><s>changed</s></A><B><s>changed</s></B></R>");
  // Asking for the same path in upper case returns the cached filer, and the lookup adds no entry,
  // so Count stays 1.
  EXPECT_EQ(cache.GetFilerByName(dir.Path("SCRIPT.XML")), filer);
  TInstructionFiler* same = cache.GetFilerByName(file);
  ASSERT_EQ(same, filer);
  same->SetModule("B");
  Tzuv_cpI_Instructions second(same);
  EXPECT_EQ(Walk(second), (Lines{"b1"}));
  EXPECT_EQ(cache.Count(), 1);
}

TEST(InstructionFile, FileNamesCompareWithoutCase) {
  TInstructionFilerCache cache;
  TInstructionFiler* filer = cache.AddFiler("C:\\Data\\Upvex.xml", "M");
  EXPECT_EQ(cache.GetFilerByName("c:\\data\\UPVEX.XML"), filer);
  EXPECT_EQ(cache.GetIndex("c:\\data\\upvex.xml"), 0);
  EXPECT_EQ(cache.GetFilerByName("C:\\Data\\Other.xml"), nullptr);
  EXPECT_EQ(cache.GetIndex("Other"), -1);
}

TEST(InstructionFile, SetModuleInOtherCaseKeepsTheLoadedStatements) {
  testsupport::TempDir dir;
  const std::string file = dir.Write("S.xml", "<R><Mod><s>x</s></Mod></R>");
  TInstructionFilerCache cache;
  TInstructionFiler* filer = cache.AddFiler(file, "Mod");
  Tzuv_cpI_Instructions reader(filer);
  EXPECT_EQ(Walk(reader), (Lines{"x"}));
  // Setting the same module or file name in another letter case keeps the loaded statements and
  // the first spelling. Only a different module path unloads them.
  filer->SetModule("MOD");
  EXPECT_TRUE(filer->Loaded());
  EXPECT_EQ(filer->GetModule(), "Mod");
  filer->SetScriptFileName(dir.Path("s.XML"));
  EXPECT_TRUE(filer->Loaded());
  filer->SetModule("Other");
  EXPECT_FALSE(filer->Loaded());
}

TEST(InstructionFile, ReloadAfterModuleChangeDoesNotDuplicateStatements) {
  TInstructionFilerCache cache;
  TInstructionFiler* filer = cache.AddFiler(kFixture, "Modules/Two");
  Tzuv_cpI_Instructions reader(filer);
  EXPECT_EQ(Walk(reader), (Lines{"one", "two"}));
  filer->SetModule("Startup");
  filer->SetModule("Modules/Two");
  // Switching to another module and back reloads the two statements once, giving two and not four.
  EXPECT_EQ(Walk(reader), (Lines{"one", "two"}));
}

TEST(InstructionFile, MissingAndMalformedFilesFailUntilRepaired) {
  testsupport::TempDir dir;
  TInstructionFilerCache cache;
  Tzuv_cpI_Instructions missing(cache.AddFiler(dir.Path("none.xml"), "M"));
  try {
    missing.GoFirst();
    FAIL() << "no error for a missing file";
  } catch (const EzuvDataStorageError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Storage name invalid (" + dir.Path("none.xml") + ").  Cannot load storage data.");
  }

  const std::string bad = dir.Write("bad.xml", "<R><M><s>x</s></M>");
  Tzuv_cpI_Instructions broken(cache.AddFiler(bad, "M"));
  // A malformed file throws on load. The failure is not cached, so the same reader succeeds once
  // the file is repaired.
  EXPECT_ANY_THROW(broken.GoFirst());
  dir.Write("bad.xml", "<R><M><s>x</s></M></R>");
  EXPECT_EQ(Walk(broken), (Lines{"x"}));
}

TEST(InstructionFile, CacheIndexErrors) {
  TInstructionFilerCache cache;
  cache.AddFiler("a.xml", "M");
  cache.AddFiler("b.xml", "M");
  EXPECT_EQ(cache.Count(), 2);
  // With two filers, both -1 and 2 are out of range. Filer and SetFiler report this with different
  // messages.
  for (int bad : {-1, 2}) {
    try {
      cache.Filer(bad);
      ADD_FAILURE() << bad;
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), "InstructionsBroker: Index out of bounds");
    }
    try {
      cache.SetFiler(bad, nullptr);
      ADD_FAILURE() << bad;
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), "EventList Error");
    }
    EXPECT_THROW(cache.Delete(bad), EListError);
  }
  // Delete shifts later entries down, so b.xml moves from index 1 to index 0.
  cache.Delete(0);
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.GetIndex("b.xml"), 0);
  EXPECT_EQ(cache.Filer(0)->GetScriptFileName(), "b.xml");
  // Clear drops every filer, so name lookups then return nullptr.
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.GetFilerByName("b.xml"), nullptr);
}

}  // namespace
}  // namespace zuv
