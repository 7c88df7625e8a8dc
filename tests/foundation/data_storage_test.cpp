/*
 * Exercises TzuvDataStorage, which reads and writes named values in an XML or INI file through one
 * interface chosen by SetStorageType. The fixture writes each file into a temporary directory and
 * points the shared storage object at it. The storage loads the file on first access and keeps
 * every write in memory until Flush; Load rereads the file and discards unwritten changes. Tests
 * cover argument checks, errors on creation and parsing, path rules, lists and nested trees, and
 * when a Flush really rewrites the file, judged by the file's inode.
 */
#include "foundation/data_storage.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/xml_errors.h"
#include "support/file_modes.h"
#include "support/message_of.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

using Strings = std::vector<std::string>;
using testsupport::TempDir;

// Gives each test a temporary directory and one storage object; Open writes a file, retargets the
// storage at it and returns the storage so calls can be chained.
class DataStorageTest : public ::testing::Test {
 protected:
  TzuvDataStorage& Open(TeDataStorageType type, const std::string& name,
                        const std::string& content) {
    storage_.SetStorageType(type);
    storage_.SetStorageName(dir_.Write(name, content));
    return storage_;
  }
  // Declared before storage_, so it is destroyed after it and the directory still exists while the
  // storage is torn down.
  TempDir dir_;
  TzuvDataStorage storage_;
};

// --- Checks and creation

TEST_F(DataStorageTest, ArgumentChecksComeFirstAndNameTheOperation) {
  // No name yet: the argument checks answer before any access object is made.
  struct Case {
    // The exact exception text the call must raise.
    const char* expected;
    std::function<void(TzuvDataStorage&)> call;
  };
  // Each message names the operation that made the check, so the typed wrappers report the call
  // they delegate to: ReadAsBool and ReadAsInteger report ReadData, and WriteCDATA, WriteAsBool
  // and WriteAsInteger report WriteData. An empty path is reported before an empty item.
  const std::vector<Case> cases = {
      {"Data path location not specified on ReadData", [](auto& s) { s.ReadData("", ""); }},
      {"Data item not specified on ReadData", [](auto& s) { s.ReadData("Sec", ""); }},
      {"Data path location not specified on ReadValues",
       [](auto& s) { Strings l; s.ReadValues("", l); }},
      {"Data path location not specified on ReadValueNameDataPairs",
       [](auto& s) { Strings l; s.ReadValueNameDataPairs("", l); }},
      {"Data path location not specified on ReadNestedValues",
       [](auto& s) { TzuvValuesList v; s.ReadNestedValues("", v); }},
      {"Data path location not specified on EraseSection", [](auto& s) { s.EraseSection(""); }},
      {"Data path location not specified on PathExists", [](auto& s) { s.PathExists(""); }},
      {"Data item not specified on ValueExists", [](auto& s) { s.ValueExists("Sec", ""); }},
      {"Data item not specified on DeleteKey", [](auto& s) { s.DeleteKey("Sec", ""); }},
      {"Data path location not specified on WriteData", [](auto& s) { s.WriteData("", "i", "v"); }},
      {"Data item not specified on WriteData", [](auto& s) { s.WriteCDATA("Sec", "", "v"); }},
      {"Data item not specified on ReadAttribute", [](auto& s) { s.ReadAttribute("Sec", ""); }},
      {"Data path location not specified on WriteAttribute",
       [](auto& s) { s.WriteAttribute("", "", "v"); }},
      {"Data item not specified on ReadData", [](auto& s) { s.ReadAsBool("Sec", ""); }},
      {"Data path location not specified on ReadData", [](auto& s) { s.ReadAsInteger("", "i"); }},
      {"Data item not specified on WriteData", [](auto& s) { s.WriteAsBool("Sec", "", true); }},
      {"Data path location not specified on WriteData",
       [](auto& s) { s.WriteAsInteger("", "i", 1); }},
      {"Data path location not specified on ReadValueNames",
       [](auto& s) { Strings l; s.ReadValueNames("", l); }},
      {"Data path location not specified on FindValueNameByID",
       [](auto& s) { s.FindValueNameByID("", 7); }},
  };
  // Each call runs twice, once to compare the message text and once to confirm the exception type.
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf([&] { c.call(storage_); }), c.expected);
    EXPECT_THROW(c.call(storage_), EzuvDataStorageError) << c.expected;
  }
}

// The checks run in order: an unimplemented type fails before the name is looked at, a missing
// name fails before the file, and a missing file fails before any parsing.
TEST_F(DataStorageTest, CreationErrorsInOrderAndRetried) {
  storage_.SetStorageType(dstNone);
  EXPECT_EQ(MessageOf([&] { storage_.ReadData("S", "i"); }),
            "Storage type not implemented.  Cannot create storage access object.");
  storage_.SetStorageType(dstXML);
  EXPECT_EQ(MessageOf([&] { storage_.Flush(); }),
            "Storage name undefined.  Cannot create storage access.");

  const std::string name = dir_.Path("later.xml");
  storage_.SetStorageName(name);
  // A missing file is an error for reads and processing instructions alike, and the storage does
  // not create it.
  const std::string missing = "Storage name invalid (" + name + ").  Cannot load storage data.";
  EXPECT_EQ(MessageOf([&] { storage_.ReadData("S", "i"); }), missing);
  EXPECT_EQ(MessageOf([&] { storage_.ProcessingInstructions(); }), missing);
  EXPECT_THROW(storage_.Load(), EzuvDataStorageError);
  EXPECT_FALSE(dir_.Read("later.xml").size());  // never created by the storage

  // A failed load is not remembered: once the file exists, the next access loads it.
  dir_.Write("later.xml", "<Root><S><i>found</i></S></Root>");
  EXPECT_EQ(storage_.ReadData("S", "i"), "found");

  // INI storage refuses a missing file in the same way.
  storage_.SetStorageType(dstINI);
  storage_.SetStorageName(dir_.Path("none.ini"));
  EXPECT_THROW(storage_.PathExists("S"), EzuvDataStorageError);
}

// Only INI storage takes an empty path as the whole file: ReadValueNames then lists the section
// names, replacing what the list held, and FindValueNameByID finds the section whose ID matches.
// XML storage rejects the empty path.
TEST_F(DataStorageTest, EmptyPathAcceptedOnlyForIni) {
  Open(dstINI, "a.ini", "[One]\r\nID=7\r\n[Two]\r\nk=v\r\n");
  Strings names{"stale"};
  storage_.ReadValueNames("", names);
  EXPECT_EQ(names, (Strings{"One", "Two"}));
  EXPECT_EQ(storage_.FindValueNameByID("", 7), "One");

  Open(dstXML, "a.xml", "<Root><One id=\"7\"/></Root>");
  EXPECT_THROW(storage_.ReadValueNames("", names), EzuvDataStorageError);
  EXPECT_THROW(storage_.FindValueNameByID("", "7"), EzuvDataStorageError);
}

// Retargeting keeps in-memory changes only when the new name is the same file spelled in another
// letter case, and StorageName then keeps the first spelling. Moving to a different file and back,
// or changing the type away and back, rereads from disk and loses the unwritten value.
TEST_F(DataStorageTest, RenamingKeepsOrDropsUnwrittenChanges) {
  const std::string name = dir_.Write("Case.ini", "[S]\r\nk=disk\r\n");
  dir_.Write("other.ini", "[S]\r\nk=other\r\n");
  storage_.SetStorageType(dstINI);
  storage_.SetStorageName(name);
  storage_.WriteData("S", "k", "memory");

  storage_.SetStorageName(dir_.Path("CASE.INI"));  // same file in other letter case
  EXPECT_EQ(storage_.ReadData("S", "k"), "memory");
  EXPECT_EQ(storage_.StorageName(), name);

  storage_.SetStorageName(dir_.Path("other.ini"));
  EXPECT_EQ(storage_.ReadData("S", "k"), "other");
  storage_.SetStorageName(name);
  EXPECT_EQ(storage_.ReadData("S", "k"), "disk");

  storage_.WriteData("S", "k", "memory");
  storage_.SetStorageType(dstXML);
  storage_.SetStorageType(dstINI);
  EXPECT_EQ(storage_.ReadData("S", "k"), "disk");
}

// ReadAsBool accepts yes, t, True and 1. ReadAsInteger takes plain signed decimal only, so a $
// prefix, a lone dash, letters, a value beyond int range and a missing key all give 0; the text
// True also reads as number 0.
TEST_F(DataStorageTest, ReadAsBoolAndInteger) {
  Open(dstINI, "v.ini",
       "[S]\r\nyes=yes\r\nt=t\r\none=1\r\nTRUE=True\r\nzero=0\r\nno=no\r\nempty=\r\n"
       "n=42\r\nneg=-5\r\nhex=$1F\r\ndash=-\r\nletters=abc\r\nhuge=99999999999\r\n");
  struct Case {
    const char* key;
    bool flag;
    int number;
  };
  for (const Case& c : {Case{"yes", true, 0}, Case{"t", true, 0}, Case{"one", true, 1},
                        Case{"TRUE", true, 0}, Case{"zero", false, 0}, Case{"no", false, 0},
                        Case{"empty", false, 0}, Case{"missing", false, 0},
                        Case{"n", false, 42}, Case{"neg", false, -5}, Case{"hex", false, 0},
                        Case{"dash", false, 0},
                        Case{"letters", false, 0}, Case{"huge", false, 0}}) {
    EXPECT_EQ(storage_.ReadAsBool("S", c.key), c.flag) << c.key;
    EXPECT_EQ(storage_.ReadAsInteger("S", c.key), c.number) << c.key;
  }
  // Bools are written as 1 and integers as plain decimal.
  storage_.WriteAsBool("S", "b", true);
  storage_.WriteAsInteger("S", "i", -12);
  EXPECT_EQ(storage_.ReadData("S", "b"), "1");
  EXPECT_EQ(storage_.ReadData("S", "i"), "-12");
}

// --- XML form

constexpr const char* kXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<?InstructionProcessor Init=\"True\" InitPath=\"Start\"?>\r\n"
    "<!DOCTYPE Settings [ <!ENTITY co \"Harwelt &amp; Co\"> ]>\r\n"
    "<Settings>\r\n"
    "\t<General>\r\n"
    "\t\t<Name>  padded value \t</Name>\r\n"
    "\t\t<Maker>&co;</Maker>\r\n"
    "\t\t<Flag>Y</Flag>\r\n"
    "\t</General>\r\n"
    "\t<Lists attr=\"on\">\r\n"
    "\t\t<List id=\"3\"><Item>a</Item><Item>b</Item></List>\r\n"
    "\t\t<!-- a comment -->\r\n"
    "\t\t<Other ID=\"X7\"><Deep><Leaf>z</Leaf></Deep></Other>\r\n"
    "\t</Lists>\r\n"
    "</Settings>\r\n"
    "<?after data?>\r\n";

// The path may start with the root element's name in any case, and leading or trailing slashes are
// ignored, but steps below the root match exactly. Element text is trimmed of blanks and tabs, and
// the DOCTYPE entity is expanded. ValueExists matches the item name exactly.
// ProcessingInstructions lists every instruction before and after the root, except the XML
// declaration, as target=<data>.
TEST_F(DataStorageTest, XmlReadsPathsTrimsAndResolvesEntities) {
  Open(dstXML, "s.xml", kXml);
  EXPECT_EQ(storage_.ReadData("General", "Name"), "padded value");
  EXPECT_EQ(storage_.ReadData("Settings/General", "Name"), "padded value");
  EXPECT_EQ(storage_.ReadData("/settings/General", "Name"), "padded value");
  EXPECT_EQ(storage_.ReadData("/General/", "Name"), "padded value");
  EXPECT_EQ(storage_.ReadData("general", "Name"), "");  // steps below the root are exact
  EXPECT_EQ(storage_.ReadData("General", "Maker"), "Harwelt & Co");
  EXPECT_EQ(storage_.ReadData("General", "Missing"), "");
  EXPECT_TRUE(storage_.ReadAsBool("General", "Flag"));
  EXPECT_EQ(storage_.ReadAttribute("Lists", "attr"), "on");
  EXPECT_EQ(storage_.ReadAttribute("Settings/Lists", "attr"), "on");
  EXPECT_EQ(storage_.ReadAttribute("Nowhere", "attr"), "");

  EXPECT_TRUE(storage_.PathExists("General"));
  EXPECT_TRUE(storage_.PathExists("Lists/Other/Deep"));
  EXPECT_FALSE(storage_.PathExists("Lists/Nope"));
  EXPECT_TRUE(storage_.ValueExists("General", "Name"));
  EXPECT_FALSE(storage_.ValueExists("General", "name"));

  EXPECT_EQ(storage_.ProcessingInstructions(),
            (Strings{"InstructionProcessor=<Init=\"True\" InitPath=\"Start\">", "after=<data>"}));
}

// XML lists append to what the caller passes in, unlike INI lists. ReadValues adds the data after
// the pairs already present, and the comment node is not listed. A missing path adds nothing.
TEST_F(DataStorageTest, XmlListsAppendAndNestedValues) {
  Open(dstXML, "s.xml", kXml);
  Strings list{"kept"};
  storage_.ReadValueNames("Lists", list);
  EXPECT_EQ(list, (Strings{"kept", "List", "Other"}));
  list.clear();
  storage_.ReadValueNameDataPairs("Lists/List", list);
  EXPECT_EQ(list, (Strings{"Item=a", "Item=b"}));
  storage_.ReadValues("Lists/List", list);
  EXPECT_EQ(list, (Strings{"Item=a", "Item=b", "a", "b"}));
  list.clear();
  storage_.ReadValueNames("Settings", list);  // the root's name alone is the root
  EXPECT_EQ(list, (Strings{"General", "Lists"}));
  list.clear();
  storage_.ReadValueNames("Missing", list);
  EXPECT_TRUE(list.empty());

  // ReadNestedValues names the tree after the last path step and leaves its data untouched. Each
  // child's data is all the text below it joined, so List reads ab, and GetValueByName finds other
  // in any case.
  TzuvValuesList tree;
  tree.SetData("left alone");
  storage_.ReadNestedValues("Lists", tree);
  EXPECT_EQ(tree.Name(), "Lists");
  EXPECT_EQ(tree.Data(), "left alone");
  ASSERT_EQ(tree.Count(), 2);
  EXPECT_EQ(tree.GetValueName(0), "List");
  EXPECT_EQ(tree.GetValueData(0), "ab");
  ASSERT_EQ(tree.GetValue(0)->Count(), 2);
  EXPECT_EQ(tree.GetValue(0)->GetValueData(1), "b");
  TzuvValuesList* deep = tree.GetValueByName("other")->GetValueByName("Deep");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->GetValueData("Leaf"), "z");
  EXPECT_EQ(deep->GetValue(0)->Count(), 0);
}

// Only an attribute named exactly id is searched, on the children of the given path, and its value
// matches in any case. The first child in document order wins, so KEY finds B before C. The number
// overload matches like the text 3.
TEST_F(DataStorageTest, XmlFindValueNameById) {
  Open(dstXML, "s.xml", kXml);
  EXPECT_EQ(storage_.FindValueNameByID("Lists", 3), "List");
  EXPECT_EQ(storage_.FindValueNameByID("Settings/Lists", "3"), "List");
  EXPECT_EQ(storage_.FindValueNameByID("/Lists", "x7"), "");  // attribute name "ID" is not "id"
  EXPECT_EQ(storage_.FindValueNameByID("Lists", 4), "");
  EXPECT_EQ(storage_.FindValueNameByID("Missing", 3), "");

  Open(dstXML, "ids.xml", "<Root><A id=\"x\"/><B id=\"Key\"/><C id=\"key\"/></Root>");
  EXPECT_EQ(storage_.FindValueNameByID("Root", "KEY"), "B");  // the root itself, any case
  EXPECT_EQ(storage_.FindValueNameByID("/root", "X"), "A");
}

// Writes create missing path steps, but WriteAttribute on a missing element does nothing and
// creates no element. The file stays untouched until Flush.
TEST_F(DataStorageTest, XmlWritesStayInMemoryUntilFlush) {
  const std::string name = Open(dstXML, "w.xml", kXml).StorageName();
  storage_.WriteData("General", "Name", "new");
  storage_.WriteData("New/Path", "Item", "created");
  storage_.WriteAttribute("Missing", "attr", "x");  // nothing to set it on
  storage_.WriteAttribute("General", "attr", "set");
  EXPECT_EQ(storage_.ReadData("General", "Name"), "new");
  EXPECT_EQ(storage_.ReadData("New/Path", "Item"), "created");
  EXPECT_FALSE(storage_.PathExists("Missing"));
  EXPECT_EQ(dir_.Read("w.xml"), kXml);

  storage_.Flush();
  // A fresh storage with only a name set reads as XML, and the entity-based text survives the
  // rewrite as its expanded value.
  TzuvDataStorage reader;
  reader.SetStorageName(name);
  EXPECT_EQ(reader.ReadData("New/Path", "Item"), "created");
  EXPECT_EQ(reader.ReadAttribute("General", "attr"), "set");
  EXPECT_EQ(reader.ReadData("General", "Maker"), "Harwelt & Co");

  // Load rereads the flushed file, so the unflushed write is lost.
  storage_.WriteData("General", "Name", "dropped");
  storage_.Load();
  EXPECT_EQ(storage_.ReadData("General", "Name"), "new");
}

// Nothing has been loaded, so Flush has nothing to save and the file keeps its exact bytes.
TEST_F(DataStorageTest, XmlFlushBeforeAnyReadLeavesFileAlone) {
  Open(dstXML, "w.xml", "<Root>  <A>1</A></Root>");
  storage_.Flush();
  EXPECT_EQ(dir_.Read("w.xml"), "<Root>  <A>1</A></Root>");
}

// A CDATA write replaces the element: the old one goes with its attributes and children, and a new
// one holding only the CDATA section is appended as the parent's last child.
TEST_F(DataStorageTest, XmlCDataWriteRecreatesElementAtEnd) {
  Open(dstXML, "c.xml", "<Root><S><First>1</First><Code a=\"x\">old<b/></Code><Last/></S></Root>");
  storage_.WriteCDATA("S", "Code", "<tag> & text");
  Strings names;
  storage_.ReadValueNames("S", names);
  EXPECT_EQ(names, (Strings{"First", "Last", "Code"}));
  EXPECT_EQ(storage_.ReadData("S", "Code"), "<tag> & text");
  EXPECT_EQ(storage_.ReadAttribute("S/Code", "a"), "");
  storage_.Flush();
  EXPECT_NE(dir_.Read("c.xml").find("<![CDATA[<tag> & text]]>"), std::string::npos);
}

// DeleteKey and EraseSection remove only the first match and ignore names that are not there.
TEST_F(DataStorageTest, XmlDeleteAndEraseRemoveFirstOnly) {
  Open(dstXML, "d.xml", "<Root><S><k>1</k><k>2</k></S><T><x/></T><T><y/></T></Root>");
  storage_.DeleteKey("S", "k");
  EXPECT_EQ(storage_.ReadData("S", "k"), "2");
  storage_.DeleteKey("S", "missing");
  storage_.EraseSection("T");
  EXPECT_TRUE(storage_.PathExists("T/y"));
  storage_.EraseSection("Missing/Path");

  // The document element stays: a file without one could not be read again.
  storage_.EraseSection("Root");
  EXPECT_TRUE(storage_.PathExists("S"));
}

// A parse error reaches the caller as EParserException rather than a storage error, from every
// entry point. It is not cached: after the file is fixed, the next read loads it.
TEST_F(DataStorageTest, XmlParseErrorPassesAndIsRetried) {
  Open(dstXML, "bad.xml", "<Root><Open></Root>");
  try {
    storage_.ReadData("S", "k");
    FAIL();
  } catch (const EParserException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Parser error.", 0), 0u) << e.what();
  }
  EXPECT_THROW(storage_.ProcessingInstructions(), EParserException);
  dir_.Write("bad.xml", "<Root><S><k>fixed</k></S></Root>");
  EXPECT_EQ(storage_.ReadData("S", "k"), "fixed");
}

// Once loaded, reads come from memory; an explicit Load of the deleted file raises the document
// exception rather than the storage one.
TEST_F(DataStorageTest, XmlVanishedFileRaisesTheDocumentError) {
  const std::string name = Open(dstXML, "gone.xml", "<Root/>").StorageName();
  EXPECT_FALSE(storage_.PathExists("S"));
  ASSERT_EQ(std::remove(name.c_str()), 0);
  EXPECT_THROW(storage_.Load(), EzuvXMLDocException);
}

// --- INI form

constexpr const char* kIni =
    "[ProcessingInstructions]\r\n"
    "Init=True\r\n"
    "[Root]\r\n"
    "Colors=ColorList\r\n"
    "Plain=NoSuchSection\r\n"
    "Empty=\r\n"
    "[ColorList]\r\n"
    "1=Red\r\n"
    "2=Shades\r\n"
    "[Shades]\r\n"
    "dark=Navy\r\n"
    "[Blank]\r\n"
    "[Seven]\r\n"
    "ID=07\r\n"
    "[Later]\r\n"
    "ID=7\r\n"
    "[Again]\r\n"
    "ID=7\r\n";

// In INI storage a section exists only while it has keys, and section and key names match in any
// case. ReadAttribute reads the same key as ReadData. Each list call replaces the list, and a
// missing section leaves it empty.
TEST_F(DataStorageTest, IniSectionsKeysAndLists) {
  Open(dstINI, "s.ini", kIni);
  EXPECT_FALSE(storage_.PathExists("Blank"));
  EXPECT_FALSE(storage_.PathExists("Missing"));
  EXPECT_TRUE(storage_.PathExists("root"));
  EXPECT_TRUE(storage_.ValueExists("ROOT", "colors"));
  EXPECT_TRUE(storage_.ValueExists("Root", "Empty"));
  EXPECT_FALSE(storage_.ValueExists("Root", "Other"));
  EXPECT_EQ(storage_.ReadData("Root", "Colors"), "ColorList");
  EXPECT_EQ(storage_.ReadAttribute("Root", "Colors"), "ColorList");

  Strings list{"replaced"};
  storage_.ReadValueNames("Root", list);
  EXPECT_EQ(list, (Strings{"Colors", "Plain", "Empty"}));
  storage_.ReadValueNameDataPairs("ColorList", list);
  EXPECT_EQ(list, (Strings{"1=Red", "2=Shades"}));
  storage_.ReadValues("ColorList", list);
  EXPECT_EQ(list, (Strings{"Red", "Shades"}));
  storage_.ReadValueNames("Missing", list);
  EXPECT_TRUE(list.empty());

  // FindValueNameByID ignores the path and scans all sections for an ID key whose text equals the
  // given one, taking the first section: 7 finds Later, not Seven with 07 and not the later Again.
  EXPECT_EQ(storage_.FindValueNameByID("Ignored", 7), "Later");
  EXPECT_EQ(storage_.FindValueNameByID("", "07"), "Seven");
  EXPECT_EQ(storage_.FindValueNameByID("", "8"), "");
  // INI processing instructions come from the section named ProcessingInstructions.
  EXPECT_EQ(storage_.ProcessingInstructions(), (Strings{"Init=<True>"}));
}

// Each key becomes a child; when its value names an existing section, that section's keys become
// the child's children, recursively. A value naming no section, or an empty one, stays a leaf.
TEST_F(DataStorageTest, IniNestedValuesFollowSectionNames) {
  Open(dstINI, "s.ini", kIni);
  TzuvValuesList tree;
  storage_.ReadNestedValues("Root", tree);
  EXPECT_EQ(tree.Name(), "Root");
  ASSERT_EQ(tree.Count(), 3);
  TzuvValuesList* colors = tree.GetValue(0);
  EXPECT_EQ(colors->Name(), "Colors");
  EXPECT_EQ(colors->Data(), "ColorList");
  ASSERT_EQ(colors->Count(), 2);
  EXPECT_EQ(colors->GetValueData("1"), "Red");
  EXPECT_EQ(colors->GetValue(0)->Count(), 0);
  EXPECT_EQ(colors->GetValueByName("2")->GetValueData("dark"), "Navy");
  EXPECT_EQ(tree.GetValue(1)->Count(), 0);  // a value naming no section is a leaf
  EXPECT_EQ(tree.GetValue(2)->Count(), 0);
}

// A value naming a section already open on the way down, its own included and in any case, stays a
// leaf, so the walk ends: A expands B, B expands C, and each reference back is a leaf.
TEST_F(DataStorageTest, IniNestedValuesEndOnCycles) {
  Open(dstINI, "cycle.ini",
       "[A]\r\nself=a\r\nnext=B\r\n[B]\r\nback=A\r\nloop=b\r\nside=C\r\n[C]\r\nup=A\r\nleaf=1\r\n");
  TzuvValuesList tree;
  storage_.ReadNestedValues("A", tree);
  ASSERT_EQ(tree.Count(), 2);
  EXPECT_EQ(tree.GetValue(0)->Count(), 0);  // names its own section
  TzuvValuesList* b = tree.GetValue(1);
  ASSERT_EQ(b->Count(), 3);
  EXPECT_EQ(b->GetValue(0)->Count(), 0);  // back up to A
  EXPECT_EQ(b->GetValue(1)->Count(), 0);  // B itself
  TzuvValuesList* c = b->GetValue(2);
  ASSERT_EQ(c->Count(), 2);
  EXPECT_EQ(c->GetValue(0)->Count(), 0);
  EXPECT_EQ(c->GetValueData("leaf"), "1");
}

// Two references per section over 30 levels would build about 2 to the 30th nodes, so the read
// stops with an error instead.
TEST_F(DataStorageTest, IniNestedValuesRefuseRunawayFiles) {
  // Every section names the next one twice: the tree would double at each of 30 levels.
  std::string doubling;
  for (int i = 0; i < 30; ++i)
    doubling += fmt::format("[S{}]\r\na=S{}\r\nb=S{}\r\n", i, i + 1, i + 1);
  Open(dstINI, "doubling.ini", doubling);
  TzuvValuesList tree;
  EXPECT_EQ(MessageOf([&] { storage_.ReadNestedValues("S0", tree); }),
            "Nested values of S0 are too many or too deep.  Cannot read them.");

  // A chain of sections deeper than any real nesting.
  std::string chain;
  for (int i = 0; i < 5000; ++i) chain += fmt::format("[C{}]\r\nnext=C{}\r\n", i, i + 1);
  Open(dstINI, "chain.ini", chain);
  TzuvValuesList deep;
  // From C0 the chain is 5000 sections deep and is refused; from C4900 it runs only to C4999,
  // whose next names no section, about 100 levels, and reads normally.
  EXPECT_THROW(storage_.ReadNestedValues("C0", deep), EzuvDataStorageError);
  TzuvValuesList shallow;
  storage_.ReadNestedValues("C4900", shallow);
  EXPECT_EQ(shallow.GetValueData("next"), "C4901");
}

// Section names are found as the INI file finds them, letters outside ASCII in any case too:
// an erased section goes whether it holds keys or not, and a nested read that comes back to
// its own section under another case stops there.
TEST_F(DataStorageTest, IniSectionNamesCompareAsTheIniFileCompares) {
  // This prefix must stay at the start of the flushed file.
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* lower;
    const char* upper;
  };
  const std::vector<Case> cases{
      {"über", "ÜBER"}, {"œuvre", "ŒUVRE"}, {"ÿes", "ŸES"}, {"жук", "ЖУК"}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string lower = cases[i].lower;
    const std::string upper = cases[i].upper;
    SCOPED_TRACE(upper);
    TzuvDataStorage erase;
    erase.SetStorageType(dstINI);
    erase.SetStorageName(dir_.Write(
        fmt::format("erase{}.ini", i),
        bom + "[" + lower + "]\r\nk=1\r\n[Keep]\r\nk=2\r\n[" + lower + "2]\r\n"));
    // Erasing by the upper-case name removes both the section with a key and the one without,
    // marks the storage modified, and the flushed file keeps only Keep.
    erase.EraseSection(upper);
    erase.EraseSection(upper + "2");
    EXPECT_TRUE(erase.Modified());
    erase.Flush();
    EXPECT_EQ(dir_.Read(fmt::format("erase{}.ini", i)), bom + "[Keep]\r\nk=2\r\n\r\n");

    // Start reaches the section by its upper-case name; inside it, the lower-case self reference
    // is recognised as the same section and stays a leaf.
    TzuvDataStorage nested;
    nested.SetStorageType(dstINI);
    nested.SetStorageName(dir_.Write(fmt::format("nested{}.ini", i),
                                     bom + "[Start]\r\nnext=" + upper + "\r\n[" + lower +
                                         "]\r\nself=" + lower + "\r\nleaf=1\r\n"));
    TzuvValuesList tree;
    nested.ReadNestedValues("Start", tree);
    ASSERT_EQ(tree.Count(), 1);
    TzuvValuesList* section = tree.GetValue(0);
    ASSERT_EQ(section->Count(), 2);
    EXPECT_EQ(section->GetValue(0)->Count(), 0);  // names the section it is in
    EXPECT_EQ(section->GetValueData("leaf"), "1");
  }
}

// INI writes stay in memory: WriteCDATA stores plain text, and deleting the only key of T makes
// that section fail PathExists. Load discards all of it.
TEST_F(DataStorageTest, IniWritesLoadAndFlush) {
  const std::string name = Open(dstINI, "w.ini", "[S]\r\nk=1\r\n[T]\r\nx=2\r\n").StorageName();
  storage_.WriteData("S", "k", "2");
  storage_.WriteCDATA("S", "c", "<not cdata>");
  storage_.WriteAttribute("New", "a", "b");
  storage_.DeleteKey("T", "x");
  EXPECT_FALSE(storage_.PathExists("T"));
  EXPECT_EQ(dir_.Read("w.ini"), "[S]\r\nk=1\r\n[T]\r\nx=2\r\n");
  storage_.Load();
  EXPECT_EQ(storage_.ReadData("S", "k"), "1");

  // After Flush the rewritten S section keeps its key order with the new key appended, and T is
  // gone.
  storage_.WriteData("S", "k", "2");
  storage_.WriteCDATA("S", "c", "<not cdata>");
  storage_.EraseSection("T");
  storage_.Flush();
  const std::string written = dir_.Read("w.ini");
  EXPECT_EQ(written.rfind("[S]\r\nk=2\r\nc=<not cdata>\r\n", 0), 0u) << written;
  EXPECT_EQ(written.find("[T]"), std::string::npos);
}

// --- Saves that change nothing, files not yet written, files that are no files

using testsupport::InodeOf;

// A write, delete or erase that leaves every value reading as before does not set Modified, and
// Flush then leaves the file alone; the unchanged inode shows it was not replaced. For XML, a
// value that trims to the same text counts as unchanged.
TEST_F(DataStorageTest, FlushWritesNothingWhenNoValueChanged) {
  struct Case {
    TeDataStorageType type;
    const char* name;
    const char* content;
  };
  for (const Case& c :
       {Case{dstXML, "s.xml",
             "<R>\n  <Sec A=\"1\">\n    <Item>  v  </Item>\n    <Markup><![CDATA[<b>x</b>]]></Markup>\n"
             "  </Sec>\n</R>\n"},
        Case{dstINI, "s.ini", "[Sec]\r\nA=1\r\nItem=v\r\nMarkup=<b>x</b>\r\n[Empty]\r\n"}}) {
    SCOPED_TRACE(c.name);
    TzuvDataStorage& s = Open(c.type, c.name, c.content);
    const std::string file = dir_.Path(c.name);
    const ino_t before = InodeOf(file);
    s.WriteData("Sec", "Item", "v");
    s.WriteCDATA("Sec", "Markup", "<b>x</b>");
    s.WriteAttribute("Sec", "A", "1");
    s.DeleteKey("Sec", "Missing");
    s.EraseSection("Missing");
    if (c.type == dstXML) {
      s.WriteData("Sec", "Item", "  v ");  // reads back as the same text
      s.WriteAttribute("Nowhere", "A", "2");  // no element to carry it
    }
    EXPECT_FALSE(s.Modified());
    s.Flush();
    EXPECT_EQ(InodeOf(file), before);
    EXPECT_EQ(dir_.Read(c.name), c.content);

    // Any real change is written, once.
    s.WriteData("Sec", "Item", "w");
    EXPECT_TRUE(s.Modified());
    s.Flush();
    EXPECT_FALSE(s.Modified());
    // A real change replaces the file, so it gets a new inode; a second Flush with nothing new
    // keeps that inode.
    EXPECT_NE(InodeOf(file), before);
    const ino_t written = InodeOf(file);
    s.Flush();
    EXPECT_EQ(InodeOf(file), written);
    s.Load();
    EXPECT_EQ(s.ReadData("Sec", "Item"), "w");
  }
  // Deleting and erasing what is there counts as a change, also an INI section without keys.
  for (const auto& change : std::vector<std::function<void(TzuvDataStorage&)>>{
           [](auto& s) { s.DeleteKey("Sec", "Item"); }, [](auto& s) { s.EraseSection("Sec"); },
           [](auto& s) { s.EraseSection("Empty"); }, [](auto& s) { s.WriteAttribute("Sec", "A", "2"); },
           [](auto& s) { s.WriteData("Sec", "New", ""); }}) {
    // Each change starts from a fresh copy of the file; writing an empty value to a new key
    // counts, since the key was not there before.
    TzuvDataStorage& s = Open(dstINI, "c.ini", "[Sec]\r\nA=1\r\nItem=v\r\n[Empty]\r\n");
    change(s);
    EXPECT_TRUE(s.Modified());
  }
}

// Whether a write changes the file is judged by what the item reads once written, not by the
// value given: a plain write sets the element's first text only and keeps its other content,
// and a character XML cannot hold is stored otherwise.
TEST_F(DataStorageTest, XmlWriteChangesWhatTheItemReadsAfterwards) {
  struct Case {
    const char* name;
    const char* content;
    std::function<void(TzuvDataStorage&)> write;
    bool changes;
    const char* readsAfter;  // S/I, from the file
  };
  // Each case flushes and reads the item back with a new storage. A plain write replaces only the
  // first text, so child text or CDATA stays and the read joins them: 1 plus the child's 1 reads
  // 11, and v plus the CDATA " v " reads v v. The control character in the CDATA case is stored as
  // U+FFFD.
  const std::vector<Case> cases{
      {"the first text of an element that holds an element", "<R><S><I><B>1</B></I></S></R>",
       [](auto& s) { s.WriteData("S", "I", "1"); }, true, "11"},
      {"a plain write to a CDATA item", "<R><S><I><![CDATA[ v ]]></I></S></R>",
       [](auto& s) { s.WriteData("S", "I", "v"); }, true, "v v"},
      {"a plain write of the text with other blanks", "<R><S><I>  v  </I></S></R>",
       [](auto& s) { s.WriteData("S", "I", "v"); }, false, "v"},
      {"a CDATA write of a text XML cannot hold as it is", "<R><S><I>v</I></S></R>",
       [](auto& s) { s.WriteCDATA("S", "I", "v\x01"); }, true, "v\uFFFD"},
      {"a CDATA write of the same text", "<R><S><I><![CDATA[ v ]]></I></S></R>",
       [](auto& s) { s.WriteCDATA("S", "I", " v "); }, false, "v"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string name = fmt::format("write{}.xml", i);
    TzuvDataStorage s;
    s.SetStorageName(dir_.Write(name, c.content));
    c.write(s);
    EXPECT_EQ(s.Modified(), c.changes);
    s.Flush();
    // Unchanged cases must leave the file byte for byte.
    if (!c.changes) {
      EXPECT_EQ(dir_.Read(name), c.content);
    }
    TzuvDataStorage back;
    back.SetStorageName(dir_.Path(name));
    EXPECT_EQ(back.ReadData("S", "I"), c.readsAfter);
  }
  // An item right below the document element, named from "/".
  TzuvDataStorage s;
  s.SetStorageName(dir_.Write("top.xml", "<R><A><B>1</B></A></R>"));
  // With the path /, item A is the element A directly below the document element R.
  s.WriteData("/", "A", "1");
  EXPECT_TRUE(s.Modified());
  s.Flush();
  TzuvDataStorage back;
  back.SetStorageName(dir_.Path("top.xml"));
  EXPECT_EQ(back.ReadData("/", "A"), "11");
}

// An item that names the document element (from "/", in any case) is the document element, as
// a read finds it: a write sets its first text like any other item's, a CDATA write keeps its
// elements, and a write that leaves it reading as before changes nothing. No write is refused
// for the name it addresses.
TEST_F(DataStorageTest, XmlWritesToTheDocumentElementWriteItsValue) {
  struct Case {
    const char* name;
    const char* content;
    std::function<void(TzuvDataStorage&)> write;
    bool changes;
    const char* file;       // the file afterwards
    const char* readsAfter;  // "/", "A" from the file
  };
  // With the path /, an item named like the document element, in any case, is that element itself,
  // so the file afterwards shows what the write did to the root.
  const std::vector<Case> cases{
      {"a value beside its elements", "<A><B>1</B></A>", [](auto& s) { s.WriteData("/", "A", "1"); },
       true, "<A><B>1</B>1</A>", "11"},
      {"the value it holds", "<A>x</A>", [](auto& s) { s.WriteData("/", "A", "x"); }, false,
       "<A>x</A>", "x"},
      {"the value it holds, named in another case", "<A>x</A>",
       [](auto& s) { s.WriteData("/", "a", "x"); }, false, "<A>x</A>", "x"},
      {"a new value, named in another case", "<A>x</A>", [](auto& s) { s.WriteData("/", "a", "y"); },
       true, "<A>y</A>", "y"},
      {"a number", "<A>x</A>", [](auto& s) { s.WriteAsInteger("/", "A", 7); }, true, "<A>7</A>", "7"},
      {"a CDATA value beside its elements", "<A>old<B>1</B></A>",
       [](auto& s) { s.WriteCDATA("/", "A", "<v>"); }, true, "<A><B>1</B><![CDATA[<v>]]></A>", "1<v>"},
      {"the CDATA value it holds", "<A><![CDATA[v]]></A>", [](auto& s) { s.WriteCDATA("/", "A", "v"); },
       false, "<A><![CDATA[v]]></A>", "v"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string name = fmt::format("root{}.xml", i);
    TzuvDataStorage s;
    s.SetStorageName(dir_.Write(name, c.content));
    // MessageOf gives the text (no exception) when the call returns normally, so a raised write
    // shows its message in the failure.
    EXPECT_EQ(MessageOf([&] { c.write(s); }), "(no exception)");
    EXPECT_EQ(s.Modified(), c.changes);
    s.Flush();
    std::string file = dir_.Read(name);
    // A rewritten file gains an XML declaration, so the comparison starts at the first tag after
    // it, and trailing line breaks are stripped before comparing.
    if (c.changes) file = file.substr(file.find('<', file.find("?>") + 2));  // past the declaration
    while (!file.empty() && (file.back() == '\n' || file.back() == '\r')) file.pop_back();
    EXPECT_EQ(file, c.file);
    TzuvDataStorage back;
    back.SetStorageName(dir_.Path(name));
    EXPECT_EQ(back.ReadData("/", "A"), c.readsAfter);
  }
}

// StartUnwritten gives the storage initial text without a file: reads see that text, and Flush
// creates the file only once a write has changed something. Deleting a missing item is no change.
TEST_F(DataStorageTest, UnwrittenStorageCreatesItsFileOnlyWithAChange) {
  struct Case {
    TeDataStorageType type;
    const char* name;
    const char* text;
  };
  for (const Case& c : {Case{dstXML, "new.xml", "<?xml version=\"1.0\"?>\r\n<Root>\r\n</Root>\r\n"},
                        Case{dstINI, "new.ini", ""}}) {
    SCOPED_TRACE(c.name);
    TzuvDataStorage s;
    s.SetStorageType(c.type);
    s.SetStorageName(dir_.Path(c.name));
    s.StartUnwritten(c.text);
    EXPECT_EQ(s.ReadData("Sec", "Item"), "");
    EXPECT_FALSE(s.ValueExists("Sec", "Item"));
    s.DeleteKey("Sec", "Item");
    s.Flush();
    EXPECT_FALSE(std::filesystem::exists(dir_.Path(c.name)));
    s.WriteData("Sec", "Item", "v");
    EXPECT_EQ(s.ReadData("Sec", "Item"), "v");
    s.Flush();
    TzuvDataStorage back;
    back.SetStorageType(c.type);
    back.SetStorageName(dir_.Path(c.name));
    EXPECT_EQ(back.ReadData("Sec", "Item"), "v");
  }
}

// Only regular files are storage files: a device or a pipe gives a file error at once
// instead of a read without end or a wait for a writer.
TEST_F(DataStorageTest, DevicesAndPipesAreRefusedAtOnce) {
  // A named pipe with owner-only access; opening it for reading would otherwise wait for a writer.
  const std::string fifo = dir_.Path("pipe.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {std::string("/dev/zero"), fifo}) {
    for (TeDataStorageType type : {dstINI, dstXML}) {
      TzuvDataStorage s;
      s.SetStorageType(type);
      s.SetStorageName(name);
      // The error must name the file that was refused.
      const std::string message = MessageOf([&] { s.ReadData("Sec", "Item"); });
      EXPECT_NE(message.find(name), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace zuv
