/*
 * Drives TzuvXML_cpIII, a set of script routines for XML documents, through an engine that
 * resolves bracketed statements. Documents and nodes are named by string aliases from two separate
 * counters that only count up. Each document also keeps a navigation node, set by Goto routines,
 * read and changed by CurrNode routines, and used as the start of relative paths. Path routines
 * walk slash-separated element names, where the first step of an absolute path stands for the
 * document element and a selector chooses or creates a child. Failures surface as exception
 * messages, which Err returns, while Doc and Body load text into a new document and read it back
 * without its declaration.
 */
#include "engine/xml_routines.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/parser.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/utf8.h"
#include "support/engine_fixture.h"

namespace zuv {
namespace {

// Fixed input files: a policy document with an ACORD element, and a file LoadFile cannot parse.
const std::string kXmlData = std::string(ZUV_TEST_DATA_DIR) + "/xml_routines/";
const std::string kPolicy = kXmlData + "policy.xml";
const std::string kBroken = kXmlData + "broken.xml";

struct Step {
  std::string statement;
  std::string expected;
};

class XmlRoutinesTest : public EngineFixture {
 protected:
  // Registers the set with the engine so routine names in resolved statements are dispatched to
  // it.
  XmlRoutinesTest() { engine_->AddInterface(&xml_); }
  // The set outlives the engine that dispatches to it.
  ~XmlRoutinesTest() override { engine_.reset(); }

  // Several routines in one statement have their results joined, which is why expectations such as
  // "21" read as two values: an alias, then a result.
  std::string R(const std::string& statement) { return engine_->ResolveStatement(statement); }
  // Returns the exception text, or a marked string holding the value when nothing was raised, so
  // an unexpected success fails the comparison with its value shown.
  std::string Err(const std::string& statement) {
    try {
      const std::string value = R(statement);
      return "(no error, value " + value + ")";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  // Text holding quotes or markup goes in through a parser variable, referenced as {name} in a
  // statement, rather than as a quoted literal.
  void Var(const std::string& name, const std::string& value) {
    engine_->Parser().SetVariable(name, value);
  }
  // A new document holding xml; its alias.
  std::string Doc(const std::string& xml) {
    // CreateXMLDoc gives the new document's alias, which later routines take as their first
    // argument.
    const std::string alias = R("[CreateXMLDoc()]");
    Var("xmltext", xml);
    R("[StringToDOM(\"" + alias + "\",{xmltext})]");
    return alias;
  }
  // The document's text after its declaration.
  std::string Body(const std::string& alias) {
    const std::string text = R("[DOMToString(\"" + alias + "\")]");
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // DOMToString begins with this UTF-8 declaration even after DefineXmlHeader stored another
    // header, so Body checks it and returns the rest.
    EXPECT_EQ(text.substr(0, declaration.size()), declaration);
    return text.substr(declaration.size());
  }

  void RunSteps(const std::vector<Step>& steps) {
    for (const Step& s : steps) EXPECT_EQ(R(s.statement), s.expected) << s.statement;
  }

  TzuvXML_cpIII xml_;
};


// --- The set

TEST_F(XmlRoutinesTest, RegistersTheRoutinesInOrderWithTheirCounts) {
  const TInstructionsBroker& broker = xml_.InstructionsBroker();
  // 103 routines are registered; a few indexes are spot-checked by name, and every name must be
  // non-empty.
  ASSERT_EQ(broker.Count(), 103);
  const std::pair<int, const char*> spots[] = {
      {0, "CreateXMLDoc"},         {8, "xml_GotoNodeChildByIndex"}, {30, "RemoveNodes"},
      {35, "xml_CurrNodeName"},    {39, "xml_CurrNodeAttrCount"},   {55, "DefineXmlHeader"},
      {59, "xml_GraftSubTree"},    {62, "xml_GetCurrentNode"},      {70, "xml_GoNode"},
      {88, "xml_getFirstChildElement"}, {99, "axml_FormatIN"},      {102, "LoadFromInputStream"}};
  for (const auto& [index, name] : spots) EXPECT_EQ(broker.Name(index), name);
  for (int i = 0; i < broker.Count(); ++i) EXPECT_FALSE(broker.Name(i).empty()) << i;
  // GetIndex ignores case: the lower-case spelling finds the mixed-case name at index 88.
  EXPECT_EQ(broker.GetIndex("xml_getfirstchildelement"), 88);

  // Too few arguments raise a message giving both counts, followed by each argument given on its
  // own CRLF-ended line.
  EXPECT_EQ(Err("[ReleaseXMLDoc()]"), "ReleaseXMLDoc: 0 items found but 1 expected.\r\n");
  EXPECT_EQ(Err("[LoadFromInputStream(\"1\")]"), "LoadFromInputStream: 1 items found but 2 expected.\r\n1\r\n");
  // An extra argument is accepted and ignored: the count check raises only when too few are given.
  EXPECT_EQ(R("[CreateXMLDoc(\"ignored\")]"), "1");
  // RemoveNodes is not stopped by the count check; it reads its first argument directly, and the
  // empty list raises its own index error.
  EXPECT_EQ(Err("[RemoveNodes()]"), "List index out of bounds (0)");
}

TEST_F(XmlRoutinesTest, DeclinedCountCheckDoesNothingButInputStreamStillRaises) {
  TzuvXML_cpIII set;
  TStringList none;
  std::string value = "NOTSET";
  // Outside the engine, with no OnRoutineValidate hook, a failed count check raises.
  EXPECT_THROW(set.ExecuteRoutine("ReleaseXMLDoc", none, value), platform::Exception);  // no hook
  set.OnRoutineValidate = [](const std::string&, int, const TStringList&) { return false; };
  // A hook returning false declines the routine: ExecuteRoutine still reports it as handled, runs
  // nothing and leaves value empty.
  EXPECT_TRUE(set.ExecuteRoutine("ReleaseXMLDoc", none, value));
  EXPECT_EQ(value, "");
  TStringList one{"1"};
  // LoadFromInputStream raises on a short argument list even when the hook declines.
  EXPECT_THROW(set.ExecuteRoutine("LoadFromInputStream", one, value), platform::Exception);
  // An extra argument passes the count check, so the hook is not asked and the document is made.
  EXPECT_TRUE(set.ExecuteRoutine("CreateXMLDoc", one, value));
  EXPECT_EQ(value, "1");
  // An unknown name returns false and leaves value as it was.
  EXPECT_FALSE(set.ExecuteRoutine("NoSuchRoutine", none, value));
  EXPECT_EQ(value, "1");
}

TEST_F(XmlRoutinesTest, DocumentAliasesCountUpAndAreNeverReused) {
  // The document counter does not reuse a released number: the document made after releasing 1 is
  // 3, and two documents remain.
  RunSteps({
                     {"[CreateXMLDoc()]", "1"},
                     {"[CreateXMLDoc()]", "2"},
                     {"[ReleaseXMLDoc(\"1\")]", ""},
                     {"[CreateXMLDoc()]", "3"},
                 });
  EXPECT_EQ(xml_.DocumentCount(), 2u);
  const std::string unknown = "Unrecognized XML Document instance with alias ";
  EXPECT_EQ(Err("[DOMToString(\"1\")]"), unknown + "1");
  EXPECT_EQ(Err("[GotoRootNode(\"\")]"), unknown);
  // Aliases match as exact strings: "03" and the empty alias are unknown, and the message ends
  // with the alias as given.
  EXPECT_EQ(Err("[ReleaseXMLDoc(\"03\")]"), unknown + "03");
}

TEST_F(XmlRoutinesTest, NodeAliasesCountSeparatelyAndDieWithTheirDocument) {
  const std::string a = Doc("<R><x/><y/></R>");
  R("[GotoRootNode(\"" + a + "\")]");
  // Node aliases have their own counter, starting at 1 beside document alias 1.
  EXPECT_EQ(R("[xml_GetCurrentNode(\"1\")]"), "1");
  EXPECT_EQ(R("[xml_FindFirstChildElement(\"1\")]"), "2");
  // Finding the same node again registers a new alias rather than reusing the earlier one.
  EXPECT_EQ(R("[xml_FindFirstChildElement(\"1\")]"), "3");  // each call registers anew
  EXPECT_EQ(R("[xml_NodeName(\"3\")]"), "x");
  // A search that finds nothing returns empty and uses up no number, so the next alias is 4.
  EXPECT_EQ(R("[xml_FindPreviousSiblingElement(\"2\")]"), "");  // nothing registered
  EXPECT_EQ(R("[xml_FindNextSiblingElement(\"2\")]"), "4");
  const std::string unknown = "Unrecognized XML Node instance with alias ";
  EXPECT_EQ(Err("[xml_NodeName(\"02\")]"), unknown + "02");
  EXPECT_EQ(Err("[xml_NodeName(\"5\")]"), unknown + "5");
  EXPECT_EQ(Err("[xml_NodeName(\"\")]"), unknown);

  R("[ReleaseXMLDoc(\"" + a + "\")]");
  // Releasing the document makes its node aliases unknown.
  EXPECT_EQ(Err("[xml_NodeName(\"4\")]"), unknown + "4");
  EXPECT_EQ(xml_.ManagedNodeCount(), 4u);
  const std::string b = Doc("<S/>");
  R("[GotoRootNode(\"" + b + "\")]");
  // Numbering carries on after the release: the first node of the next document is 5.
  EXPECT_EQ(R("[xml_GetCurrentNode(\"" + b + "\")]"), "5");
}

TEST_F(XmlRoutinesTest, BadInputGivesErrorsAndKeepsTheDocument) {
  // A document with no content yet: routines that need its root raise, while the reading routines
  // below give empty or zero results instead.
  R("[CreateXMLDoc()]");  // no content yet
  const Step errors[] = {
      {"[DOMToString(\"1\")]", "Source node not specified."},
      {"[SaveFile(\"1\",\"" + dir_.Path("empty.xml") + "\",\"\")]", "Source node not specified."},
      {"[xml_CreateNode(\"1\",\"1\",\"a\",\"\")]", "Source node not specified."},
      {"[AddProcessingInstruction(\"1\",\"p\",\"d\")]", "Source node not specified."},
      {"[StringToDOM(\"1\",\"\")]", "Empty string."},
      {"[GotoRootNode(\"1\")][SetRelativeXMLData(\"1\",\"\",\"v\")]",
       "The specified node path was invalid (Empty path string on CreatePath)"},
      {"[GotoRelativeNode(\"1\",\"a/b\",\"\")]", "No source node specified on TzuvXMLNode.AppendChild"},
  };
  for (const Step& s : errors) EXPECT_EQ(Err(s.statement), s.expected) << s.statement;
  RunSteps({
      {"[xml_CurrNodeName(\"1\")][xml_CurrNodeType(\"1\")][GetRelativeXMLData(\"1\",\"a\")]", "0"},
      {"[RemoveNodes(\"1\")][RemovePIByTarget(\"1\",\"p\")][GetLeafCount(\"1\",\"\",\"0\")]", "0"},
      {"[GetAbsoluteXMLData(\"1\",\"R/a\")][ExistAbsoluteNode(\"1\",\"R/a\",\"1\")]", "0"},
  });

  Var("good", "<R><a>1</a></R>");
  Var("bad", "<R><a>1</R>");
  R("[StringToDOM(\"1\",{good})]");
  // A parse failure leaves the earlier content in place, for StringToDOM and LoadFromInputStream
  // alike.
  EXPECT_EQ(Err("[StringToDOM(\"1\",{bad})]"), "Parser error.");
  EXPECT_EQ(Err("[LoadFromInputStream(\"1\",{bad})]"), "Parser error.");
  EXPECT_EQ(Body("1"), "<R><a>1</a></R>");
}

// A carrier's answer reaches StringToDOM as its bytes read as text, one character per byte:
// the document's byte-order mark or declaration decides the encoding (UTF-8 when neither),
// in any size, however the parser comes to read the bytes; a fault leaves the document as it
// was.
TEST_F(XmlRoutinesTest, AnswersParseFromTheirBytesInTheirOwnEncoding) {
  // More than twelve million characters of repeated base64 lines form one text node, so a large
  // answer is parsed whole.
  std::string large = "<r><a>";
  while (large.size() < 12'000'000) large += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\n";
  large += "END</a></r>";
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;  // of r/a, or the error's message
  };
  // The NUL case is built with an explicit length of 18 so its embedded NUL stays in the string.
  // The 12 MB case expects the text without "<r><a>" (6 characters) in front and "</a></r>" (8) at
  // the end, hence substr(6, size - 14).
  const Case cases[] = {
      {"ASCII", "<r><a>plain</a></r>", "plain"},
      {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a>Jos\xC3\xA9</a></r>", "Jos\xC3\xA9"},
      {"UTF-8 undeclared", "<r><a>M\xC3\xBCller</a></r>", "M\xC3\xBCller"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF<r><a>M\xC3\xBCller</a></r>", "M\xC3\xBCller"},
      {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a>Jos\xE9</a></r>", "Jos\xC3\xA9"},
      {"ASCII declared Latin-1", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><r><a>plain</a></r>", "plain"},
      {"Windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r><a>\x80</a></r>", "\xE2\x82\xAC"},
      {"labelled UTF-16, 8-bit content", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><a>x</a></r>", "Parser error."},
      {"not UTF-8, undeclared", "<r><a>caf\xE9</a></r>", "Parser error."},
      {"NUL inside", std::string("<r><a>x\0y</a></r>", 18), "Parser error."},
      {"text of 12 MB", large, large.substr(6, large.size() - 14)},  // one text node
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string alias = Doc("<r><a>before</a></r>");
    // BytesToText gives each byte of the case as one character, which is how an answer reaches
    // StringToDOM.
    Var("answerBytes", platform::utf8::BytesToText(c.bytes));
    const std::string error = Err("[StringToDOM(\"" + alias + "\",{answerBytes})]");
    const std::string text = R("[GetAbsoluteXMLData(\"" + alias + "\",\"r/a\")]");
    // On a parse failure the document keeps the "before" text loaded first.
    if (c.text == "Parser error.") {
      EXPECT_EQ(error, c.text);
      EXPECT_EQ(text, "before");
    } else {
      EXPECT_EQ(error, "(no error, value )");
      // Sizes are compared first and the texts with ==, so a failure with the 12 MB text prints
      // only its first 80 characters.
      EXPECT_EQ(text.size(), c.text.size());
      EXPECT_TRUE(text == c.text) << text.substr(0, 80);
    }
  }
}

// The document node keeps its one element, with nothing beside it but comments and
// processing instructions: a change through any node alias that would take the element out
// or put a second one (or text) beside it is refused, and nothing changes.
TEST_F(XmlRoutinesTest, TheDocumentElementStaysTheOnlyElementOfItsDocument) {
  Doc("<R><a/></R>");
  // Alias 1 is R; the navigation node then climbs to the document node.
  R("[GotoRootNode(\"1\")][xml_GetCurrentNode(\"1\")][GotoParentNode(\"1\",\"1\")]");  // 1: R
  // "29" is alias 2, now naming the document node, followed by its node type 9.
  EXPECT_EQ(R("[xml_GetCurrentNode(\"1\")][xml_NodeType(\"2\")]"), "29");  // 2: the document node
  R("[xml_CreateNode(\"1\",\"1\",\"second\",\"\")]");                          // 3
  // Alias 3 is a loose element and alias 4 a loose text node, neither yet in any tree.
  R("[xml_CreateNode(\"1\",\"3\",\"loose\",\"\")]");                           // 4
  const std::string other = Doc("<S/>");
  R("[GotoRootNode(\"" + other + "\")][xml_GetCurrentNode(\"" + other + "\")]");    // 5: S
  const std::string refused = "The specified node path was invalid (";
  const Step errors[] = {
      {"[xml_RemoveChild(\"2\",\"1\")]", "R is the document element on RemoveChild"},
      {"[xml_CurrNodeRemoveChild(\"1\",\"1\")]", "R is the document element on RemoveChild"},
      {"[xml_AppendChild(\"2\",\"3\")]", "R is the document element on AppendChild"},
      {"[xml_CurrNodeAppendChild(\"1\",\"3\")]", "R is the document element on AppendChild"},
      {"[xml_InsertBefore(\"2\",\"3\",\"1\")]", "R is the document element on InsertBefore"},
      {"[xml_CurrNodeInsertBefore(\"1\",\"3\",\"1\")]", "R is the document element on InsertBefore"},
      {"[xml_InsertBeforeThis(\"1\",\"3\")]", "R is the document element on InsertBeforeThis"},
      {"[xml_GraftSubTree(\"1\",\"3\",\"2\")]", "R is the document element on GraftSubTree"},
      {"[xml_AppendChild(\"2\",\"4\")]", "#text at document level on AppendChild"},
      // Moved out of its document: into a node of no tree, or into another document.
      {"[xml_AppendChild(\"3\",\"1\")]", "R is the document element on AppendChild"},
      {"[xml_AppendChild(\"5\",\"1\")]", "R is the document element on AppendChild"},
      {"[xml_InsertBeforeThis(\"5\",\"1\")]", "R is the document element on InsertBeforeThis"},
  };
  // Each refusal comes wrapped in the node-path error, and the checks below show neither document
  // changed.
  for (const Step& e : errors) EXPECT_EQ(Err(e.statement), refused + e.expected + ")") << e.statement;
  EXPECT_EQ(Body("1"), "<R><a/></R>");
  EXPECT_EQ(Body(other), "<S/>");
  // The navigation node stayed on the document node.
  EXPECT_EQ(R("[GetCurrentAbsolutePath(\"1\")][xml_NodeName(\"3\")]"), "#documentsecond");

  // Comments and processing instructions may stand beside it, and it may move among them.
  R("[xml_CreateNode(\"1\",\"8\",\"note\",\"\")][xml_InsertBefore(\"2\",\"6\",\"1\")]");  // 6
  // Alias 6 is a comment placed before R, and alias 7 a processing instruction appended to the
  // document node through the navigation node; R then moves in front of the comment, giving
  // element, comment, instruction.
  R("[xml_CreateNode(\"1\",\"7\",\"pi\",\"data\")][xml_CurrNodeAppendChild(\"1\",\"7\")]");  // 7
  R("[xml_InsertBefore(\"2\",\"1\",\"6\")]");
  const std::string saved = R("[DOMToString(\"1\")]");
  R("[CreateXMLDoc()]");
  Var("saved", saved);
  // The text of document 1 loads into the new document 3, so the comment and instruction beside
  // the element survive a round trip.
  R("[StringToDOM(\"3\",{saved})]");
  EXPECT_EQ(Body("1"), "<R><a/></R><!--note--><?pi data?>");
  EXPECT_EQ(Body("3"), Body("1"));
  // "3R" is the document node's three children, then the path of document 3's root.
  EXPECT_EQ(R("[xml_CurrNodeChildCount(\"1\")][GotoRootNode(\"3\")][GetCurrentAbsolutePath(\"3\")]"), "3R");
}

// --- Navigation

TEST_F(XmlRoutinesTest, NavigationNodeIsUnsetUntilARoutineSetsIt) {
  const std::string d = Doc("<Root><a/></Root>");
  // A freshly loaded document has no navigation node, so routines that read or start from it raise
  // until a Goto routine sets one.
  EXPECT_EQ(Err("[GetCurrentAbsolutePath(\"1\")]"), "Invalid NavigationNode");
  EXPECT_EQ(Err("[xml_CurrNodeName(\"1\")]"), "Invalid NavigationNode");
  EXPECT_EQ(Err("[GotoRelativeNode(\"1\",\"a\",\"1\")]"), "Invalid NavigationNode");
  RunSteps({
                     {"[GotoRootNode(\"1\")]", ""},
                     {"[GetCurrentAbsolutePath(\"1\")]", "Root"},
                     {"[GotoRelativeNode(\"1\",\"a\",\"1\")]", ""},
                     {"[GetCurrentAbsolutePath(\"1\")]", "Root/a"},
                 });
}

TEST_F(XmlRoutinesTest, RootNavigationFollowsNewContentWhileOtherNodesStay) {
  Doc("<Old><a/></Old>");
  R("[GotoRootNode(\"1\")]");
  EXPECT_EQ(R("[xml_GetCurrentNode(\"1\")]"), "1");
  Var("next", "<New><b/></New>");
  // New content moves a navigation node standing on the old root to the new root, while alias 1
  // keeps naming the old element.
  R("[StringToDOM(\"1\",{next})]");
  EXPECT_EQ(R("[GetCurrentAbsolutePath(\"1\")]"), "New");
  EXPECT_EQ(R("[xml_NodeName(\"1\")]"), "Old");

  R("[GotoRelativeNode(\"1\",\"b\",\"1\")]");
  Var("third", "<Third/>");
  // The navigation node stands below the root here, so LoadFromInputStream leaves it on b in the
  // replaced tree while the document's text changes.
  R("[LoadFromInputStream(\"1\",{third})]");
  EXPECT_EQ(R("[xml_CurrNodeName(\"1\")][xml_CurrNodeGetAttrValue(\"1\",\"x\")]"), "b");  // on the replaced tree
  EXPECT_EQ(Body("1"), "<Third/>");
}

TEST_F(XmlRoutinesTest, SelectorsChooseOrMakeChildElements) {
  Doc("<R/>");
  R("[GotoRootNode(\"1\")]");
  // An empty selector makes a new child each time, and an existence check with it finds nothing. A
  // number n chooses the n-th child of that name, making the missing ones when fewer exist, and
  // "10" is a found Item with no attributes. A failed existence check leaves the navigation node
  // where it was.
  RunSteps({
                     {"[GotoRelativeNode(\"1\",\"Item\",\"\")][GotoParentNode(\"1\",\"1\")]", ""},
                     {"[GotoRelativeNode(\"1\",\"Item\",\"\")][GotoParentNode(\"1\",\"1\")]", ""},
                     {"[GetRelativeNodeCount(\"1\",\"\",\"Item\")]", "2"},
                     {"[ExistRelativeNode(\"1\",\"Item\",\"\")]", "0"},
                     {"[GotoRelativeNode(\"1\",\"Item\",\"2\")][xml_CurrNodeSetAttrValue(\"1\",\"n\",\"two\")]", ""},
                     {"[GotoRootNode(\"1\")][GetRelativeNodeCount(\"1\",\"\",\"Item\")]", "2"},
                     {"[GotoRelativeNode(\"1\",\"Item\",\"3\")][GotoRootNode(\"1\")]", ""},
                     {"[GetRelativeNodeCount(\"1\",\"\",\"Item\")]", "3"},
                     {"[ExistRelativeNode(\"1\",\"Item\",\"1\")][xml_CurrNodeAttrCount(\"1\")]", "10"},
                     {"[GotoRootNode(\"1\")][ExistRelativeNode(\"1\",\"Item\",\"2\")][xml_CurrNodeGetAttrValue(\"1\",\"n\")]",
                      "1two"},
                     {"[GotoRootNode(\"1\")][ExistRelativeNode(\"1\",\"Item\",\"4\")]", "0"},
                     {"[GetCurrentAbsolutePath(\"1\")]", "R"},
                 });
}

TEST_F(XmlRoutinesTest, NameValueSelectorsMatchAttributeThenChildText) {
  Doc("<R><Item><Code>A1</Code></Item><Item Code=\"B2\"/></R>");
  R("[GotoRootNode(\"1\")]");
  // A Name=value selector matches an attribute value without regard to case, so b2 finds B2, or
  // else the text of a child element of that name. An empty value chooses nothing; going to a
  // value nothing matches makes a new element carrying it as an attribute, bringing the count to
  // three.
  RunSteps({
                     {"[ExistRelativeNode(\"1\",\"Item\",\"Code=b2\")][xml_CurrNodeAttrCount(\"1\")]", "11"},
                     {"[GotoRootNode(\"1\")][ExistRelativeNode(\"1\",\"Item\",\"Code=A1\")]", "1"},
                     {"[xml_CurrNodeGetFieldText(\"1\",\"Code\")]", "A1"},
                     {"[GotoRootNode(\"1\")][ExistRelativeNode(\"1\",\"Item\",\"Code=C3\")]", "0"},
                     {"[GetCurrentAbsolutePath(\"1\")]", "R"},
                     // a name with no value chooses nothing, so the navigation node stays
                     {"[GotoRelativeNode(\"1\",\"Item\",\"Code=\")][GetCurrentAbsolutePath(\"1\")]", "R"},
                     {"[GotoRelativeNode(\"1\",\"Item\",\"Code=C3\")][xml_CurrNodeGetAttrValue(\"1\",\"Code\")]", "C3"},
                     {"[GotoRootNode(\"1\")][GetRelativeNodeCount(\"1\",\"\",\"Item\")]", "3"},
                 });
}

TEST_F(XmlRoutinesTest, AbsoluteGotoAndExist) {
  Doc("<Root><a><b/></a></Root>");
  RunSteps({
                     {"[ExistAbsoluteNode(\"1\",\"Root/a/b\",\"1\")][GetCurrentAbsolutePath(\"1\")]", "1Root/a/b"},
                     {"[ExistAbsoluteNode(\"1\",\"/a/b\",\"1\")]", "1"},
                     {"[ExistAbsoluteNode(\"1\",\"a\",\"1\")]", "0"},  // one step: no parent path
                     {"[GotoAbsoluteNode(\"1\",\"Root/a/c/d\",\"1\")][GetCurrentAbsolutePath(\"1\")]", "Root/a/c/d"},
                     {"[GotoAbsoluteNode(\"1\",\"a/b\",\"\")][GetAbsoluteNodeCount(\"1\",\"a\",\"b\")]", "2"},
                 });
  // A one-step path leaves nothing to create below the root, hence the empty-path error.
  EXPECT_EQ(Err("[GotoAbsoluteNode(\"1\",\"Item\",\"1\")]"),
            "The specified node path was invalid (Empty path string on CreatePath)");
  EXPECT_EQ(Err("[GotoAbsoluteNode(\"1\",\"a/b\",\"x\")]"), "'x' is not a valid integer value");
}

TEST_F(XmlRoutinesTest, ChildByIndexAndExistAny) {
  Doc("<Root><c>1</c><d/><c>2</c></Root>");
  // The index is 0-based among children of the given name, or among all children when the name is
  // empty, and the routine returns 1 or 0. With an empty name, an index past the end still answers
  // 1, moving to an unattached node with an empty name, type 0 and no children. "10" is that
  // node's new alias, xml_GoNode's empty result and type 0. ExistRelativeNodeAny moves to a child
  // of that name only when one exists.
  RunSteps({
                     {"[xml_GotoAbsNodeChildByIndex(\"1\",\"Root\",\"c\",\"0\")][xml_CurrNodeTextContent(\"1\")]", "11"},
                     {"[xml_GotoAbsNodeChildByIndex(\"1\",\"Root\",\"c\",\"1\")][xml_CurrNodeTextContent(\"1\")]", "12"},
                     {"[xml_GotoAbsNodeChildByIndex(\"1\",\"Root\",\"c\",\"2\")]", "0"},
                     {"[xml_GotoAbsNodeChildByIndex(\"1\",\"Root\",\"c\",\"-1\")]", "0"},
                     {"[xml_GotoAbsNodeChildByIndex(\"1\",\"Nope\",\"\",\"0\")]", "0"},
                     {"[xml_GotoAbsNodeChildByIndex(\"1\",\"Root\",\"\",\"1\")][xml_CurrNodeName(\"1\")]", "1d"},
                     // past the children: an unattached node counts as found
                     {"[xml_GotoAbsNodeChildByIndex(\"1\",\"Root\",\"\",\"9\")][xml_CurrNodeName(\"1\")]", "1"},
                     {"[xml_CurrNodeType(\"1\")][xml_CurrNodeChildCount(\"1\")]", "00"},
                     {"[xml_GetCurrentNode(\"1\")][xml_GoNode(\"1\")][xml_NodeType(\"1\")]", "10"},
                     {"[GotoRootNode(\"1\")][xml_GotoNodeChildByIndex(\"1\",\"\",\"\",\"0\")][xml_CurrNodeName(\"1\")]", "1c"},
                     {"[GotoRootNode(\"1\")][ExistRelativeNodeAny(\"1\",\"d\")][GetCurrentAbsolutePath(\"1\")]", "1Root/d"},
                     {"[ExistRelativeNodeAny(\"1\",\"zz\")][GetCurrentAbsolutePath(\"1\")]", "0Root/d"},
                 });
  EXPECT_EQ(Err("[xml_GotoAbsNodeChildByIndex(\"1\",\"Root\",\"c\",\"first\")]"),
            "'first' is not a valid integer value");
}

TEST_F(XmlRoutinesTest, GotoParentNodeClimbsAndStopsAtTheDocumentNode) {
  Doc("<Root><a><b/></a></Root>");
  R("[GotoAbsoluteNode(\"1\",\"Root/a/b\",\"1\")]");
  // A count that is not an integer, or is zero or negative, leaves the navigation node. A count
  // larger than the depth stops at the document node, type 9, and climbing from there stays put.
  RunSteps({
                     {"[GotoParentNode(\"1\",\"abc\")][GetCurrentAbsolutePath(\"1\")]", "Root/a/b"},
                     {"[GotoParentNode(\"1\",\"0\")][GotoParentNode(\"1\",\"-2\")][GetCurrentAbsolutePath(\"1\")]",
                      "Root/a/b"},
                     {"[GotoParentNode(\"1\",\"2\")][GetCurrentAbsolutePath(\"1\")]", "Root"},
                     {"[GotoParentNode(\"1\",\"1000000\")][xml_CurrNodeType(\"1\")]", "9"},
                     {"[GotoParentNode(\"1\",\"1\")][xml_CurrNodeType(\"1\")]", "9"},
                 });
}

// --- Documents

TEST_F(XmlRoutinesTest, LoadFileSetsTheRootAndRefusesBrokenFilesQuietly) {
  R("[CreateXMLDoc()]");
  // LoadFile returns 1 and puts the navigation node on the new root; a file that does not parse
  // returns 0 without raising and keeps the content and navigation node. GetAbsoluteNodeCount
  // counts children of the given name under the path, or all children for an empty name; an empty
  // or missing path gives 0.
  RunSteps({
                     {"[LoadFile(\"1\",\"" + kPolicy + "\")]", "1"},
                     {"[GetCurrentAbsolutePath(\"1\")]", "ACORD"},
                     {"[GotoRelativeNode(\"1\",\"SignonRq\",\"1\")]", ""},
                     {"[LoadFile(\"1\",\"" + kBroken + "\")]", "0"},
                     {"[GetCurrentAbsolutePath(\"1\")]", "ACORD/SignonRq"},
                     {"[GetAbsoluteXMLData(\"1\",\"ACORD/SignonRq/ClientDt\")]", "2020-01-02"},
                     // one step names the element itself; child names count exactly
                     {"[GetAbsoluteNodeCount(\"1\",\"ACORD/InsuranceSvcRq\",\"Policy\")]", "2"},
                     {"[GetAbsoluteNodeCount(\"1\",\"ACORD/InsuranceSvcRq\",\"\")]", "7"},
                     {"[GetAbsoluteNodeCount(\"1\",\"\",\"Policy\")]", "0"},
                     {"[GetAbsoluteNodeCount(\"1\",\"ACORD/Missing\",\"\")]", "0"},
                     {"[GotoRootNode(\"1\")][GetRelativeNodeCount(\"1\",\"InsuranceSvcRq/Policy\",\"\")]", "3"},
                     {"[GetRelativeNodeCount(\"1\",\"Nothing\",\"\")]", "0"},
                 });
  const std::string missing = dir_.Path("missing.xml");
  // A file that does not exist raises, unlike the unparsable one.
  EXPECT_EQ(Err("[LoadFile(\"1\",\"" + missing + "\")]"),
            "The specified file (" + missing + ") does not exist or could not be found");
}

// A path of 300 steps is written, saved and read back, from the file and from the text.
TEST_F(XmlRoutinesTest, DeepDocumentsSaveAndLoadAgain) {
  std::string path = "R";
  // R followed by 300 steps named s, 301 elements deep.
  for (int i = 0; i < 300; ++i) path += "/s";
  Var("deep", path);
  const std::string file = dir_.Path("deep.xml");
  // BuildXMLShell makes the document element named by DefineDocElementName, so SetAbsoluteXMLData
  // can create the whole path below it.
  R("[CreateXMLDoc()][DefineDocElementName(\"R\")][BuildXMLShell(\"1\")]");
  R("[SetAbsoluteXMLData(\"1\",{deep},\"bottom\")]");
  EXPECT_EQ(R("[SaveFile(\"1\",\"" + file + "\",\"\")]"), file);
  // Each pair of results joins the new document's alias with the next routine's result: 2 with
  // LoadFile's 1, then 3 with the value read.
  RunSteps({
      {"[CreateXMLDoc()][LoadFile(\"2\",\"" + file + "\")]", "21"},
      {"[GetAbsoluteXMLData(\"2\",{deep})]", "bottom"},
      {"[CreateXMLDoc()][StringToDOM(\"3\",[DOMToString(\"1\")])][GetAbsoluteXMLData(\"3\",{deep})]",
       "3bottom"},
  });
}

// Devices are not files to read: the load fails at once, saying so.
TEST_F(XmlRoutinesTest, LoadFileOfADeviceSaysItIsNoRegularFile) {
  Doc("<Kept/>");
  // The load raises at once, and the document keeps its content.
  EXPECT_EQ(Err("[LoadFile(\"1\",\"/dev/null\")]"), "The specified file (/dev/null) is not a regular file");
  EXPECT_EQ(Err("[LoadFile(\"1\",\"/dev/zero\")]"), "The specified file (/dev/zero) is not a regular file");
  EXPECT_EQ(Body("1"), "<Kept/>");
}

TEST_F(XmlRoutinesTest, SaveFileFlags) {
  R("[CreateXMLDoc()]");
  R("[DefineDocElementName(\"Out\")][BuildXMLShell(\"1\")][SetAbsoluteXMLData(\"1\",\"Out/v\",\"é\")]");
  const std::string out = dir_.Path("out.xml");
  const std::string base = dir_.Path();
  // Flags are comma-separated and case-insensitive. With INCREMENT and the name taken, a number
  // goes before the extension, 1 and then 2, and SaveFile returns the name written; CREATEPATH
  // makes missing folders.
  RunSteps({
                     {"[SaveFile(\"1\",\"" + out + "\",\"\")]", out},
                     {"[SaveFile(\"1\",\"" + out + "\",\"increment\")]", base + "out1.xml"},
                     {"[SaveFile(\"1\",\"" + out + "\",\"CREATEPATH,INCREMENT\")]", base + "out2.xml"},
                     {"[SaveFile(\"1\",\"" + out + "\",\"Overwrite\")]", out},
                     {"[SaveFile(\"1\",\"" + base + "sub/x.xml\",\"createpath\")]", base + "sub/x.xml"},
                 });
  // With the file present and no OVERWRITE, or the folder missing and no CREATEPATH, SaveFile
  // raises; neither failed call writes a file, so out3.xml never appears.
  EXPECT_EQ(Err("[SaveFile(\"1\",\"" + out + "\",\"\")]"),
            "File " + out + " exists and the OVERWRITE flag was not set");
  EXPECT_EQ(Err("[SaveFile(\"1\",\"" + base + "none/x.xml\",\"overwrite\")]"),
            "File path " + base + "none/ does not exist and the CREATEPATH flag was not set");
  const std::string saved = dir_.Read("out2.xml");
  // Auto formatting puts CRLF and a tab before the child and CRLF before the closing tag, with
  // nothing after the declaration; é is written as its two UTF-8 bytes.
  EXPECT_EQ(saved, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Out>\r\n\t<v>\xC3\xA9</v>\r\n</Out>");
  EXPECT_TRUE(platform::FileExists(base + "sub/x.xml"));
  EXPECT_FALSE(platform::FileExists(base + "out3.xml"));
}

TEST_F(XmlRoutinesTest, BareFileNamesAreInTheProgramFolder) {
  const std::string savedProgram = platform::ProgramPath();
  const std::string savedDir = platform::GetCurrentDir();
  // Bare names resolve against the folder of the program path, set here to the temporary folder,
  // while SaveFile returns the name as given.
  platform::SetProgramPath(dir_.Path("Upvex.exe"));
  R("[CreateXMLDoc()][DefineDocElementName(\"Bare\")][BuildXMLShell(\"1\")]");
  EXPECT_EQ(R("[SaveFile(\"1\",\"bare.xml\",\"\")]"), "bare.xml");
  EXPECT_TRUE(platform::FileExists(dir_.Path("bare.xml")));
  R("[CreateXMLDoc()]");
  EXPECT_EQ(R("[LoadFile(\"2\",\"bare.xml\")][GetCurrentAbsolutePath(\"2\")]"), "1Bare");
  // The program path and current directory are put back so later tests see them as before.
  platform::SetProgramPath(savedProgram);
  (void)platform::SetCurrentDir(savedDir);
}

TEST_F(XmlRoutinesTest, ShellHeaderAndProcessingInstructions) {
  R("[CreateXMLDoc()]");
  // BuildXMLShell needs a document element name first.
  EXPECT_EQ(Err("[BuildXMLShell(\"1\")]"), "Document Element Name not assigned on BuildXMLShell");
  R("[DefineDocElementName(\"Shell\")][BuildXMLShell(\"1\")]");
  EXPECT_EQ(R("[GetCurrentAbsolutePath(\"1\")]"), "Shell");
  EXPECT_EQ(Body("1"), "<Shell>\r\n</Shell>");
  Var("pidata", "Init=\"True\"");
  R("[AddProcessingInstruction(\"1\",\"Proc\",{pidata})]");
  R("[AddProcessingInstruction(\"1\",\"Other\",\"x\")]");
  // Processing instructions go before the document element, in the order added.
  EXPECT_EQ(Body("1"), "<?Proc Init=\"True\"?><?Other x?><Shell>\r\n</Shell>");
  // Targets are matched without regard to case, and an absent target raises nothing.
  R("[RemovePIByTarget(\"1\",\"PROC\")][RemovePIByTarget(\"1\",\"absent\")]");
  EXPECT_EQ(Body("1"), "<?Other x?><Shell>\r\n</Shell>");

  // The header belongs to the set and serves every later shell.
  Var("header", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
  R("[DefineXmlHeader({header})]");
  // Document 2 gets the Shell element without naming it again: the element name, like the header,
  // is kept by the set, not by a document.
  R("[CreateXMLDoc()][BuildXMLShell(\"2\")]");
  EXPECT_EQ(Body("2"), "<Shell>\r\n</Shell>");
}

TEST_F(XmlRoutinesTest, AutoFormattingCanBeSwitchedOff) {
  Doc("<R/>");
  // The flag reads values such as "no", "0" and "True". While it is off, new elements get no line
  // breaks or indentation; once it is on, the next new element is preceded by CRLF and a tab.
  R("[GotoRootNode(\"1\")][xml_SetAutoFormatting(\"1\",\"no\")][SetRelativeXMLData(\"1\",\"a\",\"1\")]");
  EXPECT_EQ(Body("1"), "<R><a>1</a></R>");
  R("[xml_SetAutoFormatting(\"1\",\"True\")][SetRelativeXMLData(\"1\",\"b\",\"2\")]");
  EXPECT_EQ(Body("1"), "<R><a>1</a>\r\n\t<b>2</b></R>");
}

TEST_F(XmlRoutinesTest, RemoveNodesTakesMarkedElementsOut) {
  // Only attributes named exactly REMOVENODE mark an element, whatever their value; the lower-case
  // removenode on b does not, and a marked element goes with its children.
  Doc("<R><a REMOVENODE=\"\"><x/></a><b removenode=\"1\"/><c><d REMOVENODE=\"y\"/><e/></c></R>");
  R("[GotoAbsoluteNode(\"1\",\"R/c/d\",\"1\")][xml_GetCurrentNode(\"1\")]");
  R("[RemoveNodes(\"1\")]");
  EXPECT_EQ(Body("1"), "<R><b removenode=\"1\"/><c><e/></c></R>");
  // The navigation node and alias 1 both stayed on the removed d, which now stands alone, so its
  // path is just its name.
  EXPECT_EQ(R("[xml_NodeName(\"1\")][GetCurrentAbsolutePath(\"1\")]"), "dd");  // out of the tree
}

// The document element is never removed: the document would save unreadable and later
// writes would go into an element outside it.
TEST_F(XmlRoutinesTest, RemoveNodesRefusesTheDocumentElement) {
  Doc("<R REMOVENODE=\"\"><a REMOVENODE=\"\"/><b/></R>");
  R("[GotoAbsoluteNode(\"1\",\"R/b\",\"1\")]");
  // The document element carries the mark, so the whole call is refused and even the marked child
  // a stays.
  EXPECT_EQ(Err("[RemoveNodes(\"1\")]"),
            "The specified node path was invalid (R is the document element on RemoveNodes)");
  EXPECT_EQ(Body("1"), "<R REMOVENODE=\"\"><a REMOVENODE=\"\"/><b/></R>");
  // The navigation node is still on R/b inside the document, and the new value survives a round
  // trip through text.
  R("[SetRelativeXMLData(\"1\",\"c\",\"v\")]");
  R("[CreateXMLDoc()][StringToDOM(\"2\",[DOMToString(\"1\")])]");
  EXPECT_EQ(R("[GetAbsoluteXMLData(\"2\",\"R/b/c\")]"), "v");
}

// Lines added to a service answer without white space keep their order, and a selector counts
// the lines that are there.
TEST_F(XmlRoutinesTest, NewElementsOfAnUnformattedAnswerKeepTheirOrder) {
  Doc("<r><Line n=\"1\"/><Line n=\"2\"/></r>");
  R("[GotoRootNode(\"1\")]");
  // Each pass makes a new Line with an empty selector, numbers it, and climbs back to r.
  for (const char* n : {"3", "4"})
    R(std::string("[GotoRelativeNode(\"1\",\"Line\",\"\")][xml_CurrNodeSetAttrValue(\"1\",\"n\",\"") +
      n + "\")][GotoParentNode(\"1\",\"1\")]");
  // New elements go after the existing ones, each preceded by the CRLF and tab of auto formatting,
  // though the loaded lines have none.
  EXPECT_EQ(Body("1"), "<r><Line n=\"1\"/><Line n=\"2\"/>\r\n\t<Line n=\"3\"/>\r\n\t<Line n=\"4\"/></r>");
  // The last argument is a 1-based index among elements matching the path, so index i finds n=i in
  // document order.
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(R("[GetAbsoluteXMLAttr(\"1\",\"r/Line/n\",\"" + std::to_string(i) + "\")]"),
              std::to_string(i));
  Doc("<r><Line n=\"1\"/><Line n=\"2\"/></r>");
  // With two lines present, selector 5 brings the count to five, and using it again adds none.
  RunSteps({
      {"[GotoRootNode(\"2\")][GotoRelativeNode(\"2\",\"Line\",\"5\")][GotoRootNode(\"2\")]", ""},
      {"[GetRelativeNodeCount(\"2\",\"\",\"Line\")]", "5"},
      {"[GotoRelativeNode(\"2\",\"Line\",\"5\")][GotoRootNode(\"2\")][GetRelativeNodeCount(\"2\",\"\",\"Line\")]", "5"},
  });
}

// A name that is not UTF-8 is refused whole, whatever follows the bad byte, and nothing is made.
TEST_F(XmlRoutinesTest, NamesWithBytesThatAreNotUtf8AreRefused) {
  Doc("<R/>");
  // Each name holds a 0xFF byte, which never occurs in UTF-8, followed by text shaped like markup;
  // the routines must refuse the name as a whole.
  Var("badpath", "R/ok/b\xFF><x/><y");
  Var("badattr", "R/ok/a\xFF=\"1\" z");
  EXPECT_EQ(Err("[SetAbsoluteXMLData(\"1\",{badpath},\"v\")]"), "Invalid character error.");
  EXPECT_EQ(Err("[SetAbsoluteXMLAttr(\"1\",{badattr},\"v\")]"), "Invalid character error.");
  EXPECT_EQ(Err("[GotoAbsoluteNode(\"1\",{badpath},\"\")]"), "Invalid character error.");
  // Nothing was created, not even the valid steps before the bad one.
  EXPECT_EQ(Body("1"), "<R/>");
}

TEST_F(XmlRoutinesTest, LeafListsSortedByPath) {
  R("[CreateXMLDoc()][LoadFile(\"1\",\"" + kPolicy + "\")]");
  // GetLeafCount collects the leaves below a path, sorted by path, and GetLeafNameByIndex reads
  // them 1-based; index 0 and one past the count give empty, and a missing path gives 0.
  RunSteps({
                     {"[GetLeafCount(\"1\",\"acord\",\"0\")]", "5"},
                     {"[GetLeafNameByIndex(\"1\",\"1\")]", "ACORD/InsuranceSvcRq/Policy/Num"},
                     {"[GetLeafNameByIndex(\"1\",\"3\")]", "ACORD/InsuranceSvcRq/RqUID"},
                     {"[GetLeafNameByIndex(\"1\",\"5\")]", "ACORD/SignonRq/CustId"},
                     {"[GetLeafNameByIndex(\"1\",\"0\")][GetLeafNameByIndex(\"1\",\"6\")]", ""},
                     {"[GetLeafCount(\"1\",\"ACORD/SignonRq\",\"true\")][GetCurrentAbsolutePath(\"1\")]",
                      "2ACORD/SignonRq"},
                     {"[GetLeafCount(\"1\",\"ClientDt\",\"0\")][GetLeafNameByIndex(\"1\",\"1\")]",
                      "1ACORD/SignonRq/ClientDt"},
                     {"[GetLeafCount(\"1\",\"ACORD/Nothing\",\"1\")][GetLeafNameByIndex(\"1\",\"1\")]", "0"},
                 });
  // The third argument must read as a boolean; an empty value is accepted.
  EXPECT_EQ(Err("[GetLeafCount(\"1\",\"ACORD/SignonRq\",\"maybe\")]"), "'maybe' is not a valid boolean value");
  Doc("<R><C/><b/></R>");  // keys compared without regard to case
  // Sorting ignores case, so R/b comes before R/C.
  EXPECT_EQ(R("[GetLeafCount(\"2\",\"R\",\"\")][GetLeafNameByIndex(\"2\",\"1\")]"), "2R/b");
  EXPECT_EQ(Err("[GetLeafNameByIndex(\"1\",\"one\")]"), "'one' is not a valid integer value");
}

// --- Data by path

TEST_F(XmlRoutinesTest, AbsoluteDataAndTheAcordRule) {
  Doc("<ACORD><SignonRq><ClientDt>old</ClientDt></SignonRq></ACORD>");
  Doc("<Other/>");
  Doc("<Plain/>");
  // In a document whose element is ACORD, an empty value changes nothing: the old text stays and
  // no missing path is made, while in other documents it still creates the path. Writing the same
  // path twice, once with a leading slash, updates one element, so the count stays 1. A one-step
  // path names the document element itself, and its text keeps its spaces.
  RunSteps({
                     {"[SetAbsoluteXMLData(\"1\",\"ACORD/SignonRq/ClientDt\",\"\")]", ""},
                     {"[GetAbsoluteXMLData(\"1\",\"ACORD/SignonRq/ClientDt\")]", "old"},
                     {"[SetAbsoluteXMLData(\"1\",\"ACORD/New/Field\",\"\")][ExistAbsoluteNode(\"1\",\"ACORD/New\",\"1\")]",
                      "0"},
                     {"[SetAbsoluteXMLData(\"1\",\"ACORD/SignonRq/ClientDt\",\"a\")]", ""},
                     {"[SetAbsoluteXMLData(\"1\",\"/ACORD/SignonRq/ClientDt\",\"b\")]", ""},
                     {"[GetAbsoluteNodeCount(\"1\",\"ACORD/SignonRq\",\"ClientDt\")]", "1"},
                     {"[GetAbsoluteXMLData(\"1\",\"SignonRq/ClientDt\")]", "b"},
                     {"[SetAbsoluteXMLData(\"2\",\"Other/x/y\",\"\")][ExistAbsoluteNode(\"2\",\"Other/x/y\",\"1\")]", "1"},
                     {"[SetAbsoluteXMLData(\"3\",\"Plain\",\" root text \")]", ""},
                     {"[GetAbsoluteXMLData(\"3\",\"Plain\")]", " root text "},  // the element's own text
                     {"[GetAbsoluteXMLData(\"2\",\"Other/missing/z\")]", ""},
                 });
  // An empty path has no steps to create.
  EXPECT_EQ(Err("[SetAbsoluteXMLData(\"2\",\"\",\"v\")]"),
            "The specified node path was invalid (Empty path string on CreatePath)");
}

TEST_F(XmlRoutinesTest, RelativeDataAndSelectors) {
  Doc("<ACORD><Item Code=\"A\">x</Item><Item Code=\"B\"/></ACORD>");
  R("[GotoRootNode(\"1\")]");
  // SetRelativeXMLDataByAttr moves the navigation node to the element its selector matches. When
  // nothing matches, it makes no element, leaving the navigation node on ACORD and two Items; an
  // empty path sets the navigation node's own text.
  RunSteps({
                     {"[SetRelativeXMLData(\"1\",\"Sub/Val\",\"v\")][GetRelativeXMLData(\"1\",\"Sub/Val\")]", "v"},
                     {"[SetRelativeXMLData(\"1\",\"Sub/Empty\",\"\")][ExistRelativeNode(\"1\",\"Sub/Empty\",\"1\")]", "0"},
                     {"[GetCurrentAbsolutePath(\"1\")]", "ACORD"},
                     {"[SetRelativeXMLDataByAttr(\"1\",\"Item\",\"Code=B\",\"\")][GetCurrentAbsolutePath(\"1\")]",
                      "ACORD/Item"},
                     {"[xml_CurrNodeGetAttrValue(\"1\",\"Code\")]", "B"},
                     {"[GotoRootNode(\"1\")][SetRelativeXMLDataByAttr(\"1\",\"Item\",\"Code=A\",\"\")]", ""},
                     {"[GetRelativeXMLData(\"1\",\"\")]", ""},  // an empty value on ACORD too
                     {"[GotoRootNode(\"1\")][SetRelativeXMLDataByAttr(\"1\",\"Item\",\"Code=Z\",\"z\")]", ""},
                     {"[GetCurrentAbsolutePath(\"1\")][GetRelativeNodeCount(\"1\",\"\",\"Item\")]", "ACORD2"},
                     {"[GetRelativeXMLDataByAttr(\"1\",\"Item\",\"Code=Z\")]", ""},
                     {"[GotoRootNode(\"1\")][SetRelativeXMLDataByAttr(\"1\",\"Item\",\"Code=B\",\"bee\")]", ""},
                     {"[GotoRootNode(\"1\")][GetRelativeXMLDataByAttr(\"1\",\"Item\",\"Code=B\")]", "bee"},
                     {"[SetRelativeXMLData(\"1\",\"\",\"own\")][GetRelativeXMLData(\"1\",\"\")]", "own"},
                 });
}

TEST_F(XmlRoutinesTest, AttributesByPathAndIndex) {
  Doc("<R><S><T a=\"1\"/><T a=\"2\"/></S></R>");
  R("[GotoRootNode(\"1\")]");
  // The attribute name is the last step of the path. The index counts matching elements 1-based,
  // with empty and 0 both meaning the first; past the end, or a missing attribute, gives empty.
  // Relative paths start at the navigation node R, so T/a finds nothing. A relative one-step path
  // sets the attribute on the navigation node itself, and an empty one is ignored.
  RunSteps({
                     {"[GetAbsoluteXMLAttr(\"1\",\"R/S/T/a\",\"\")]", "1"},
                     {"[GetAbsoluteXMLAttr(\"1\",\"R/S/T/a\",\"0\")]", "1"},
                     {"[GetAbsoluteXMLAttr(\"1\",\"R/S/T/a\",\"2\")]", "2"},
                     {"[GetAbsoluteXMLAttr(\"1\",\"R/S/T/a\",\"3\")]", ""},
                     {"[GetAbsoluteXMLAttr(\"1\",\"R/S/T/zz\",\"1\")]", ""},
                     {"[GetRelativeXMLAttr(\"1\",\"S/T/a\",\"2\")]", "2"},
                     {"[GetRelativeXMLAttr(\"1\",\"T/a\",\"2\")]", ""},
                     {"[GetRelativeXMLAttr(\"1\",\"\",\"\")]", ""},
                     {"[SetAbsoluteXMLAttr(\"1\",\"R/S/U/b\",\"new\")][GetAbsoluteXMLAttr(\"1\",\"R/S/U/b\",\"\")]", "new"},
                     {"[SetRelativeXMLAttr(\"1\",\"top\",\"t\")][xml_CurrNodeGetAttrValue(\"1\",\"top\")]", "t"},
                     {"[SetRelativeXMLAttr(\"1\",\"S/V/c\",\"3\")][GetRelativeXMLAttr(\"1\",\"S/V/c\",\"1\")]", "3"},
                     {"[SetRelativeXMLAttr(\"1\",\"\",\"ignored\")][xml_CurrNodeAttrCount(\"1\")]", "1"},
                 });
  // An absolute path needs an element step besides the document element before the attribute name.
  EXPECT_EQ(Err("[SetAbsoluteXMLAttr(\"1\",\"only\",\"v\")]"),
            "The specified node path was invalid (Empty path string on CreatePath)");
  EXPECT_EQ(Err("[GetAbsoluteXMLAttr(\"1\",\"R/S/T/a\",\"two\")]"), "'two' is not a valid integer value");
}

TEST_F(XmlRoutinesTest, CommentsGoBeforeTheirElement) {
  Doc("<R><a/></R>");
  R("[xml_SetAutoFormatting(\"1\",\"0\")][GotoRootNode(\"1\")]");
  // Comments go as the element's preceding siblings, in the order written, after any missing path
  // is created; on the document element one goes before it at document level.
  R("[SetAbsoluteXMLComment(\"1\",\"R/a\",\"on a\")]");
  R("[SetAbsoluteXMLComment(\"1\",\"R/b/c\",\"on c\")]");
  R("[SetRelativeXMLComment(\"1\",\"a\",\"again a\")]");
  R("[SetAbsoluteXMLComment(\"1\",\"R\",\"on root\")]");
  EXPECT_EQ(Body("1"), "<!--on root--><R><!--on a--><!--again a--><a/><b><!--on c--><c/></b></R>");
}

TEST_F(XmlRoutinesTest, CDATASectionsReplaceTheirElement) {
  Doc("<R><x a=\"1\">old<y/></x><z/></R>");
  R("[xml_SetAutoFormatting(\"1\",\"0\")][GotoRootNode(\"1\")]");
  // Each call replaces the element with a new one holding only the section, without the old
  // attributes, text or children, and it ends up after its former siblings.
  R("[SetAbsoluteXMLCDATA(\"1\",\"R/x\",\"first\")]");
  R("[SetAbsoluteXMLCDATA(\"1\",\"R/x\",\"<b>second</b>\")]");
  EXPECT_EQ(Body("1"), "<R><z/><x><![CDATA[<b>second</b>]]></x></R>");
  // Relative paths start at the navigation node, z, and create what is missing.
  R("[GotoRelativeNode(\"1\",\"z\",\"1\")][SetRelativeXMLCDATA(\"1\",\"in/c\",\"d\")]");
  R("[SetRelativeXMLCDATA(\"1\",\"in/c\",\"e\")]");
  EXPECT_EQ(Body("1"), "<R><z><in><c><![CDATA[e]]></c></in></z><x><![CDATA[<b>second</b>]]></x></R>");
  EXPECT_EQ(Err("[SetRelativeXMLCDATA(\"1\",\"\",\"d\")]"),
            "The specified node path was invalid (Empty path string on CreatePath)");
  // The document element cannot be replaced, and the failed calls leave the body as it was.
  EXPECT_EQ(Err("[SetAbsoluteXMLCDATA(\"1\",\"R\",\"d\")]"),
            "The specified node path was invalid (R is the document element)");
  EXPECT_EQ(Body("1"), "<R><z><in><c><![CDATA[e]]></c></in></z><x><![CDATA[<b>second</b>]]></x></R>");
}

// --- Node routines

TEST_F(XmlRoutinesTest, NavigationNodeRoutines) {
  Doc("<R a=\"1\" b=\"2\">t<e><f>v</f></e><!--c--></R>");
  R("[xml_SetAutoFormatting(\"1\",\"0\")][GotoRootNode(\"1\")]");
  // TextContent joins all text below the node, leaving the comment out. Attribute indexes are
  // 0-based and read as name=value, and "31" is three children (text, e, comment) with one
  // element. Child and element indexes register the node found; element index 1 finds nothing and
  // gives empty, hence "2".
  RunSteps({
                     {"[xml_CurrNodeName(\"1\")]", "R"},
                     {"[xml_CurrNodeType(\"1\")]", "1"},
                     {"[xml_CurrNodeTextContent(\"1\")]", "tv"},
                     {"[xml_CurrNodeAttrCount(\"1\")]", "2"},
                     {"[xml_CurrNodeGetAttrByIndex(\"1\",\"0\")]", "a=1"},
                     {"[xml_CurrNodeGetAttrByIndex(\"1\",\"2\")]", ""},
                     {"[xml_CurrNodeSetAttrByIndex(\"1\",\"1\",\"B\")][xml_CurrNodeGetAttrValue(\"1\",\"b\")]", "B"},
                     {"[xml_CurrNodeChildCount(\"1\")][xml_CurrNodeElementCount(\"1\")]", "31"},
                     {"[xml_CurrNodeGetChildByIndex(\"1\",\"2\")]", "1"},
                     {"[xml_NodeType(\"1\")][xml_NodeValue(\"1\")]", "8c"},
                     {"[xml_CurrNodeGetElementByIndex(\"1\",\"0\")][xml_CurrNodeGetElementByIndex(\"1\",\"1\")]", "2"},
                     {"[xml_CurrNodeGetFieldText(\"1\",\"e/f\")]", "v"},
                     {"[xml_CurrNodeSetFieldText(\"1\",\"g\",\"w\")][xml_CurrNodeGetFieldText(\"1\",\"g\")]", "w"},
                     {"[xml_CurrNodeSetElementFieldText(\"1\",\"e\",\"f\",\"v2\")]", ""},
                     {"[xml_CurrNodeGetElementFieldText(\"1\",\"e\",\"f\")]", "v2"},
                     {"[xml_CurrNodeGetElementFieldText(\"1\",\"none\",\"f\")]", ""},
                 });
  // Setting past the attributes raises, and SetAttrByValue refuses alias 1, which names the
  // comment.
  EXPECT_EQ(Err("[xml_CurrNodeSetAttrByIndex(\"1\",\"5\",\"x\")]"),
            "Index out of range on SetAttributeByIndex");
  EXPECT_EQ(Err("[xml_CurrNodeGetChildByIndex(\"1\",\"x\")]"), "'x' is not a valid integer value");
  EXPECT_EQ(Err("[xml_SetAttrByValue(\"1\",\"n\",\"v\")]"),
            "Invalid Node Type for action (NodeType 8 on SetAttributeValue)");
}

TEST_F(XmlRoutinesTest, ChildIndexPastTheEndGivesAnUnattachedAlias) {
  Doc("<R><a/></R><!--after-->");
  R("[GotoRootNode(\"1\")][GotoRelativeNode(\"1\",\"a\",\"1\")]");
  // A node with no children gives empty for any index; a node with children gives, past its last
  // one, an alias to an unattached empty node.
  EXPECT_EQ(R("[xml_CurrNodeGetChildByIndex(\"1\",\"0\")]"), "");  // no children at all
  R("[GotoRootNode(\"1\")]");
  EXPECT_EQ(R("[xml_CurrNodeGetChildByIndex(\"1\",\"5\")]"), "1");
  // That node has type 0, an empty name and no children, and nothing can be appended to it.
  EXPECT_EQ(R("[xml_NodeType(\"1\")][xml_NodeName(\"1\")][xml_ChildCount(\"1\")]"), "00");
  EXPECT_EQ(R("[xml_GoNode(\"1\")][xml_CurrNodeType(\"1\")]"), "0");
  EXPECT_EQ(Err("[xml_AppendChild(\"1\",\"1\")]"), "No source node specified on TzuvXMLNode.AppendChild");
}

TEST_F(XmlRoutinesTest, AliasStaysOnItsNodeWhenNavigationMoves) {
  Doc("<R><a><b/></a></R>");
  R("[GotoAbsoluteNode(\"1\",\"R/a/b\",\"1\")]");
  // An alias keeps naming the node it was registered on while the navigation node moves;
  // xml_GoNode brings the navigation node back to it.
  EXPECT_EQ(R("[xml_GetCurrentNode(\"1\")]"), "1");
  R("[GotoRootNode(\"1\")]");
  EXPECT_EQ(R("[xml_NodeName(\"1\")][xml_CurrNodeName(\"1\")]"), "bR");
  R("[xml_GoNode(\"1\")]");
  EXPECT_EQ(R("[GetCurrentAbsolutePath(\"1\")]"), "R/a/b");
}

TEST_F(XmlRoutinesTest, CreateNodeKinds) {
  Doc("<R/>");
  R("[xml_SetAutoFormatting(\"1\",\"0\")][GotoRootNode(\"1\")]");
  // Type codes 1, 3, 4, 7 and 8 make an element, text, CDATA section, processing instruction (the
  // last argument being its data) and comment; 2 and 99 make elements too, as "1113478" shows.
  // Each call registers the new node.
  const Step steps[] = {
      {"[xml_CreateNode(\"1\",\"1\",\"el\",\"\")]", "1"},
      {"[xml_CreateNode(\"1\",\"2\",\"two\",\"\")]", "2"},
      {"[xml_CreateNode(\"1\",\"99\",\"ninety\",\"\")]", "3"},
      {"[xml_CreateNode(\"1\",\"3\",\"text\",\"\")]", "4"},
      {"[xml_CreateNode(\"1\",\"4\",\"cd\",\"\")]", "5"},
      {"[xml_CreateNode(\"1\",\"7\",\"pi\",\"data\")]", "6"},
      {"[xml_CreateNode(\"1\",\"8\",\"note\",\"\")]", "7"},
  };
  for (const Step& s : steps) EXPECT_EQ(R(s.statement), s.expected) << s.statement;
  EXPECT_EQ(R("[xml_NodeType(\"1\")][xml_NodeType(\"2\")][xml_NodeType(\"3\")][xml_NodeType(\"4\")]"
              "[xml_NodeType(\"5\")][xml_NodeType(\"6\")][xml_NodeType(\"7\")]"),
            "1113478");
  // Created nodes belong to no tree until appended, so the body is unchanged.
  EXPECT_EQ(Body("1"), "<R/>");  // in no tree yet
  for (int i = 1; i <= 7; ++i) R("[xml_CurrNodeAppendChild(\"1\",\"" + std::to_string(i) + "\")]");
  EXPECT_EQ(Body("1"), "<R><el/><two/><ninety/>text<![CDATA[cd]]><?pi data?><!--note--></R>");
  // A name with a space is refused, and a type that is not an integer raises the conversion error.
  EXPECT_EQ(Err("[xml_CreateNode(\"1\",\"1\",\"bad name\",\"\")]"), "Invalid character error.");
  EXPECT_EQ(Err("[xml_CreateNode(\"1\",\"x\",\"a\",\"\")]"), "'x' is not a valid integer value");
}

TEST_F(XmlRoutinesTest, RemoveAppendAndInsertByAlias) {
  Doc("<R><a><x/></a><b/></R>");
  R("[xml_SetAutoFormatting(\"1\",\"0\")][GotoRootNode(\"1\")][GotoRelativeNode(\"1\",\"a\",\"1\")]");
  R("[xml_CurrNodeGetElementByIndex(\"1\",\"0\")]");  // 1: x
  // RemoveChild detaches x, but alias 1 still names it, so it can be appended under b.
  R("[xml_CurrNodeRemoveChild(\"1\",\"1\")]");
  EXPECT_EQ(Body("1"), "<R><a/><b/></R>");
  EXPECT_EQ(R("[xml_NodeName(\"1\")]"), "x");
  R("[GotoRootNode(\"1\")][xml_GetCurrentNode(\"1\")]");  // 2: R
  R("[xml_FindLastChildElement(\"2\")]");                  // 3: b
  R("[xml_AppendChild(\"3\",\"1\")]");
  EXPECT_EQ(Body("1"), "<R><a/><b><x/></b></R>");
  // InsertBefore takes the parent, the new node, then the reference child; InsertBeforeThis takes
  // the reference node, then the new one.
  R("[xml_CreateNode(\"1\",\"1\",\"first\",\"\")][xml_InsertBefore(\"2\",\"4\",\"3\")]");
  EXPECT_EQ(Body("1"), "<R><a/><first/><b><x/></b></R>");
  R("[xml_CreateNode(\"1\",\"8\",\"c\",\"\")][xml_InsertBeforeThis(\"1\",\"5\")]");
  EXPECT_EQ(Body("1"), "<R><a/><first/><b><!--c--><x/></b></R>");
  // The navigation node on the root removes a child named by an alias; the alias lives on.
  R("[xml_CurrNodeRemoveChild(\"1\",\"3\")][xml_CurrNodeInsertBefore(\"1\",\"3\",\"4\")]");
  // b, removed through the navigation node, goes back in before first, alias 4.
  EXPECT_EQ(Body("1"), "<R><a/><b><!--c--><x/></b><first/></R>");
  R("[xml_CreateNode(\"1\",\"1\",\"loose\",\"\")]");  // 6
  // A node with no parent cannot take a sibling, a non-child cannot be removed, and R cannot go
  // into x, its own descendant.
  EXPECT_EQ(Err("[xml_InsertBeforeThis(\"6\",\"5\")]"), "No parent node available on TzuvXMLNode.InsertBeforeThis");
  EXPECT_EQ(Err("[xml_RemoveChild(\"2\",\"6\")]"), "Not found error.");
  EXPECT_EQ(Err("[xml_AppendChild(\"1\",\"2\")]"), "Hierarchy request error.");
}

TEST_F(XmlRoutinesTest, RenameNodeMovesAttributesAndChildren) {
  Doc("<R><old a=\"1\" b=\"2\">t<c/></old><next/></R>");
  R("[xml_SetAutoFormatting(\"1\",\"0\")][GotoAbsoluteNode(\"1\",\"R/old\",\"1\")][xml_GetCurrentNode(\"1\")]");
  // Renaming makes a new element, alias 2, holding the old attributes and children, placed after
  // next. Alias 1 keeps the old element, now empty and detached, so "old0" ends with an empty
  // parent search.
  EXPECT_EQ(R("[xml_RenameNode(\"1\",\"new\")]"), "2");
  EXPECT_EQ(Body("1"), "<R><next/><new a=\"1\" b=\"2\">t<c/></new></R>");
  EXPECT_EQ(R("[xml_NodeName(\"1\")][xml_ChildCount(\"1\")][xml_FindParentElement(\"1\")]"), "old0");
  R("[xml_FindFirstChildElement(\"2\")][GotoRootNode(\"1\")]");  // 3: c
  R("[xml_CurrNodeGetChildByIndex(\"1\",\"1\")][xml_NodeValue(\"4\")]");
  // A comment is renamed by replacing its text: "56" is the new comment's alias, then the renamed
  // one's, which has value renamed and type 8.
  EXPECT_EQ(R("[xml_CreateNode(\"1\",\"8\",\"note\",\"\")][xml_RenameNode(\"5\",\"renamed\")]"), "56");
  EXPECT_EQ(R("[xml_NodeValue(\"6\")][xml_NodeType(\"6\")]"), "renamed8");
  R("[GotoRootNode(\"1\")][xml_GetCurrentNode(\"1\")]");  // 7: R
  // The document element and processing instructions cannot be renamed, and the body stays as
  // before.
  EXPECT_EQ(Err("[xml_RenameNode(\"7\",\"Other\")]"),
            "Invalid Node Type for action (the document element on RenameNode)");
  R("[xml_CreateNode(\"1\",\"7\",\"p\",\"d\")]");  // 8
  EXPECT_EQ(Err("[xml_RenameNode(\"8\",\"q\")]"), "Invalid Node Type for action (NodeType 7 on RenameNode)");
  EXPECT_EQ(Body("1"), "<R><next/><new a=\"1\" b=\"2\">t<c/></new></R>");
}

TEST_F(XmlRoutinesTest, RenameKeepsIndentationOfMovedContent) {
  Doc("<R>\r\n\t<old>\r\n\t\t<c/>\r\n\t</old>\r\n</R>");
  R("[GotoAbsoluteNode(\"1\",\"R/old\",\"1\")][xml_GetCurrentNode(\"1\")][xml_RenameNode(\"1\",\"new\")]");
  // The line breaks and tabs inside the moved content are kept, so the indentation reads the same.
  EXPECT_EQ(Body("1"), "<R>\r\n\t<new>\r\n\t\t<c/>\r\n\t</new>\r\n</R>");
}

TEST_F(XmlRoutinesTest, CloneAndGraftAcrossDocuments) {
  Doc("<Src><p k=\"1\"><q>v</q></p></Src>");
  Doc("<Dst><slot/></Dst>");
  R("[xml_SetAutoFormatting(\"2\",\"0\")][xml_SetAutoFormatting(\"1\",\"0\")]");
  R("[GotoAbsoluteNode(\"1\",\"Src/p\",\"1\")][xml_GetCurrentNode(\"1\")]");  // 1: p in doc 1
  R("[GotoAbsoluteNode(\"2\",\"Dst/slot\",\"1\")][xml_GetCurrentNode(\"2\")]");  // 2: slot in doc 2
  R("[GotoRootNode(\"2\")]");
  // GraftSubTree copies the source node into the target, here across documents; the source stays,
  // and document 2's navigation node moves to slot.
  EXPECT_EQ(R("[xml_GraftSubTree(\"2\",\"1\",\"2\")]"), "1");
  EXPECT_EQ(Body("2"), "<Dst><slot><p k=\"1\"><q>v</q></p></slot></Dst>");
  EXPECT_EQ(Body("1"), "<Src><p k=\"1\"><q>v</q></p></Src>");
  EXPECT_EQ(R("[GetCurrentAbsolutePath(\"2\")]"), "Dst/slot");

  // A deep clone (yes) keeps the children and a shallow one (no) only the attributes, as "101"
  // shows. Clones belong to the source's document, so one can be appended there but not into
  // document 2.
  EXPECT_EQ(R("[xml_CloneNode(\"1\",\"yes\")][xml_CloneNode(\"1\",\"no\")]"), "34");
  EXPECT_EQ(R("[xml_ChildCount(\"3\")][xml_ChildCount(\"4\")][xml_GetAttrValue(\"4\",\"k\")]"), "101");
  R("[GotoRootNode(\"1\")][xml_CurrNodeAppendChild(\"1\",\"3\")]");
  EXPECT_EQ(Body("1"), "<Src><p k=\"1\"><q>v</q></p><p k=\"1\"><q>v</q></p></Src>");
  EXPECT_EQ(Err("[xml_AppendChild(\"2\",\"4\")]"), "Wrong document error.");
}

TEST_F(XmlRoutinesTest, FindRoutines) {
  Doc("<R><L><I id=\"a\"><v>1</v></I><I id=\"b\"><v> 2 </v></I><J id=\"c\"/></L></R>");
  R("[GotoRootNode(\"1\")][xml_GetCurrentNode(\"1\")]");  // 1: R
  RunSteps({
                     {"[xml_FindElement(\"1\",\"v\")][xml_NodeTextContent(\"2\")]", "21"},
                     {"[xml_FindElement(\"1\",\"nothing\")]", ""},
                     {"[xml_FindElementByAttr(\"1\",\"L/I\",\"\",\"id\",\"B\")][xml_FindFirstChildElement(\"3\")]", "34"},
                     {"[xml_NodeTextContent(\"4\")]", " 2 "},
                     {"[xml_FindElementByAttr(\"1\",\"L/I\",\"\",\"id\",\"c\")]", ""},
                     {"[xml_FindElementNameByAttr(\"1\",\"L\",\"id\",\"c\")]", "J"},
                     {"[xml_FindElementNameByAttr(\"1\",\"L\",\"id\",\"zz\")]", ""},
                     {"[xml_FindElementByChildValue(\"1\",\"L/I\",\"v\",\"2\")][xml_GetAttrValue(\"5\",\"id\")]", "5b"},
                     {"[xml_getFirstChildElement(\"3\",\"v\")][xml_NodeName(\"6\")]", "6v"},
                     {"[xml_FindParentElement(\"3\")][xml_NodeName(\"7\")]", "7L"},
                     {"[xml_getFirstChildElement(\"7\",\"I\")][xml_getNextChildElement(\"7\",\"8\")]", "89"},
                     {"[xml_GetAttrValue(\"9\",\"id\")][xml_getNextChildElement(\"7\",\"9\")]", "b"},
                     {"[xml_FindLastChildElement(\"7\")][xml_FindPreviousSiblingElement(\"10\")]", "1011"},
                     {"[xml_NodeName(\"10\")][xml_GetAttrValue(\"11\",\"id\")]", "Jb"},
                     {"[xml_ElementCount(\"7\")][xml_GetElementByIndex(\"7\",\"3\")]", "3"},
                     {"[xml_GetElementByIndex(\"7\",\"2\")][xml_NodeName(\"12\")]", "12J"},
                     {"[xml_FirstChildTypeIndex(\"3\",\"1\")][xml_FirstChildTypeIndex(\"3\",\"4\")]", "0-1"},
                     {"[xml_SetFieldText(\"3\",\"w\",\"new\")][xml_GetFieldText(\"3\",\"w\")]", "new"},
                     {"[xml_SetElementFieldText(\"7\",\"K\",\"f\",\"k\")][xml_GetElementFieldText(\"7\",\"K\",\"f\")]", "k"},
                 });
  // FindElementByChildValue needs a child name to search by.
  EXPECT_EQ(Err("[xml_FindElementByChildValue(\"1\",\"L/I\",\"\",\"2\")]"),
            "The specified node path was invalid (search cannot be empty on FindElementByChildValue)");
}

TEST_F(XmlRoutinesTest, CDATAContentByAlias) {
  Doc("<R><a/></R>");
  R("[xml_SetAutoFormatting(\"1\",\"0\")][GotoAbsoluteNode(\"1\",\"R/a\",\"1\")][xml_GetCurrentNode(\"1\")]");
  // SetCDATAContent replaces the node's section rather than adding another: after two calls the
  // first CDATA child is still at index 0 and only z remains.
  RunSteps({
                     {"[xml_NodeCDATAContent(\"1\")]", ""},
                     {"[xml_SetCDATAContent(\"1\",\"x<y\")][xml_NodeCDATAContent(\"1\")]", "x<y"},
                     {"[xml_SetCDATAContent(\"1\",\"z\")][xml_FirstChildTypeIndex(\"1\",\"4\")]", "0"},
                 });
  EXPECT_EQ(Body("1"), "<R><a><![CDATA[z]]></a></R>");
}

TEST_F(XmlRoutinesTest, ScriptBuildsSavesAndReadsARequest) {
  // The script reads the output file name from outFile and leaves its results in the variables
  // checked below.
  Var("outFile", dir_.Path("request.xml"));
  engine_->SetFileName(kXmlData + "request_script.xml");
  engine_->SetInstructionPath("Build/Request");
  engine_->Run();
  TParserObj& parser = engine_->Parser();
  EXPECT_EQ(parser.GetVariable("saved"), dir_.Path("request.xml"));
  EXPECT_EQ(parser.GetVariable("loaded"), "1");
  EXPECT_EQ(parser.GetVariable("second"), "N2");
  EXPECT_EQ(parser.GetVariable("count"), "3");
  EXPECT_EQ(parser.GetVariable("date"), "2021-03-04");
  EXPECT_EQ(xml_.DocumentCount(), 1u);
  const std::string saved = dir_.Read("request.xml");
  // The ACORD rule kept an empty value from creating its element.
  EXPECT_EQ(saved.find("CustPermId"), std::string::npos);  // no empty value on ACORD
  EXPECT_NE(saved.find("<Policy Seq=\"3\">\r\n\t\t\t<Num>N3</Num>"), std::string::npos) << saved;
}

// --- Conversions and time

TEST_F(XmlRoutinesTest, AcordConversions) {
  // FormatIN turns a month/day/year date into year-month-day and yes into 1, and FormatOUT
  // converts back. Type names ignore case, and an empty value with an unknown type gives empty
  // without raising.
  RunSteps({
                     {"[axml_FormatIN(\"1/2/2020\",\"date\")]", "2020-01-02"},
                     {"[axml_FormatIN(\"yes\",\"BOOL\")]", "1"},
                     {"[axml_FormatOUT(\"2020-01-02\",\"DATE\")]", "01/02/2020"},
                     {"[axml_FormatIN(\"\",\"nonsense\")]", ""},
                 });
  EXPECT_EQ(Err("[axml_FormatIN(\"x\",\"nonsense\")]"),
            "Data type nonsense not recognized in AcordXMLFormatter.FormatToACORDXML.");
}

TEST_F(XmlRoutinesTest, XmlDateTimeUsesTheStandardOffsetInWholeHours) {
  // POSIX TZ strings give the offset west of Greenwich, so EST5 is -05:00. Only the standard
  // offset counts, and in whole hours: the half hours of +05:30 and -03:30 are dropped.
  const std::pair<const char*, const char*> zones[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", "+01:00"},
      {"UTC0", "+00:00"},
      {"EST5EDT,M3.2.0,M11.1.0", "-05:00"},
      {"<+0530>-5:30", "+05:00"},
      {"<-0330>3:30", "-03:00"},
  };
  for (const auto& [zone, suffix] : zones) {
    testsupport::ScopedEnv tz("TZ", zone);
    EXPECT_EQ(TimeZoneSuffix(), suffix) << zone;
    const std::string value = R("[XMLDATETIME(\"ignored\")]");
    // yyyy-mm-ddThh:nn:ss followed by the offset
    const std::string shape = "dddd-dd-ddTdd:dd:dd";
    // The 19 characters of date and time are followed by the 6 of the offset.
    ASSERT_EQ(value.size(), shape.size() + 6) << value;
    for (std::size_t i = 0; i < shape.size(); ++i)
      EXPECT_EQ(shape[i] == 'd' ? (std::isdigit(static_cast<unsigned char>(value[i])) ? 'd' : '?') : value[i],
                shape[i]) << value;
    EXPECT_EQ(value.substr(19), suffix);
  }
  // Each ScopedEnv has put TZ back by now; tzset makes the C library read it again so later tests
  // do not keep the last zone.
  tzset();
}

}  // namespace
}  // namespace zuv
