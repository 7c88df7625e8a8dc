/*
 * Checks TzuvValuesLoader, which reads numbered selection-value lists from an XML definition file
 * into TzuvValueItems. GetValues(id, items) finds the list whose id attribute matches inside the
 * container named by the values path and refills items. For the ids HasIntegerCodes accepts, each
 * item's Code becomes its Number; for other ids, Text is Data, '=' and Code, with Number 0.
 * SetValuesPath must come before GetValues, and the file is read once and kept until
 * SetDefinitionFile names a different file.
 */
#include "engine/values_loader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace zuv {

// Sits in namespace zuv beside TzuvValueItem so googletest finds it by argument-dependent lookup
// and prints a failing item as "Text"#Number.
void PrintTo(const TzuvValueItem& item, std::ostream* out) {
  *out << '"' << item.Text << "\"#" << item.Number;
}

namespace {

const std::string kValuesFile = std::string(ZUV_TEST_DATA_DIR) + "/selection_values.xml";
const std::string kValuesPath = "UIDefinitions/SelectionValues";

class ValuesLoaderTest : public ::testing::Test {
 protected:
  // Every fixture test starts with the shared file and a values path already set, so GetValues
  // does not raise the missing-path error.
  ValuesLoaderTest() : loader_(kValuesFile) { loader_.SetValuesPath(kValuesPath); }

  TzuvValueItems Values(std::int32_t id) {
    TzuvValueItems items;
    loader_.GetValues(id, items);
    return items;
  }
  std::string ErrorOf(std::int32_t id) {
    return ErrorMessageOf([&] { Values(id); });
  }

  TzuvValuesLoader loader_;
};

TEST_F(ValuesLoaderTest, CodedIdsAttachTheCodeAsNumber) {
  EXPECT_EQ(Values(1000), (TzuvValueItems{{"Alabama", 1}, {"Alaska", 2}, {"Arizona", 0}}));
}

TEST_F(ValuesLoaderTest, OtherIdsGiveDataEqualsCode) {
  // Without integer codes the code follows an '='. An empty code leaves the '=' alone at the end,
  // as with Arizona, and an '=' or '&' inside the data stays as read.
  EXPECT_EQ(Values(5), (TzuvValueItems{{"Alabama=1", 0}, {"Alaska=2", 0}, {"Arizona=", 0}}));
  EXPECT_EQ(Values(77), (TzuvValueItems{{"Equals = inside=a=b", 0}, {"Café & more=x", 0}}));
}

// Id 2000 takes integer codes: an item lacking data gives empty Text, and one lacking a code gets
// Number 0.
TEST_F(ValuesLoaderTest, ElementNamesPlayNoPartAndMissingPartsReadEmpty) {
  EXPECT_EQ(Values(2000), (TzuvValueItems{{"Lower-case element names", -7},
                                          {"Code not a number", 0},
                                          {"No code at all", 0},
                                          {"", 3},
                                          {"First Data", 4}}));
}

// A code that does not convert raises instead of reading 0: '-' has no digits, and 99999999999
// lies beyond 2147483647, the largest value a 32-bit Number holds.
TEST_F(ValuesLoaderTest, CodesThatAreNoIntegerRaiseTheConversionError) {
  EXPECT_EQ(ErrorOf(1001), "'-' is not a valid integer value");
  EXPECT_EQ(ErrorOf(1100), "'99999999999' is not a valid integer value");
}

// GetValues empties the list first, so the left-over entry goes both for a list with no items and
// for an id the file lacks, and neither case raises.
TEST_F(ValuesLoaderTest, EmptyAndUnknownListsGiveNoItems) {
  TzuvValueItems items{{"left over", 1}};
  loader_.GetValues(8, items);
  EXPECT_TRUE(items.empty());
  items = {{"left over", 1}};
  loader_.GetValues(999, items);
  EXPECT_TRUE(items.empty());
}

// Of two lists with the same element name only the earlier reads; asking for the later one raises,
// naming the shared element.
TEST_F(ValuesLoaderTest, ListsSharingAnElementNameAreTold) {
  EXPECT_EQ(Values(20), (TzuvValueItems{{"First twin=1", 0}}));
  EXPECT_EQ(ErrorOf(21),
            "Selection values list 21 cannot be read: an earlier list has its element name Twin");
}

TEST_F(ValuesLoaderTest, TheValuesPathNamesTheContainer) {
  // Case, a leading slash and a trailing slash make no difference: all four forms reach list 1000
  // and its three items.
  for (const char* path : {"UIDefinitions/SelectionValues", "SelectionValues",
                           "/UIDefinitions/SelectionValues/", "uidefinitions/SelectionValues"}) {
    SCOPED_TRACE(path);
    TzuvValuesLoader loader(kValuesFile);
    loader.SetValuesPath(path);
    TzuvValueItems items;
    loader.GetValues(1000, items);
    EXPECT_EQ(items.size(), 3u);
  }
  // Another container in the same file has its own list 1000 and no list 5, so the path decides
  // which lists are seen.
  loader_.SetValuesPath("UIDefinitions/Other");
  EXPECT_EQ(Values(1000), (TzuvValueItems{{"Wrong file part", 9}}));
  EXPECT_TRUE(Values(5).empty());
}

TEST_F(ValuesLoaderTest, TheDocumentElementCanBeTheContainer) {
  testsupport::TempDir dir;
  const std::string file = dir.Write(
      "values.xml", "<SelectionValues><Terms id=\"1100\"><Item><Data>6 months</Data>"
                    "<Code>6</Code></Item></Terms></SelectionValues>");
  for (const char* path : {"SelectionValues", "/SelectionValues/", "selectionvalues"}) {
    SCOPED_TRACE(path);
    TzuvValuesLoader loader(file);
    loader.SetValuesPath(path);
    TzuvValueItems items;
    loader.GetValues(1100, items);
    EXPECT_EQ(items, (TzuvValueItems{{"6 months", 6}}));
  }
}

// Lists and items are read in one walk over their container: every one, in order, whatever
// comments and text stand between them.
TEST_F(ValuesLoaderTest, ALongListLoadsWholeInDocumentOrder) {
  // Each list gets its own element name, since lists sharing a name are refused, and each is
  // followed by a line break and a comment.
  std::string xml = "<Root><Lists>";
  for (int list = 1; list <= 300; ++list)
    xml += "<L" + std::to_string(list) + " id=\"" + std::to_string(list) + "\"><I><Data>list " +
           std::to_string(list) + "</Data><Code>c</Code></I></L" + std::to_string(list) +
           ">\n<!-- between lists -->";
  xml += "<Long id=\"1000\">";
  TzuvValueItems expected;
  for (int i = 0; i < 5000; ++i) {
    // Every seventh item, from item 0 on, is followed by a comment and loose text that the reader
    // must step over without losing an item.
    xml += "<I><Data>item " + std::to_string(i) + "</Data><Code>" + std::to_string(i) +
           "</Code></I>" + (i % 7 == 0 ? "<!-- note -->text" : "");
    expected.push_back({"item " + std::to_string(i), i});
  }
  // A second list with id 2 comes after the first; the lookup below shows the earlier list is the
  // one returned.
  xml += "</Long><Late id=\"2\"><I><Data>late twin</Data></I></Late></Lists></Root>";
  testsupport::TempDir dir;
  TzuvValuesLoader loader(dir.Write("long.xml", xml));
  loader.SetValuesPath("Lists");
  TzuvValueItems items;
  loader.GetValues(1000, items);
  EXPECT_EQ(items, expected);
  // The same vector is reused: each call replaces its contents rather than appending.
  loader.GetValues(300, items);
  EXPECT_EQ(items, (TzuvValueItems{{"list 300=c", 0}}));
  loader.GetValues(2, items);
  EXPECT_EQ(items, (TzuvValueItems{{"list 2=c", 0}}));
}

TEST_F(ValuesLoaderTest, ValuesPathIsStoredWithATrailingSlash) {
  TzuvValuesLoader loader(kValuesFile);
  // A new loader has no values path, so GetValues raises before touching the caller's items,
  // unlike an unknown id, which empties them.
  EXPECT_EQ(loader.ValuesPath(), "");
  TzuvValueItems items{{"kept", 1}};
  EXPECT_EQ(ErrorMessageOf([&] { loader.GetValues(1000, items); }),
            "ValuesPath not specified on GetValues");
  EXPECT_EQ(items, (TzuvValueItems{{"kept", 1}}));

  loader.SetValuesPath("");  // no change from empty
  EXPECT_EQ(loader.ValuesPath(), "");
  // A path is stored with a trailing slash added. A later path differing only in case keeps the
  // stored text, and an empty path after a non-empty one becomes "/".
  loader.SetValuesPath("A/B");
  EXPECT_EQ(loader.ValuesPath(), "A/B/");
  loader.SetValuesPath("a/b/");  // differs only in case
  EXPECT_EQ(loader.ValuesPath(), "A/B/");
  loader.SetValuesPath("");
  EXPECT_EQ(loader.ValuesPath(), "/");
}

TEST_F(ValuesLoaderTest, TheFileIsReadOnceUntilAnotherIsNamed) {
  testsupport::TempDir dir;
  const auto write = [&](const std::string& name, const std::string& data) {
    return dir.Write(name, "<Root><Lists><L id=\"5\"><I><Data>" + data +
                               "</Data><Code>c</Code></I></L></Lists></Root>");
  };
  const std::string first = write("first.xml", "one");
  const std::string second = write("second.xml", "two");
  TzuvValuesLoader loader(first);
  loader.SetValuesPath("Lists");
  TzuvValueItems items;
  loader.GetValues(5, items);
  EXPECT_EQ(items, (TzuvValueItems{{"one=c", 0}}));

  write("first.xml", "changed");
  loader.GetValues(5, items);
  EXPECT_EQ(items, (TzuvValueItems{{"one=c", 0}}));
  std::string upper = first;
  // The file name ends in "first.xml", nine characters, so the five from there are "first",
  // replaced here by "FIRST".
  upper.replace(upper.size() - 9, 5, "FIRST");
  loader.SetDefinitionFile(upper);  // the same name in other case
  EXPECT_EQ(loader.DefinitionFile(), first);
  loader.GetValues(5, items);
  EXPECT_EQ(items, (TzuvValueItems{{"one=c", 0}}));

  loader.SetDefinitionFile(second);
  loader.GetValues(5, items);
  EXPECT_EQ(items, (TzuvValueItems{{"two=c", 0}}));
  // Switching back to the first file after another reads it again and now sees the rewrite.
  loader.SetDefinitionFile(first);
  loader.GetValues(5, items);
  EXPECT_EQ(items, (TzuvValueItems{{"changed=c", 0}}));
}

TEST_F(ValuesLoaderTest, UnreadableFilesRaiseTheStorageErrors) {
  testsupport::TempDir dir;
  const std::string absent = dir.Path("absent.xml");
  TzuvValuesLoader missing(absent);
  missing.SetValuesPath("Lists");
  TzuvValueItems items;
  EXPECT_EQ(ErrorMessageOf([&] { missing.GetValues(5, items); }),
            "Storage name invalid (" + absent + ").  Cannot load storage data.");

  // A file that does not parse raises too; only the fact of an error is checked.
  TzuvValuesLoader broken(dir.Write("broken.xml", "<Root><Lists></Root>"));
  broken.SetValuesPath("Lists");
  EXPECT_NE(ErrorMessageOf([&] { broken.GetValues(5, items); }), "(no error)");
}

TEST(ValuesLoaderIds, SixIdsCarryIntegerCodes) {
  // HasIntegerCodes is static and takes the id alone; of the ids checked, only these six accept
  // integer codes.
  for (std::int32_t id : {1000, 1001, 1100, 2000, 2001, 2100})
    EXPECT_TRUE(TzuvValuesLoader::HasIntegerCodes(id)) << id;
  for (std::int32_t id : {0, 5, 999, 1002, 2101, -1000})
    EXPECT_FALSE(TzuvValuesLoader::HasIntegerCodes(id)) << id;
}

}  // namespace
}  // namespace zuv
