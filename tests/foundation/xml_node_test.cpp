/*
 * Exercises the node wrapper layer over a DOM by parsing text into a TzuvXMLDocument through the
 * fixture and reaching nodes from the root wrapper. The tests cover node kinds, path lookup and
 * creation, indentation under auto formatting, attributes, field texts, sibling and tree searches,
 * traversal, the layer's and the DOM's error messages, and wrapper lifetime. Wrappers handed out
 * by a node are held by that node, so the tests free them with ReleaseNode or ClearNodes and count
 * them with ActiveNodeCount. Error texts are caught through MessageOf and compared word for word.
 * The last two tests check deep trees on a small stack and random edit sequences whose written
 * output must parse again.
 */
#include "foundation/xml_node.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/xml_document.h"
#include "support/message_of.h"

namespace zuv {
namespace {

// A document parsed from text, with the root wrapper at hand.
class XmlNodeTest : public ::testing::Test {
 protected:
  // Must run before root is used, since root starts as nullptr; a later call reparses and points
  // root at the new document element, as several tests do partway through.
  void Load(const std::string& xml) {
    doc.StringToDOM(xml);
    root = doc.DocumentElement();
  }
  // The root written out, CR LF shown as LF for readability.
  std::string Root() {
    // The written text uses CR LF line ends (see the DOMToString check further down); dropping
    // every CR turns "\r\n\t" into "\n\t", so expected strings can be written with LF only.
    std::string text = root->OuterXml();
    std::string out;
    for (char c : text)
      if (c != '\r') out += c;
    return out;
  }
  // The element belongs to doc's DOM but has no parent until it is appended; it cannot, for
  // example, take a comment before itself (see CommentAtDocumentLevel).
  TzuvXMLNode* NewElement(const char* name) { return doc.DomDocument()->CreateXMLElement(name); }
  // Declared as a member so the body can reach doc and root while it runs on the small-stack
  // thread started by DeepTreesNeedNoRecursion.
  void BuildWalkAndWriteTheDeepestTree();

  TzuvXMLDocument doc;
  TzuvXMLNode* root = nullptr;
};

TEST_F(XmlNodeTest, NodeKindsUseTheLayersCodes) {
  Load("<!DOCTYPE r><?pi data?><r><!--c--><e a='1'/>text<![CDATA[cd]]></r>");
  TzuvDOMDocument* dom = doc.DomDocument();
  EXPECT_EQ(dom->NodeType(), ntDocument);
  // The doctype and the processing instruction are children of the document node and stand before
  // the document element.
  TzuvXMLNode* doctype = dom->FirstChild();
  EXPECT_EQ(doctype->NodeType(), ntDocumentType);
  TzuvXMLNode* pi = doctype->NextSibling();
  EXPECT_EQ(pi->NodeType(), ntProcessingInstruction);
  EXPECT_EQ(pi->PITarget(), "pi");
  EXPECT_EQ(pi->PIData(), "data");
  EXPECT_EQ(root->NodeType(), ntElement);
  const std::vector<std::pair<int, TzuvXMLNodeType>> children = {
      {0, ntComment}, {1, ntElement}, {2, ntText}, {3, ntCDATASection}};
  // Child indexes count every node kind, not only elements, so the comment is index 0 and the
  // CDATA section index 3.
  for (auto [index, code] : children) EXPECT_EQ(root->GetChildNodeByIndex(index)->NodeType(), code);
  EXPECT_EQ(root->GetChildNodeByIndex(0)->NodeName(), "#comment");
  EXPECT_EQ(root->GetChildNodeByIndex(2)->NodeName(), "#text");
  EXPECT_EQ(root->GetChildNodeByIndex(1)->GetAttributeByIndex(0)->NodeType(), ntAttribute);
  // FirstChildTypeIndex counts in the DOM's own numbering: comments are 7 there.
  EXPECT_EQ(root->FirstChildTypeIndex(8), -1);
  EXPECT_EQ(root->FirstChildTypeIndex(dnkComment), 0);
  EXPECT_EQ(root->FirstChildTypeIndex(dnkCDATASection), 3);
  // CDATAContent and HasCDATAContent are asked of the parent element, which finds the CDATA child
  // itself.
  EXPECT_EQ(root->CDATAContent(), "cd");
  EXPECT_TRUE(root->HasCDATAContent());
}

TEST_F(XmlNodeTest, ChildByIndexOutOfRangeIsUnattached) {
  Load("<r><a/><b/></r>");
  // An index past the end still yields a non-null wrapper; it is attached to no DOM node and every
  // read below gives zero, empty or nullptr.
  TzuvXMLNode* outside = root->GetChildNodeByIndex(5);
  ASSERT_NE(outside, nullptr);
  EXPECT_FALSE(outside->AssociatedToDOMNode());
  EXPECT_EQ(outside->NodeType(), 0);
  EXPECT_EQ(outside->NodeName(), "");
  EXPECT_EQ(outside->TextContent(), "");
  EXPECT_EQ(outside->GetChildCount(), 0);
  EXPECT_EQ(outside->FirstChild(), nullptr);
  // On a node with no children at all the same lookup yields nullptr instead of an unattached
  // wrapper.
  EXPECT_EQ(root->GetChildNodeByIndex(0)->GetChildNodeByIndex(0), nullptr);  // no children
  // Element indexes skip non-element children: with two elements, index 1 is b and index 2 is past
  // the end and gives nullptr.
  EXPECT_EQ(root->GetChildElementByIndex(1)->NodeName(), "b");
  EXPECT_EQ(root->GetChildElementByIndex(2), nullptr);
  EXPECT_EQ(root->GetChildElementCount(), 2);
}

TEST_F(XmlNodeTest, RelativePathsAreExactAndStepwise) {
  Load("<r><Item><Name>x</Name></Item><item><Name>y</Name></item></r>");
  // An empty path, or one opening with two slashes, finds nothing, while one leading and one
  // trailing slash are ignored.
  EXPECT_EQ(root->GetElement(""), nullptr);
  EXPECT_EQ(root->GetElement("//Item"), nullptr);
  EXPECT_EQ(root->GetElement("Item/Name")->TextContent(), "x");
  EXPECT_EQ(root->GetElement("/Item/Name/")->TextContent(), "x");
  // Names are matched case-sensitively, so "item" and "Item" are different steps and "ITEM"
  // matches neither.
  EXPECT_EQ(root->GetElement("item/Name")->TextContent(), "y");
  EXPECT_EQ(root->GetElement("ITEM"), nullptr);
  // A doubled slash inside the path acts as one separator; the first match at each step is taken,
  // so this reaches "x".
  EXPECT_EQ(root->GetElement("Item//Name")->TextContent(), "x");
  EXPECT_TRUE(root->PathExists("Item/Name"));
  EXPECT_FALSE(root->PathExists("Item/name"));
  // An empty relative path yields a new wrapper of the same DOM node rather than the receiver
  // itself.
  TzuvXMLNode* self = root->GetCurrentRelativeElement("");
  ASSERT_NE(self, root);
  EXPECT_EQ(self->DomNode(), root->DomNode());
  EXPECT_EQ(root->GetFieldText("Item/Name"), "x");
  EXPECT_EQ(root->GetElementFieldText("item", "Name"), "y");
  EXPECT_EQ(root->GetElementFieldText("none", "Name"), "");
}

TEST_F(XmlNodeTest, CreatePathReusesIntermediateStepsOnly) {
  Load("<r/>");
  // With formatting off no white-space text is added, so the written form shows the structure
  // alone.
  doc.DomDocument()->SetAutoFormatting(false);
  root->CreatePath("a/b/c");
  EXPECT_EQ(Root(), "<r><a><b><c/></b></a></r>");
  // Intermediate steps a and b are found again, but the last step is always created, so a second c
  // appears.
  root->CreatePath("a/b/c");
  EXPECT_EQ(Root(), "<r><a><b><c/><c/></b></a></r>");
  // A one-step path has no intermediate steps, so a second a is added beside the first.
  root->CreatePath("a");
  EXPECT_EQ(Root(), "<r><a><b><c/><c/></b></a><a/></r>");
  EXPECT_EQ(MessageOf([&] { root->CreatePath(""); }),
            "The specified node path was invalid (Empty path string on CreatePath)");
  // Each step drops one leading slash, so a doubled slash inside a path is one separator.
  root->CreatePath("a//d");
  EXPECT_EQ(Root(), "<r><a><b><c/><c/></b><d/></a><a/></r>");
  // The space makes the step an illegal element name, and the DOM's invalid character error comes
  // through.
  EXPECT_EQ(MessageOf([&] { root->CreatePath("bad name"); }), "Invalid character error.");
}

TEST_F(XmlNodeTest, AutoFormattingIndentsNewElements) {
  Load("<r/>");
  TzuvXMLNode* a = NewElement("a");
  root->AppendChild(a);
  root->AppendChild(NewElement("b"));
  root->AppendChild(NewElement("c"));
  a->AppendChild(NewElement("d"));
  // Each new element gets a newline plus one tab per level below the document element: r is level
  // 1 (no tabs), a and b level 2 (one tab), d level 3 (two tabs); a parent's closing tag gets its
  // own level's indentation.
  EXPECT_EQ(Root(), "<r>\n\t<a>\n\t\t<d/>\n\t</a>\n\t<b/>\n\t<c/>\n</r>");
  // Removing b takes the indentation before it along.
  root->RemoveChild(root->FindFirstChildElementByName("b"));
  EXPECT_EQ(Root(), "<r>\n\t<a>\n\t\t<d/>\n\t</a>\n\t<c/>\n</r>");
  // Text and CDATA are never indented.
  TzuvXMLNode* c = root->FindFirstChildElementByName("c");
  c->AppendChild(doc.DomDocument()->CreateXMLTextNode("t"));
  c->AddCDATASection("x");
  EXPECT_EQ(Root(), "<r>\n\t<a>\n\t\t<d/>\n\t</a>\n\t<c>t<![CDATA[x]]></c>\n</r>");
  // The written file shows the line ends as CR LF.
  EXPECT_NE(doc.DOMToString().find("<r>\r\n\t<a>"), std::string::npos);
}

TEST_F(XmlNodeTest, AutoFormattingOffAddsNoText) {
  Load("<r/>");
  doc.DomDocument()->SetAutoFormatting(false);
  TzuvXMLNode* a = NewElement("a");
  root->AppendChild(a);
  // A nullptr reference node appends at the end.
  root->InsertBefore(NewElement("b"), nullptr);  // the same as AppendChild
  a->AppendChild(NewElement("d"));
  EXPECT_EQ(Root(), "<r><a><d/></a><b/></r>");
  root->RemoveChild(a);
  EXPECT_EQ(Root(), "<r><b/></r>");
}

TEST_F(XmlNodeTest, InsertBeforeFitsBeforeTheReferencesIndentation) {
  Load("<r>\n\t<a/>\n\t<c/>\n</r>");
  TzuvXMLNode* c = root->FindFirstChildElementByName("c");
  // b is placed before c's preceding "\n\t" text and gets its own, so each sibling keeps its own
  // line.
  root->InsertBefore(NewElement("b"), c);
  EXPECT_EQ(Root(), "<r>\n\t<a/>\n\t<b/>\n\t<c/>\n</r>");
  // Read white space is kept; a new node goes before the last text child.
  root->AppendChild(NewElement("d"));
  // d lands before the closing "\n" text, which stays last.
  EXPECT_EQ(Root(), "<r>\n\t<a/>\n\t<b/>\n\t<c/>\n\t<d/>\n</r>");
}

// Documents without white space between elements (as services answer): new children come
// after the last child, in the order they were added.
TEST_F(XmlNodeTest, UnformattedDocumentsGetNewChildrenInOrder) {
  Load("<r><Line n=\"1\"/><Line n=\"2\"/></r>");
  for (const char* n : {"3", "4"}) {
    TzuvXMLNode* line = NewElement("Line");
    line->SetAttributeValue("n", n);
    root->AppendChild(line);
  }
  // With no trailing white space the new children follow the last child, each led by a newline and
  // a tab, and no closing newline is added before </r>.
  EXPECT_EQ(Root(), "<r><Line n=\"1\"/><Line n=\"2\"/>\n\t<Line n=\"3\"/>\n\t<Line n=\"4\"/></r>");
  // Text inside an element stays after the new child only when it is the last child.
  Load("<r><a>text<b/></a><c>tail</c></r>");
  // a ends with the element b, so x goes after b.
  root->GetElement("a")->AppendChild(NewElement("x"));
  // c ends with the text "tail", which counts as closing white space, so y goes in front of it.
  root->GetElement("c")->AppendChild(NewElement("y"));
  EXPECT_EQ(Root(), "<r><a>text<b/>\n\t\t<x/></a><c>\n\t\t<y/>tail</c></r>");
  // A comment or CDATA section last is no closing white space either.
  Load("<r><a/><!--c--></r>");
  root->AppendChild(NewElement("b"));
  EXPECT_EQ(Root(), "<r><a/><!--c-->\n\t<b/></r>");
}

TEST_F(XmlNodeTest, ChildrenOfADetachedElementIndentForLevelZero) {
  Load("<r/>");
  TzuvXMLNode* x = NewElement("x");
  x->AppendChild(NewElement("y"));
  x->AppendChild(NewElement("z"));
  root->AppendChild(x);
  // y and z were added while x had no parent, so they got level-zero indentation (a newline, no
  // tabs); appending x later indents only x itself.
  EXPECT_EQ(Root(), "<r>\n\t<x>\n<y/>\n<z/>\n</x>\n</r>");
}

TEST_F(XmlNodeTest, HasElementChildrenRemembersTrue) {
  Load("<r><a/></r>");
  // Clone yields a second wrapper of r, whose answers are checked separately from root's.
  TzuvXMLNode* first = root->Clone();
  EXPECT_TRUE(first->HasElementChildren());
  doc.DomDocument()->SetAutoFormatting(false);
  first->RemoveChild(first->FirstChild());
  // The true answer stays on this wrapper after its only element child is removed; a fresh clone
  // asks again and gives false, and GetChildElementCount always counts the live children.
  EXPECT_TRUE(first->HasElementChildren());
  EXPECT_FALSE(root->Clone()->HasElementChildren());
  EXPECT_EQ(first->GetChildElementCount(), 0);
}

TEST_F(XmlNodeTest, AbsolutePathRunsFromTheRootName) {
  Load("<root><a><b><c/></b></a><a><root><c/></root></a></root>");
  // The path is the names joined by slashes from the document element down.
  EXPECT_EQ(root->GetElement("a/b/c")->AbsolutePath(), "root/a/b/c");
  EXPECT_EQ(root->AbsolutePath(), "root");
  // This c lies under r/a/root, yet its path reads "root/c": the walk up ends at the nearer
  // ancestor that carries the root's name.
  TzuvXMLNode* inner = root->FindLastChildElementByName("a")->GetElement("root/c");
  EXPECT_EQ(inner->AbsolutePath(), "root/c");
}

TEST_F(XmlNodeTest, FormatAttributeConvertsAndGoes) {
  Load("<r>"
       "<p format='PHONE_DASHONLY'>1 (555) 123-4567</p>"
       "<q format='phone_PARENTHESES'>5551234567</q>"
       "<s format='PHONE'>555.123.4567</s>"
       "<d format='DATE_DESERIALIZE'>20240704</d>"
       "<e format='date_deserialize'>19761231</e>"
       "<f format='DATE_yyyy-mm-dd'>7/4/2024</f>"
       "<g format='DATE_yyyymmdd'>07-04-2024</g>"
       "<h format='DATE_yyyy'>not a date</h>"
       "<i format='DATE'>7/4/2024</i>"
       "<k format='DATE_DESERIALIZE'><x>20240704</x></k>"
       "<u format='OTHER'>keep</u>"
       "</r>");
  // Called on the document, every element with a format attribute is converted; kind names match
  // without case, as q and e show.
  doc.DomDocument()->ProcessFormatAttr(true);
  // Worked cases: p keeps the last ten digits 5551234567 and dashes them; d reads 20240704 as
  // yyyymmdd and gives 07/04/2024; f reads 7/4/2024 as m/d/yyyy; h, i and u cannot be converted
  // and keep their text.
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"p", "555-123-4567"}, {"q", "(555) 123-4567"}, {"s", "5551234567"},
      {"d", "07/04/2024"},   {"e", "12/31/1976"},     {"f", "2024-07-04"},
      {"g", "20240704"},     {"h", "not a date"},     {"i", "7/4/2024"},
      {"k", "20240704"},     {"u", "keep"}};
  for (auto [name, text] : expected) EXPECT_EQ(root->GetFieldText(name), text) << name;
  // The attribute goes on every element whose content was text, converted or not.
  for (const char* name : {"p", "q", "s", "d", "e", "f", "g", "h", "i", "u"})
    EXPECT_EQ(root->GetElement(name)->GetAttributeNode("format"), nullptr) << name;
  // k holds an element, not text, so its attribute stays and its content is untouched.
  EXPECT_EQ(root->GetElement("k")->GetAttributeValue("format"), "DATE_DESERIALIZE");
}

TEST_F(XmlNodeTest, FormatAttributeOnOneNodeOnly) {
  Load("<r format='PHONE'>1-800<x format='PHONE'>1 2</x></r>");
  TzuvXMLNode* x = root->GetElement("x");
  // Only x is processed; root keeps both its attribute and its text "1-800".
  x->ProcessFormatAttr(false);
  EXPECT_EQ(x->TextContent(), "2");
  EXPECT_EQ(root->GetAttributeValue("format"), "PHONE");
}

TEST_F(XmlNodeTest, AttributesReadAndWrite) {
  Load("<r a='1' b='2'><t>x</t></r>");
  EXPECT_EQ(root->AttributeCount(), 2);
  EXPECT_TRUE(root->HasAttributes());
  EXPECT_EQ(root->GetAttributeValue("b"), "2");
  // Attribute names are matched case-sensitively; a missing one reads as empty.
  EXPECT_EQ(root->GetAttributeValue("B"), "");
  root->SetAttributeValue("b", "two & <three>");
  root->SetAttributeValue("c", "3");
  root->SetAttributeByIndex(0, "one");
  // Attribute values are escaped when written, and a new name is added after the existing ones.
  EXPECT_EQ(Root(), "<r a=\"one\" b=\"two &amp; &lt;three&gt;\" c=\"3\"><t>x</t></r>");
  TzuvXMLNode* text = root->GetElement("t")->FirstChild();
  EXPECT_EQ(text->AttributeCount(), 0);
  EXPECT_EQ(text->GetAttributeByIndex(0), nullptr);
  // Index 3 is one past the three attributes a, b and c.
  EXPECT_EQ(MessageOf([&] { root->SetAttributeByIndex(3, "x"); }),
            "Index out of range on SetAttributeByIndex");
  // Only elements take attributes: text is node type 3, and an unattached wrapper reports 0.
  EXPECT_EQ(MessageOf([&] { text->SetAttributeValue("a", "1"); }),
            "Invalid Node Type for action (NodeType 3 on SetAttributeValue)");
  EXPECT_EQ(MessageOf([&] { root->GetChildNodeByIndex(9)->SetAttributeValue("a", "1"); }),
            "Invalid Node Type for action (NodeType 0 on SetAttributeValue)");
  // An attribute name may not begin with a digit, so the DOM refuses it.
  EXPECT_EQ(MessageOf([&] { root->SetAttributeValue("1a", "1"); }), "Invalid character error.");
}

TEST_F(XmlNodeTest, AttributeWrapperSurvivesAValueChange) {
  Load("<r a='1'/>");
  TzuvXMLNode* attr = root->GetAttributeNode("a");
  TzuvXMLNode* attrText = attr->FirstChild();
  // Setting the value replaces the attribute's text child; the wrapper of the attribute follows
  // the new value, the wrapper of the old text child keeps reading "1".
  root->SetAttributeValue("a", "2");
  EXPECT_EQ(attr->NodeValue(), "2");
  EXPECT_EQ(attrText->NodeValue(), "1");  // the old value node stays readable
  attr->SetNodeValue("3");
  EXPECT_EQ(root->GetAttributeValue("a"), "3");
}

TEST_F(XmlNodeTest, FieldTextsSetOnlyTheFirstTextChild) {
  Load("<r><f>  old  <x/>tail</f></r>");
  // The field text joins the element's text children and trims the ends, keeping the inner spaces.
  EXPECT_EQ(root->GetFieldText("f"), "old  tail");
  // Only the first text child is replaced; "tail" after x stays.
  root->SetFieldText("f", "new");
  EXPECT_EQ(Root(), "<r><f>new<x/>tail</f></r>");
  doc.DomDocument()->SetAutoFormatting(false);
  root->SetFieldText("g", "1");
  // SetFieldText takes its argument as a single element name, so the slash is an illegal
  // character; SetFieldText2 creates the path step by step.
  EXPECT_EQ(MessageOf([&] { root->SetFieldText("h/i", "1"); }), "Invalid character error.");
  root->SetFieldText2("h/i", "2");
  root->SetElementFieldText("j", "k", "3");
  // The second call finds j and k again and only replaces the text.
  root->SetElementFieldText("j", "k", "4");
  EXPECT_EQ(Root(), "<r><f>new<x/>tail</f><g>1</g><h><i>2</i></h><j><k>4</k></j></r>");
  root->GetElement("f")->SetTextContent("t");
  // Like SetFieldText, this replaces only the first text child, so "tail" follows.
  EXPECT_EQ(root->GetElement("f")->TextContent(), "ttail");
}

TEST_F(XmlNodeTest, CommentsAndCData) {
  Load("<r><a/></r>");
  doc.DomDocument()->SetAutoFormatting(false);
  // AddComment places the comment before the receiver, inside the receiver's parent.
  root->GetElement("a")->AddComment("before a");
  // The field b is created and the comment placed before it; the element variant does the same for
  // d inside a new c.
  root->AddFieldComment("b", "before b");
  root->AddElementFieldComment("c", "d", "before d");
  root->AddCDATASection("x]]>y");
  EXPECT_EQ(Root(),
            "<r><!--before a--><a/><!--before b--><b/><c><!--before d--><d/></c>"
            "<![CDATA[x]]]]><![CDATA[>y]]></r>");
  root->SetCDATAContent("z");
  EXPECT_EQ(root->CDATAContent(), "z");
}

TEST_F(XmlNodeTest, CommentAtDocumentLevel) {
  Load("<r/>");
  doc.DomDocument()->AddComment("by document");
  root->AddComment("by root");
  // Nothing is indented at document level, also through a plain wrapper of the document.
  EXPECT_EQ(doc.DOMToString(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!--by document--><!--by root--><r/>");
  // The document node accepts no text child, even only a line end.
  EXPECT_EQ(MessageOf([&] { doc.DomDocument()->AppendChild(doc.DomDocument()->CreateXMLTextNode("\n")); }),
            "Hierarchy request error.");
  TzuvXMLNode* loose = NewElement("loose");
  // AddComment goes through InsertBeforeThis, which needs a parent, so a detached element raises
  // with the latter's name.
  EXPECT_EQ(MessageOf([&] { loose->AddComment("x"); }),
            "No parent node available on TzuvXMLNode.InsertBeforeThis");
  EXPECT_EQ(MessageOf([&] { loose->InsertBeforeThis(NewElement("y")); }),
            "No parent node available on TzuvXMLNode.InsertBeforeThis");
}

TEST_F(XmlNodeTest, SiblingSearchesIgnoreCase) {
  Load("<r>"
       "<Item id='A'><Key>one</Key><Sub kind='x'/></Item>"
       "<!--between-->"
       "<ITEM id='b'><Key>Two</Key><Sub kind='Y'/></ITEM>"
       "<Other id='b'/>"
       "<item id='c'><Key>two</Key></item>"
       "</r>");
  // Element names and attribute values are compared without case, and the comment between the
  // elements is skipped.
  EXPECT_EQ(root->FindElementByAttribute("Item", "id", "B")->GetFieldText("Key"), "Two");
  // The four-argument form looks for the attribute on a child named Sub of each Item and returns
  // that child.
  EXPECT_EQ(root->FindElementByAttribute("Item", "Sub", "kind", "y")->NodeName(), "Sub");
  EXPECT_EQ(root->FindElementByAttribute("Item", "id", "z"), nullptr);
  EXPECT_EQ(root->FindElementByAttribute("Missing", "id", "b"), nullptr);
  EXPECT_EQ(root->FindElementByChildValue("Item", "Key", "TWO")->GetAttributeValue("id"), "b");
  std::vector<TzuvXMLNode*> all;
  // Every match is appended to the list: ITEM with "Two" and item with "two".
  root->FindAllByChildValue("Item", "Key", "two", &all);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1]->GetAttributeValue("id"), "c");
  // An empty element name matches any element name.
  EXPECT_EQ(root->FindElementNameByAttribute("", "id", "B"), "ITEM");
  EXPECT_EQ(root->FindElementNameByAttribute("", "id", "none"), "");
  // A missing list is checked before the empty search name.
  EXPECT_EQ(MessageOf([&] { root->FindAllByChildValue("Item", "", "x", nullptr); }),
            "List not assigned on TzuvXMLNode.FindAllByChildValue");
  EXPECT_EQ(MessageOf([&] { root->FindAllByChildValue("Item", "", "x", &all); }),
            "The specified node path was invalid (search cannot be empty on FindAllByChildValue)");
  EXPECT_EQ(MessageOf([&] { root->FindElementByChildValue("Item", "", "x"); }),
            "The specified node path was invalid (search cannot be empty on FindElementByChildValue)");
  // Starting at the receiver walks its own siblings.
  TzuvXMLNode* first = root->GetElement("Item");
  // Started from the first Item, the search walks that element and its following siblings.
  EXPECT_EQ(first->FindElementByAttribute("", "id", "c")->NodeName(), "item");
}

TEST_F(XmlNodeTest, NamedChildAndTreeSearches) {
  Load("<r><a n='1'/><x/><A n='2'/><a n='3'/><deep><inner><Target/></inner></deep></r>");
  TzuvXMLNode* a = root->FindFirstChildElementByName("a");
  EXPECT_EQ(root->FindLastChildElementByName("a")->GetAttributeValue("n"), "3");
  // Next and previous by name compare without case and skip x, so after a (n=1) comes A (n=2).
  TzuvXMLNode* next = root->FindNextChildElementByName(a);
  EXPECT_EQ(next->GetAttributeValue("n"), "2");
  EXPECT_EQ(root->FindPreviousChildElementByName(next)->GetAttributeValue("n"), "1");
  // inner is not a child of root, so nothing follows it from root's side.
  EXPECT_EQ(root->FindNextChildElementByName(root->GetElement("deep/inner")), nullptr);
  // The tree search compares names without case.
  EXPECT_EQ(root->FindFirstElementInTree("target")->NodeName(), "Target");
  EXPECT_EQ(root->FindFirstElementInTree("nothing"), nullptr);
  TzuvXMLNode* inner = root->GetElement("deep/inner");
  EXPECT_EQ(inner->FindParentElement()->NodeName(), "deep");
  EXPECT_EQ(root->FindFirstChildElement()->NodeName(), "a");
  EXPECT_EQ(root->FindLastChildElement()->NodeName(), "deep");
  EXPECT_EQ(a->FindNextSiblingElement()->NodeName(), "x");
  EXPECT_EQ(a->FindPreviousSiblingElement(), nullptr);
  EXPECT_EQ(inner->ParentNode()->NodeName(), "deep");
  EXPECT_EQ(root->ParentNode()->NodeType(), ntDocument);
  // The document element is level 1 and each step down adds one, so inner is 3.
  EXPECT_EQ(root->Level(), 1);
  EXPECT_EQ(inner->Level(), 3);
}

// A loop over the children steps from one child to the next; the parent holds the wrappers.
TEST_F(XmlNodeTest, NextChildStepsFromAChildOfThisNode) {
  Load("<r><!--c--><a/>t<b><x/></b><?pi d?><c/></r>");
  std::vector<std::string> nodes;
  for (TzuvXMLNode* c = root->FirstChild(); c != nullptr;) {
    nodes.push_back(c->NodeName());
    // The next child must be fetched before the current one is released, since releasing frees its
    // wrapper.
    TzuvXMLNode* next = root->FindNextChildNode(c);
    root->ReleaseNode(c);
    c = next;
  }
  EXPECT_EQ(nodes, (std::vector<std::string>{"#comment", "a", "#text", "b", "pi", "c"}));
  std::vector<std::string> elements;
  for (TzuvXMLNode* c = root->FindFirstChildElement(); c != nullptr;) {
    elements.push_back(c->NodeName());
    TzuvXMLNode* next = root->FindNextChildElement(c);
    // While c and next are both held the count is 2; on the last child next is nullptr and only c
    // remains.
    EXPECT_EQ(root->ActiveNodeCount(), next ? 2u : 1u);
    root->ReleaseNode(c);
    c = next;
  }
  EXPECT_EQ(elements, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(root->ActiveNodeCount(), 0u);

  // Only a child of the receiver leads on.
  TzuvXMLNode* x = root->GetElement("b/x");
  // x is a grandchild of root, and only a direct child leads on; root itself, nullptr and an
  // unattached wrapper likewise give nothing.
  EXPECT_EQ(root->FindNextChildElement(x), nullptr);
  EXPECT_EQ(root->FindNextChildNode(x), nullptr);
  EXPECT_EQ(root->FindNextChildElement(root), nullptr);
  EXPECT_EQ(root->FindNextChildElement(nullptr), nullptr);
  TzuvXMLNode* unattached = root->GetChildNodeByIndex(99);
  EXPECT_EQ(root->FindNextChildNode(unattached), nullptr);
  EXPECT_EQ(unattached->FindNextChildNode(x), nullptr);
  // The document node's children: the document element and what stands around it.
  Load("<?a?><r/><!--z-->");
  TzuvDOMDocument* dom = doc.DomDocument();
  TzuvXMLNode* first = dom->FirstChild();
  EXPECT_EQ(first->NodeName(), "a");
  // The document node walks its own children: the processing instruction, r, then the comment
  // after it.
  TzuvXMLNode* second = dom->FindNextChildNode(first);
  EXPECT_EQ(second->NodeName(), "r");
  EXPECT_EQ(dom->FindNextChildNode(second)->NodeName(), "#comment");
  // No element follows r, since a document has only the one.
  EXPECT_EQ(dom->FindNextChildElement(second), nullptr);
}

TEST_F(XmlNodeTest, TraverseFiltersAndStops) {
  Load("<r><a><b/>t</a><c/><!--x--></r>");
  std::vector<std::string> seen;
  auto record = [&](TzuvXMLNode* n) {
    seen.push_back(n->NodeName());
    return true;
  };
  // The walk runs in document order, begins with the starting element itself, and returns true
  // when no callback asked to stop.
  EXPECT_TRUE(root->TraverseElements(record));
  EXPECT_EQ(seen, (std::vector<std::string>{"r", "a", "b", "c"}));
  seen.clear();
  // Only nodes whose type is in the set are passed to the callback.
  root->Traverse(record, NodeTypeSet({ntElement, ntText, ntComment}));
  EXPECT_EQ(seen, (std::vector<std::string>{"r", "a", "b", "#text", "c", "#comment"}));
  seen.clear();
  // Text nodes alone: the start is entered but element children are not.
  root->Traverse(record, NodeTypeSet({ntText}));
  EXPECT_TRUE(seen.empty());
  seen.clear();
  // Returning false for b ends the walk at once, and TraverseElements returns false.
  EXPECT_FALSE(root->TraverseElements([&](TzuvXMLNode* n) {
    seen.push_back(n->NodeName());
    return n->NodeName() != "b";
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"r", "a", "b"}));
  EXPECT_EQ(root->ActiveNodeCount(), 0u);  // the walk's wrappers are gone
}

TEST_F(XmlNodeTest, UnattachedReceiversRaiseOnEdits) {
  Load("<r/>");
  // A node without children gives nullptr for any index, so a child is added before asking for an
  // unattached wrapper.
  TzuvXMLNode* none = root->GetChildNodeByIndex(0);
  EXPECT_EQ(none, nullptr);
  root->AppendChild(NewElement("a"));
  TzuvXMLNode* unattached = root->GetChildNodeByIndex(7);
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"No source node specified on TzuvXMLNode.AppendChild",
       [&] { unattached->AppendChild(NewElement("x")); }},
      {"No source node specified on TzuvXMLNode.InsertBefore",
       [&] { unattached->InsertBefore(NewElement("x"), nullptr); }},
      {"No source node specified on TzuvXMLNode.InsertBeforeThis",
       [&] { unattached->InsertBeforeThis(NewElement("x")); }},
      {"No source node specified on TzuvXMLNode.RemoveChild",
       [&] { unattached->RemoveChild(root->FirstChild()); }},
      {"No source node specified on TzuvXMLNode.ResolveEntityReferences",
       [&] { unattached->ResolveEntityReferences(TzuvEntityResolveOption::eroReplace); }},
  };
  // Each edit on the unattached receiver raises before any argument is used.
  for (const auto& [message, action] : cases) EXPECT_EQ(MessageOf(action), message);
  // Reads never raise.
  EXPECT_EQ(unattached->GetElement("a"), nullptr);
  EXPECT_EQ(unattached->AbsolutePath(), "");
  EXPECT_EQ(unattached->OuterXml(), "");
  EXPECT_EQ(unattached->Level(), 0);
  EXPECT_EQ(unattached->FirstChildTypeIndex(1), -1);
  EXPECT_FALSE(unattached->HasElementChildren());
  // These two setters do nothing on an unattached receiver instead of raising.
  unattached->SetAttributeByIndex(0, "x");  // nothing
  unattached->SetTextContent("x");          // nothing
}

TEST_F(XmlNodeTest, DomRefusesBadEdits) {
  Load("<r><a><b/></a></r>");
  TzuvXMLDocument other;
  other.StringToDOM("<o/>");
  TzuvXMLNode* a = root->GetElement("a");
  TzuvXMLNode* b = root->GetElement("a/b");
  // Appending an ancestor under its descendant, or a node under itself, is refused by the DOM.
  EXPECT_EQ(MessageOf([&] { b->AppendChild(a); }), "Hierarchy request error.");
  EXPECT_EQ(MessageOf([&] { a->AppendChild(a); }), "Hierarchy request error.");
  EXPECT_EQ(MessageOf([&] { root->AppendChild(other.DocumentElement()); }), "Wrong document error.");
  EXPECT_EQ(MessageOf([&] { root->RemoveChild(b); }), "Not found error.");
  // The attribute x does not exist, so GetAttributeNode gives nullptr and AppendChild reports a
  // missing source node.
  EXPECT_EQ(MessageOf([&] { root->AppendChild(root->GetAttributeNode("x")); }),
            "No source node specified on TzuvXMLNode.AppendChild");
  // The document already has its one element child.
  EXPECT_EQ(MessageOf([&] { doc.DomDocument()->AppendChild(NewElement("second")); }),
            "Hierarchy request error.");
  EXPECT_EQ(MessageOf([&] { doc.DomDocument()->CreateXMLElement(""); }), "Invalid character error.");
  // "xml" is refused as a processing-instruction target.
  EXPECT_EQ(MessageOf([&] { doc.DomDocument()->CreateXMLProcessingInstruction("xml", ""); }),
            "Invalid character error.");
  EXPECT_EQ(Root(), "<r><a><b/></a></r>");  // nothing changed
}

TEST_F(XmlNodeTest, MovingANodeTakesItOutOfItsOldPlace) {
  Load("<r><a><b/></a><c/></r>");
  doc.DomDocument()->SetAutoFormatting(false);
  // Appending an attached node moves it; a is left empty.
  root->GetElement("c")->AppendChild(root->GetElement("a/b"));
  EXPECT_EQ(Root(), "<r><a/><c><b/></c></r>");
  root->InsertBefore(root->GetElement("c"), root->GetElement("a"));
  EXPECT_EQ(Root(), "<r><c><b/></c><a/></r>");
}

TEST_F(XmlNodeTest, RemovedNodesStayUsableWhileWrapped) {
  Load("<r><a><b>keep</b></a><c/></r>");
  TzuvXMLNode* a = root->GetElement("a");
  TzuvXMLNode* b = a->GetElement("b");
  // holder holds its own wrapper a2 of the same a, which root's release does not touch.
  TzuvXMLNode* holder = root->Clone();  // a second wrapper of r, holding its own a
  TzuvXMLNode* a2 = holder->GetElement("a");
  // Root releases only its own wrappers, a and b; the DOM node lives on through a2.
  root->RemoveChild(a);  // releases a (and b with it); a2 still points at the removed node
  EXPECT_EQ(a2->GetFieldText("b"), "keep");
  EXPECT_EQ(a2->ParentNode(), nullptr);
  // Outside the tree, a2 has no parent and its level is 0.
  EXPECT_EQ(a2->Level(), 0);
  root->AppendChild(a2);  // back into the tree
  EXPECT_EQ(root->GetFieldText("a/b"), "keep");
  (void)b;
  // A removed node nobody holds any more is freed at once; the tree stays sound.
  root->RemoveChild(root->GetElement("c"));
  EXPECT_FALSE(root->PathExists("c"));
}

TEST_F(XmlNodeTest, ReleaseFreesOnlyOwnWrappers) {
  Load("<r><a/><b/></r>");
  TzuvXMLNode* a = root->GetElement("a");
  // The sibling is held by a, not by root, so root's count stays 1.
  TzuvXMLNode* b = a->NextSibling();  // held by a
  EXPECT_EQ(root->ActiveNodeCount(), 1u);
  root->ReleaseNode(b);  // not root's: left alone
  root->ReleaseNode(nullptr);
  EXPECT_EQ(b->NodeName(), "b");
  // Releasing a also frees the wrappers a holds, b among them.
  root->ReleaseNode(a);  // a and what it holds
  EXPECT_EQ(root->ActiveNodeCount(), 0u);
  TzuvXMLNode* clone = root->GetElement("a")->Clone();
  EXPECT_EQ(clone->NodeName(), "a");
  doc.ReleaseNode(clone);
  root->ClearNodes();
  EXPECT_EQ(root->ActiveNodeCount(), 0u);
}

TEST_F(XmlNodeTest, CloneNodeCopiesOutsideTheTree) {
  Load("<r><a x='1'><b>t</b></a></r>");
  // A deep copy takes the children along, a shallow one only the element and its attributes;
  // neither has a parent.
  TzuvXMLNode* deep = root->GetElement("a")->CloneNode(true);
  TzuvXMLNode* shallow = root->GetElement("a")->CloneNode(false);
  EXPECT_EQ(deep->OuterXml(), "<a x=\"1\"><b>t</b></a>");
  EXPECT_EQ(shallow->OuterXml(), "<a x=\"1\"/>");
  EXPECT_EQ(deep->ParentNode(), nullptr);
  doc.DomDocument()->SetAutoFormatting(false);
  root->AppendChild(deep);
  EXPECT_EQ(Root(), "<r><a x=\"1\"><b>t</b></a><a x=\"1\"><b>t</b></a></r>");
  // Cloning the document node itself is refused.
  EXPECT_EQ(MessageOf([&] { doc.DomDocument()->CloneNode(true); }), "Not supported error.");
}

TEST_F(XmlNodeTest, TextContentReadsEntitiesAndDefaults) {
  Load("<!DOCTYPE r [<!ENTITY who 'World'><!ATTLIST r lang CDATA 'en'><!ATTLIST e kind CDATA 'k'>]>"
       "<r>Hello &who;<e/></r>");
  // The entity reference from the internal subset is expanded in the text, and the default
  // attribute value is read as if written.
  EXPECT_EQ(root->TextContent(), "Hello World");
  EXPECT_EQ(root->GetAttributeValue("lang"), "en");
  // A new element gets its default when it is read.
  doc.DomDocument()->SetAutoFormatting(false);
  TzuvXMLNode* e = NewElement("e");
  root->AppendChild(e);
  // The call reports true when the references were resolved.
  EXPECT_TRUE(root->ResolveEntityReferences(TzuvEntityResolveOption::eroExpand));
  EXPECT_EQ(e->GetAttributeValue("kind"), "k");
}

// Runs work on a thread with a small stack, so that recursion over a deep tree would show.
void RunOnSmallStack(const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 256 KiB is small enough that a recursion per level of a tree at the maximum depth would
  // exhaust it.
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  // A capture-less lambda converts to the plain function pointer pthread_create needs; the work is
  // passed by address.
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)), 0);
  // Joining before return keeps work alive for the whole run of the thread.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST_F(XmlNodeTest, DeepTreesNeedNoRecursion) {
  RunOnSmallStack([this] { BuildWalkAndWriteTheDeepestTree(); });
}

void XmlNodeTest::BuildWalkAndWriteTheDeepestTree() {
  Load("<r/>");
  doc.DomDocument()->SetAutoFormatting(false);
  // Together with the document element the tree reaches kXmlMaxDepth levels.
  constexpr int kDepth = kXmlMaxDepth - 1;  // below the document element
  std::string path;
  for (int i = 0; i < kDepth; ++i) path += "a/";
  // The trailing slash is ignored, so the path creates exactly kDepth elements named a under root.
  TzuvXMLNode* leaf = root->CreatePath(path);
  leaf->SetTextContent("bottom");
  EXPECT_EQ(leaf->Level(), kDepth + 1);
  EXPECT_EQ(root->GetFieldText(path), "bottom");
  EXPECT_EQ(root->TextContent(), "bottom");
  // The search compares names without case, so "A" finds the first a.
  EXPECT_NE(root->FindFirstElementInTree("A"), nullptr);
  int count = 0;
  // The callback always returns true, since count is positive after the increment, so every
  // element is visited once.
  root->TraverseElements([&](TzuvXMLNode*) { return ++count > 0; });
  EXPECT_EQ(count, kDepth + 1);
  // A deep copy of a tree this deep is refused with the DOM's not-supported error.
  EXPECT_EQ(MessageOf([&] { root->CloneNode(true); }), "Not supported error.");
  // A chain of wrappers, each held by the one before, frees without recursion.
  TzuvXMLNode* cur = root;
  while (TzuvXMLNode* child = cur->FirstChild()) cur = child;
  EXPECT_EQ(cur->NodeValue(), "bottom");
  const std::string written = doc.DOMToString();
  // Each level writes at least "<a>" and "</a>", 3 plus 4 characters, so the text exceeds kDepth
  // times 7.
  EXPECT_GT(written.size(), static_cast<std::size_t>(kDepth * 7));
  TzuvXMLDocument reread;
  reread.StringToDOM(written);
  // Reparsing the written text must give the same leaf text, so writing and reading both handle
  // the full depth.
  EXPECT_EQ(reread.ReadField(path), "bottom");
  // Frees the chain of wrappers built by the FirstChild walk.
  root->ClearNodes();
}

// Random edits, moves, removals, releases and reloads in a fixed order: refused edits raise
// the layer's or the DOM's errors, everything written parses again, and (under the
// sanitizers) nothing is used after it is freed or left unfreed.
TEST_F(XmlNodeTest, RandomEditSequencesKeepTheTreeSound) {
  // A fixed seed makes every run take the same sequence of steps.
  std::mt19937 random(20261214);
  // Picks a value from 0 to n-1 by taking the generator's output modulo n.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Load("<r><a x='1'>t<b/></a><c/></r>");
  std::vector<TzuvXMLNode*> held;  // wrappers held by root, plus what they hand out
  // Before anything is held, the root itself is the target.
  auto any = [&]() -> TzuvXMLNode* { return held.empty() ? root : held[pick(static_cast<int>(held.size()))]; };
  const char* names[] = {"a", "b", "c", "d"};
  for (int step = 0; step < 4000; ++step) {
    try {
      // Fourteen actions, 0 to 13, each picked with equal weight.
      switch (pick(14)) {
        // Lookups can yield nullptr; such entries are pushed anyway and dropped after the step.
        case 0: held.push_back(root->FindFirstElementInTree(names[pick(4)])); break;
        case 1: held.push_back(any()->FirstChild()); break;
        case 2: held.push_back(any()->NextSibling()); break;
        case 3: held.push_back(doc.DomDocument()->CreateXMLElement(names[pick(4)])); break;
        // Receiver and argument can be the same node or an ancestor of the receiver, which the DOM
        // refuses; the catch below takes the error.
        case 4: any()->AppendChild(any()); break;
        case 5: any()->InsertBefore(any(), any()); break;
        case 6: {
          TzuvXMLNode* child = any();
          TzuvXMLNode* parent = child->ParentNode();
          // (The root stays: a document without one is not written as well-formed XML.)
          if (parent != nullptr && parent->NodeType() != ntDocument) parent->RemoveChild(child);
          break;
        }
        case 7: any()->SetTextContent("v" + std::to_string(step)); break;
        case 8: any()->SetAttributeValue(names[pick(4)], "&<>\"'"); break;
        case 9: held.push_back(any()->CloneNode(pick(2) == 0)); break;
        case 10: any()->CreatePath("d/e"); break;
        case 11: any()->AddComment("c"); break;
        case 12:
          // Both the root and the document node release their wrappers, so held must be emptied
          // too, or later steps would use freed wrappers.
          root->ClearNodes();
          doc.DomDocument()->ClearNodes();
          held.clear();
          break;
        case 13:
          // A reload keeps the wrappers held so far working on the earlier tree.
          if (pick(10) == 0) {
            // The reload parses the current output, with formatting switched on or off at random.
            doc.DomDocument()->SetAutoFormatting(pick(2) == 0);
            Load(doc.DOMToString());
          } else if (pick(40) == 0) {
            // After Clear the held wrappers are gone, so held is emptied before a fresh load.
            doc.Clear();  // frees what root holds
            held.clear();
            Load("<r><a/></r>");
          }
          break;
      }
    } catch (const EzuvXMLDocException&) {
    } catch (const EDomException&) {
    }
    // Drops the nullptr results of lookups, so any() always returns a usable wrapper.
    std::erase(held, nullptr);
    // Caps the number of held wrappers at 200 by releasing everything.
    if (held.size() > 200) {
      root->ClearNodes();
      doc.DomDocument()->ClearNodes();
      held.clear();
    }
    // Every 500 steps, from step 0 on, the current output must parse in a separate document.
    if (step % 500 == 0) {
      TzuvXMLDocument reread;
      EXPECT_NO_THROW(reread.StringToDOM(doc.DOMToString())) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace zuv
