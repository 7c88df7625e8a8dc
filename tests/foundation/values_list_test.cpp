/*
 * Checks the tree of named values, where each node holds a name, a data string and an ordered list
 * of child nodes it returns by pointer. The tests cover lookup by name in any case, access by
 * index with its range errors, and deep copying through Assign, including from the node itself and
 * from its own subtree. They also cover Clear and filling a tree from XML storage down to the
 * document layer's nesting limit. Fill builds the three-level tree that the copy tests share.
 */
#include "foundation/values_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/data_storage.h"
#include "foundation/xml_node.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

TEST(ValuesList, LookupByNameTakesFirstMatchInAnyCase) {
  TzuvValuesList root;
  EXPECT_EQ(root.GetValueData("missing"), "");
  EXPECT_EQ(root.GetValueByName("missing"), nullptr);

  root.AddValue("Color", "red");
  root.AddValue("COLOR", "blue");
  root.AddValue("", "unnamed");
  EXPECT_EQ(root.GetValueData("color"), "red");
  EXPECT_EQ(root.GetValueData("cOLOR"), "red");
  // The lookup by name returns the first match, "Color" at index 0, not the later "COLOR" at index
  // 1.
  EXPECT_EQ(root.GetValueByName("COLOR"), root.GetValue(0));
  EXPECT_EQ(root.GetValueData("Size"), "");
  EXPECT_EQ(root.GetValueData(""), "unnamed");  // two empty names are equal
  EXPECT_EQ(root.GetValueData(1), "blue");
  EXPECT_EQ(root.GetValueName(1), "COLOR");
}

TEST(ValuesList, AddSetAndIndexErrors) {
  TzuvValuesList root;
  TzuvValuesList* child = root.AddValue("a", "1");
  EXPECT_EQ(root.Count(), 1);
  EXPECT_EQ(root.Values(0), child);
  root.SetValueName(0, "b");
  root.SetValueData(0, "2");
  EXPECT_EQ(child->Name(), "b");
  EXPECT_EQ(child->Data(), "2");

  // -1 lies below the range, 1 equals Count and 100 lies far past it, so each must throw.
  for (int index : {-1, 1, 100}) {
    EXPECT_THROW(root.GetValue(index), EValuesListIndexError) << index;
    EXPECT_THROW(root.GetValueName(index), EValuesListIndexError) << index;
    EXPECT_THROW(root.SetValueData(index, "x"), EValuesListIndexError) << index;
  }
  try {
    root.GetValueData(3);
    FAIL();
  } catch (const EValuesListIndexError& e) {
    // The message carries the offending index.
    EXPECT_STREQ(e.what(), "List index out of bounds (3)");
  }
}

// A three-level tree: root(r) -> a(1) -> [a1(11) -> [a1x(111)], a2(12)], b(2)
void Fill(TzuvValuesList& root) {
  root.SetName("r");
  root.SetData("rd");
  TzuvValuesList* a = root.AddValue("a", "1");
  a->AddValue("a1", "11")->AddValue("a1x", "111");
  a->AddValue("a2", "12");
  root.AddValue("b", "2");
}

TEST(ValuesList, AssignMakesIndependentDeepCopy) {
  auto source = std::make_unique<TzuvValuesList>();
  Fill(*source);
  TzuvValuesList copy;
  copy.AddValue("old", "gone");
  // Assign replaces what the target held, so "old" must not survive and only a and b remain.
  copy.Assign(*source);

  // The source's a1x data and root name are changed after the copy; the copy must still hold "111"
  // and "r".
  source->GetValue(0)->GetValue(0)->SetValueData(0, "changed");
  source->SetName("changed");
  source.reset();  // freeing the source leaves the copy whole

  EXPECT_EQ(copy.Name(), "r");
  EXPECT_EQ(copy.Data(), "rd");
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetValueName(0), "a");
  EXPECT_EQ(copy.GetValueName(1), "b");
  TzuvValuesList* a = copy.GetValue(0);
  ASSERT_EQ(a->Count(), 2);
  EXPECT_EQ(a->GetValueName(0), "a1");
  EXPECT_EQ(a->GetValueName(1), "a2");
  EXPECT_EQ(a->GetValue(0)->GetValueData("a1x"), "111");
  EXPECT_EQ(copy.GetValue(1)->Count(), 0);
}

TEST(ValuesList, AssignFromOwnSubtreeOrItself) {
  TzuvValuesList root;
  Fill(root);
  // Assigning a node to itself must leave the whole tree in place.
  root.Assign(root);
  EXPECT_EQ(root.Count(), 2);
  EXPECT_EQ(root.GetValue(0)->GetValue(0)->GetValueData(0), "111");

  root.Assign(*root.GetValue(0));  // the subtree is freed by the assignment itself
  EXPECT_EQ(root.Name(), "a");
  EXPECT_EQ(root.Data(), "1");
  // The root takes over a's name, data and its two children a1 and a2.
  ASSERT_EQ(root.Count(), 2);
  EXPECT_EQ(root.GetValue(0)->GetValueData("a1x"), "111");
}

TEST(ValuesList, ClearEmptiesNode) {
  TzuvValuesList root;
  Fill(root);
  root.Clear();
  EXPECT_EQ(root.Count(), 0);
  EXPECT_EQ(root.Name(), "");
  EXPECT_EQ(root.Data(), "");
}

// XML storage fills a tree from nested elements in document order, as deep as the document
// layer nests.
TEST(ValuesList, FilledFromXmlStorageToAnyDepth) {
  std::string xml = "<Root><Tree><a>1<a1>11</a1><a2>12</a2></a><!--c--><b>2</b>";
  const int chain = kXmlMaxDepth - 3;  // below Root, Tree and the first link
  xml += "<deep>";
  for (int i = 0; i < chain; ++i) xml += "<d>";
  xml += "end";
  for (int i = 0; i < chain; ++i) xml += "</d>";
  xml += "</deep><c>3</c></Tree></Root>";
  testsupport::TempDir dir;
  TzuvDataStorage storage;
  storage.SetStorageName(dir.Write("tree.xml", xml));
  TzuvValuesList tree;
  storage.ReadNestedValues("Tree", tree);

  EXPECT_EQ(tree.Name(), "Tree");
  // The comment node is skipped, so the children are a, b, deep and c.
  ASSERT_EQ(tree.Count(), 4);
  const TzuvValuesList& a = *tree.GetValue(0);
  // The data of a joins all text beneath it in document order: "1", "11" and "12" give "11112".
  EXPECT_EQ(a.Data(), "11112");
  ASSERT_EQ(a.Count(), 2);
  EXPECT_EQ(a.GetValueName(1), "a2");
  EXPECT_EQ(a.GetValueData(1), "12");
  EXPECT_EQ(tree.GetValueName(1), "b");
  EXPECT_EQ(tree.GetValue(1)->Count(), 0);
  EXPECT_EQ(tree.GetValueName(3), "c");
  EXPECT_EQ(tree.GetValueData(3), "3");
  int depth = 0;
  const TzuvValuesList* link = tree.GetValue(2);
  // Follows the single-child links down from deep, counting each step.
  while (link->Count() == 1) {
    link = link->GetValue(0);
    ++depth;
  }
  // Root, Tree and deep plus chain d elements put the last d at exactly kXmlMaxDepth.
  EXPECT_EQ(depth, chain);
  EXPECT_EQ(link->Name(), "d");
  EXPECT_EQ(link->Data(), "end");
}

}  // namespace
}  // namespace zuv
