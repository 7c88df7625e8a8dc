#include "foundation/xml_document.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/logger.h"
#include "foundation/xml_paths.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "support/message_of.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

// Nine levels of entities, each holding ten of the one before: a billion "lol"s when expanded.
std::string BillionLaughs() {
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    bomb += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) bomb += "&l" + std::to_string(i - 1) + ";";
    bomb += "\">";
  }
  return bomb + "]><l>&l9;</l>";
}

constexpr const char* kPolicy =
    "<Policy><Item><Name> Car </Name></Item><Item><Name>Boat</Name></Item></Policy>";

TEST(XmlDocumentTest, AbsolutePathsWithOrWithoutTheRoot) {
  TzuvXMLDocument doc;
  doc.StringToDOM(kPolicy);
  for (const char* path :
       {"/Policy/Item/Name", "Policy/Item/Name", "/Item/Name", "Item/Name", "/policy/Item/Name",
        "//Policy/Item/Name"}) {
    TzuvXMLNode* name = doc.GetElement(path);
    ASSERT_NE(name, nullptr) << path;
    EXPECT_EQ(name->TextContent(), " Car ") << path;
  }
  EXPECT_EQ(doc.GetElement("policy/item/Name"), nullptr);
  EXPECT_EQ(doc.GetElement(""), nullptr);
  EXPECT_EQ(doc.GetElement("Policy")->DomNode(), doc.DocumentElement()->DomNode());
  EXPECT_EQ(doc.GetElement("/POLICY")->DomNode(), doc.DocumentElement()->DomNode());
  EXPECT_FALSE(doc.PathExists("Policy"));
  EXPECT_TRUE(doc.PathExists("/Policy/Item"));
  EXPECT_TRUE(doc.PathExists("Item/Name"));
  EXPECT_EQ(doc.ReadField("/Policy"), "Car Boat");  // trimmed at both ends only
  EXPECT_EQ(doc.ReadField("Item/Name"), "Car");
  EXPECT_EQ(doc.ReadField("Item/None"), "");
  // Every wrapper those calls made is released again.
  EXPECT_GT(doc.DocumentElement()->ActiveNodeCount(), 0u);
  doc.DocumentElement()->ClearNodes();
  doc.ReadField("Item/Name");
  EXPECT_EQ(doc.DocumentElement()->ActiveNodeCount(), 0u);
}

TEST(XmlDocumentTest, WriteFieldCreatesThenReplaces) {
  TzuvXMLDocument doc;
  doc.StringToDOM(MakeXMLShell("", "Policy"));
  doc.DomDocument()->SetAutoFormatting(false);
  doc.WriteField("/Policy/Item/Name", "Car");
  doc.WriteField("Item/Value", "1");
  doc.WriteField("Item/Name", "Boat");
  EXPECT_EQ(doc.DocumentElement()->OuterXml(),
            "<Policy>\r\n<Item><Name>Boat</Name><Value>1</Value></Item></Policy>");
  // The root's name alone is a child of that name for CreatePath.
  doc.CreatePath("Policy");
  EXPECT_TRUE(doc.PathExists("Policy/Policy"));
  EXPECT_EQ(MessageOf([&] { doc.CreatePath(""); }),
            "The specified node path was invalid (Empty path string on CreatePath)");
}

TEST(XmlDocumentTest, OutputFormIsUtf8WithCrLfAndTheDeclaredParts) {
  TzuvXMLDocument doc;
  doc.StringToDOM(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\r\n"
      "<!DOCTYPE Doc>\r\n<Doc a=\"x&#10;y\">\r\n\tline&#13;\xC3\xA9</Doc>\r\n");
  EXPECT_EQ(doc.DOMToBytes(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><!DOCTYPE Doc>"
            "<Doc a=\"x&#10;y\">\r\n\tline&#13;\xC3\xA9</Doc>");
  doc.StringToDOM("<?xml version=\"1.0\" standalone='no'?><a/>");
  EXPECT_EQ(doc.DOMToBytes(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><a/>");
  doc.StringToDOM("<a/>");
  EXPECT_EQ(doc.DOMToBytes(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>");
}

TEST(XmlDocumentTest, TextFormHoldsTheUtf8BytesAsAnsiCharacters) {
  TzuvXMLDocument doc;
  doc.StringToDOM("<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>caf\xC3\xA9</r>");
  // é read from the declared code page; written as its two UTF-8 bytes, each shown as the
  // code-page character of that byte.
  EXPECT_EQ(doc.ReadField("/r"), "caf\xC3\xA9");
  const std::string text = doc.DOMToString();
  EXPECT_NE(text.find("caf\xC3\x83\xC2\xA9</r>"), std::string::npos);
  EXPECT_EQ(doc.DocumentElement()->OuterXml(), "<r>caf\xC3\x83\xC2\xA9</r>");
  TzuvXMLDocument back;
  back.StringToDOM(text);
  EXPECT_EQ(back.ReadField("/r"), "caf\xC3\xA9");
  // Typed text outside ASCII reaches the parser as code-page bytes, which are not UTF-8.
  EXPECT_EQ(MessageOf([&] { back.StringToDOM("<r>caf\xC3\xA9</r>"); }), "Parser error.");
  EXPECT_EQ(back.ReadField("/r"), "caf\xC3\xA9");
}

// A text parsed in its own buffer gives the document StringToDOM gives, or its message, and
// is whole again afterwards, whichever way the parse went.
TEST(XmlDocumentTest, ATextParsedInItsOwnBufferIsGivenBackUnchanged) {
  const std::string kCases[] = {
      "<r>plain</r>",
      // Bytes one per character: Latin-1 declared, UTF-8 undeclared, C1 bytes of Windows-1252.
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Jos\xC3\xA9 M\xC3\xBCller</r>",
      "<r>Zo\xC3\x83\xC2\xAB Dvo\xC3\x85\xC2\x99\xC3\x83\xC2\xA1k</r>",
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\xC2\x80 \xC2\x9F \xC3\xBF</r>",
      // A character above U+00FF (the text form of the euro sign): parsed the usual way.
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\xE2\x82\xAC</r>",
      // Malformed: the same message, nothing bound.
      "<r>Jos\xC3\xA9</x>",
      "<r>\xC3\xA9",
  };
  for (const std::string& text : kCases) {
    SCOPED_TRACE(text);
    TzuvXMLDocument expected;
    const std::string expectedMessage = MessageOf([&] { expected.StringToDOM(text); });
    TzuvXMLDocument doc;
    std::string borrowed = text;
    const char* buffer = borrowed.data();
    EXPECT_EQ(MessageOf([&] { doc.StringToDOMBorrowing(borrowed); }), expectedMessage);
    EXPECT_EQ(borrowed, text);
    EXPECT_EQ(borrowed.data(), buffer);
    if (expectedMessage == "(no exception)") {
      EXPECT_EQ(doc.DOMToBytes(), expected.DOMToBytes());
    }
  }
}

TEST(XmlDocumentTest, ProcessingInstructions) {
  TzuvXMLDocument doc;
  doc.StringToDOM("<?Proc a=1?><r/><?after b=2?>");
  EXPECT_EQ(doc.FindPIByTargetName("PROC")->PIData(), "a=1");
  EXPECT_EQ(doc.FindPIByTargetName("After")->PIData(), "b=2");
  EXPECT_EQ(doc.FindPIByTargetName("none"), nullptr);
  doc.AddProcessingInstruction("InstructionProcessor", "Init=\"True\"");
  EXPECT_EQ(doc.DOMToBytes(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?Proc a=1?>"
            "<?InstructionProcessor Init=\"True\"?><r/><?after b=2?>");
}

TEST(XmlDocumentTest, FileErrorsAndMessages) {
  testsupport::TempDir dir;
  TzuvXMLDocument doc;
  EXPECT_EQ(MessageOf([&] { doc.LoadFile(); }), "File name not specified on TzuvXMLDocument.Load");
  EXPECT_EQ(MessageOf([&] { doc.SaveFile(); }), "File name not specified on TzuvXMLDocument.Save");
  const std::string missing = dir.Path("missing.xml");
  EXPECT_EQ(MessageOf([&] { doc.LoadFile(missing); }),
            "The specified file (" + missing + ") does not exist or could not be found");
  EXPECT_EQ(doc.FileName(), missing);
  EXPECT_THROW(doc.LoadFile(missing), EzuvXMLDocException);
  EXPECT_EQ(MessageOf([&] { doc.StringToDOM(""); }), "Empty string.");
  EXPECT_THROW(doc.StringToDOM(""), EAccessViolation);
  EXPECT_EQ(MessageOf([&] { doc.LoadFromStream(nullptr); }), "Stream not specified.");
  EXPECT_EQ(MessageOf([&] { doc.SaveToStream(nullptr); }), "Stream not specified.");
}

TEST(XmlDocumentTest, BeforeTheFirstLoadNothingIsBound) {
  TzuvXMLDocument doc;
  EXPECT_FALSE(doc.DocumentElement()->AssociatedToDOMNode());
  EXPECT_FALSE(doc.DomDocument()->AssociatedToDOMNode());
  EXPECT_EQ(doc.GetElement("/a"), nullptr);
  EXPECT_EQ(doc.ReadField("a"), "");
  EXPECT_FALSE(doc.PathExists("a"));
  EXPECT_EQ(doc.FindPIByTargetName("x"), nullptr);
  EXPECT_EQ(MessageOf([&] { doc.DOMToString(); }), "Source node not specified.");
  EXPECT_EQ(MessageOf([&] { doc.DomDocument()->CreateXMLElement("a"); }),
            "Source node not specified.");
  EXPECT_EQ(MessageOf([&] { doc.CreatePath("a"); }),
            "No source node specified on TzuvXMLNode.AppendChild");
}

TEST(XmlDocumentTest, SaveAndLoadThroughPathTexts) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv drive("ZUV_DRIVE_Q", dir.Path().c_str());
  TzuvXMLDocument doc;
  doc.StringToDOM(MakeXMLShell("<?xml version=\"1.0\"?>", "Settings"));
  doc.WriteField("Section/Key", "caf\xC3\xA9 & more");
  doc.SaveFile("Q:\\saved.xml");
  const std::string bytes = dir.Read("saved.xml");
  EXPECT_EQ(bytes,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Settings>\r\n"
            "\t<Section>\r\n\t\t<Key>caf\xC3\xA9 &amp; more</Key>\r\n\t</Section>\r\n</Settings>");
  TzuvXMLDocument again;
  again.LoadFile("q:\\SAVED.XML");  // a drive letter and a name in another case
  EXPECT_EQ(again.ReadField("Section/Key"), "caf\xC3\xA9 & more");
  EXPECT_EQ(again.DOMToBytes(), bytes);
  // The file name is remembered for both directions.
  again.WriteField("Section/Key", "2");
  again.SaveFile();
  EXPECT_NE(dir.Read("saved.xml").find("<Key>2</Key>"), std::string::npos);
}

TEST(XmlDocumentTest, StreamsRoundTrip) {
  TzuvXMLDocument doc;
  std::istringstream in("\xEF\xBB\xBF<r><a>1</a></r>");  // a byte-order mark is read, not written
  doc.LoadFromStream(&in);
  std::ostringstream out;
  doc.SaveToStream(&out);
  EXPECT_EQ(out.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a>1</a></r>");
}

TEST(XmlDocumentTest, Utf16InputIsWrittenAsUtf8) {
  const std::string ascii = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>x</r>";
  std::string utf16 = "\xFF\xFE";
  for (char c : ascii) {
    utf16 += c;
    utf16 += '\0';
  }
  TzuvXMLDocument doc;
  std::istringstream in(utf16);
  doc.LoadFromStream(&in);
  EXPECT_EQ(doc.DOMToBytes(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>x</r>");
}

TEST(XmlDocumentTest, SaveRetriesThreeTimesThenRaises) {
  testsupport::TempDir dir;
  TzuvXMLDocument doc;
  doc.StringToDOM("<r/>");
  doc.SetSaveRetryDelayMs(100);
  const auto start = std::chrono::steady_clock::now();
  // A folder that does not exist: the file can never be created.
  EXPECT_THROW(doc.SaveFile(dir.Path("no/such/folder/f.xml")), platform::FileError);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(200));  // two pauses
  EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
}

TEST(XmlDocumentTest, FailedLoadKeepsTheContentAndNamesTheFile) {
  testsupport::TempDir dir;
  const std::string bad = dir.Write("bad.xml", "<r><open></r>");
  TzuvXMLDocument doc;
  doc.StringToDOM("<kept>yes</kept>");
  CreateGlobalLogger();
  GlobalLogger()->SetDenyDiskWrite(true);
  GlobalLogger()->ClearLog();
  EXPECT_EQ(MessageOf([&] { doc.LoadFile(bad); }), "Parser error. Error reading file " + bad);
  EXPECT_THROW(doc.LoadFile(bad), EParserException);
  EXPECT_EQ(doc.ReadField("/kept"), "yes");
  // The parser's own words go to the log, not into the message.
  std::string log;
  for (const std::string& line : GlobalLogger()->Lines()) log += line + "\n";
  EXPECT_NE(log.find("XML parser error:"), std::string::npos);
  EXPECT_NE(log.find("mismatch"), std::string::npos);
  FreeGlobalLogger();
  // Without a logger the failure is the same.
  EXPECT_EQ(MessageOf([&] { doc.StringToDOM("<r>"); }), "Parser error.");
}

TEST(XmlDocumentTest, BadInputGivesParserErrors) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  const std::string bomb = BillionLaughs();
  const std::string hugeName = "<" + std::string(60000, 'n') + "/>";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"truncated", "<r><a>text</a"},
      {"malformed", "<r><a></b></r>"},
      {"two roots", "<r/><s/>"},
      {"blank", "  \r\n "},
      {"text only", "just text"},
      {"bad UTF-8", "<r>\xFF\xFE\xFD</r>"},
      {"unsupported encoding", "<?xml version=\"1.0\" encoding=\"x-no-such\"?><r/>"},
      {"undeclared entity", "<r>&nope;</r>"},
      {"deep nesting", deep},
      {"entity expansion", bomb},
      {"name over the parser's limit", hugeName},
      {"NUL byte", std::string("<r>a\0b</r>", 10)},
  };
  for (const auto& [label, text] : cases) {
    TzuvXMLDocument doc;
    doc.StringToDOM("<before/>");
    std::istringstream in(text);
    EXPECT_EQ(MessageOf([&] { doc.LoadFromStream(&in); }), "Parser error.") << label;
    EXPECT_EQ(doc.DocumentElement()->NodeName(), "before") << label;
  }
}

// A document built deeper than the parser's old limit of 256 levels reads back, from a file
// and from its text form, while entity expansion and outside reads stay refused.
TEST(XmlDocumentTest, DeepDocumentsReadBackWhileEntityExpansionStaysRefused) {
  testsupport::TempDir dir;
  constexpr int kLevels = 2500;
  std::string path;
  for (int i = 0; i < kLevels; ++i) path += "a/";
  TzuvXMLDocument doc;
  doc.StringToDOM("<r/>");
  doc.WriteField(path, "bottom");
  const std::string file = dir.Path("deep.xml");
  doc.SaveFile(file);
  TzuvXMLDocument fromFile;
  fromFile.LoadFile(file);
  EXPECT_EQ(fromFile.ReadField(path), "bottom");
  EXPECT_EQ(fromFile.DOMToBytes(), doc.DOMToBytes());
  TzuvXMLDocument fromText;
  fromText.StringToDOM(doc.DOMToString());
  EXPECT_EQ(fromText.GetElement(path)->Level(), kLevels + 1);

  const std::string bomb = BillionLaughs();
  const std::string secret = dir.Write("secret.txt", "TOP-SECRET");
  const std::string outside =
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>a&x;b</r>";
  for (int round = 0; round < 2; ++round) {
    TzuvXMLDocument other;
    std::istringstream in(bomb);
    EXPECT_EQ(MessageOf([&] { other.LoadFromStream(&in); }), "Parser error.");
    other.StringToDOM(outside);
    EXPECT_EQ(other.ReadField("/r"), "ab");
    other.StringToDOM(doc.DOMToString());  // and again after a deep document
  }
}

// The depth the layer reads is the depth it builds: one level more is refused on both sides.
TEST(XmlDocumentTest, DepthLimitHoldsForReadingAndBuilding) {
  TzuvXMLDocument doc;
  doc.StringToDOM("<r/>");
  doc.DomDocument()->SetAutoFormatting(false);
  std::string path;
  for (int i = 1; i < kXmlMaxDepth; ++i) path += "a/";
  TzuvXMLNode* deepest = doc.CreatePath(path);
  EXPECT_EQ(deepest->Level(), kXmlMaxDepth);
  TzuvXMLDocument again;
  again.StringToDOM(doc.DOMToString());
  EXPECT_EQ(again.GetElement(path)->Level(), kXmlMaxDepth);
  const std::string tooDeep =
      "Element nesting deeper than " + std::to_string(kXmlMaxDepth) + " levels.";
  EXPECT_EQ(MessageOf([&] { deepest->CreatePath("b"); }), tooDeep);
  EXPECT_EQ(MessageOf([&] { doc.CreatePath(path + "b/c"); }), tooDeep);
  // A subtree that would end too deep is refused when it is inserted, and nothing moves.
  TzuvXMLNode* loose = doc.DomDocument()->CreateXMLElement("x");
  loose->CreatePath("y/z");
  TzuvXMLNode* parent = deepest->ParentNode();
  EXPECT_EQ(MessageOf([&] { parent->AppendChild(loose); }), tooDeep);
  EXPECT_EQ(loose->ParentNode(), nullptr);
  EXPECT_EQ(doc.DOMToBytes(), again.DOMToBytes());
  // Text one level more is written and read as it was.
  deepest->SetTextContent("t");
  again.StringToDOM(doc.DOMToString());
  EXPECT_EQ(again.ReadField(path), "t");
  std::string input;
  for (int i = 0; i <= kXmlMaxDepth; ++i) input += "<a>";
  for (int i = 0; i <= kXmlMaxDepth; ++i) input += "</a>";
  EXPECT_EQ(MessageOf([&] { again.StringToDOM(input); }), "Parser error.");
}

// Saving writes every character UTF-8 holds as itself, also in attribute values of a document
// that declared no encoding, so that a second save gives the bytes of the first.
TEST(XmlDocumentTest, SavesWriteUtf8TextAndRepeatByteForByte) {
  testsupport::TempDir dir;
  const std::string first =
      dir.Write("first.xml", "<r a=\"caf\xC3\xA9\" b=\"&#x20AC;\">\xC3\xA9</r>");
  TzuvXMLDocument doc;
  doc.LoadFile(first);
  doc.DocumentElement()->SetAttributeValue("c", "\xC3\xBC");
  const std::string second = dir.Path("second.xml");
  doc.SaveFile(second);
  const std::string saved = dir.Read("second.xml");
  EXPECT_EQ(saved,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<r a=\"caf\xC3\xA9\" b=\"\xE2\x82\xAC\" c=\"\xC3\xBC\">\xC3\xA9</r>");
  TzuvXMLDocument again;
  again.LoadFile(second);
  again.SaveFile(dir.Path("third.xml"));
  EXPECT_EQ(dir.Read("third.xml"), saved);
  // The text form shows the two code-page characters of each UTF-8 e-acute.
  EXPECT_NE(doc.DOMToString().find("a=\"caf\xC3\x83\xC2\xA9\""), std::string::npos);
  TzuvXMLDocument typed;
  typed.StringToDOM("<r/>");
  typed.DocumentElement()->SetAttributeValue("a", "\xC3\xA9");
  EXPECT_EQ(typed.DOMToBytes(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"\xC3\xA9\"/>");
}

// Namespace declarations are written escaped like every attribute value and read back the same.
TEST(XmlDocumentTest, NamespaceDeclarationsAreEscaped) {
  TzuvXMLDocument doc;
  doc.StringToDOM("<r xmlns=\"a&amp;b\" xmlns:p=\"&lt;&#9;&#10;&quot;'&gt;\"><p:x/></r>");
  const std::string bytes = doc.DOMToBytes();
  EXPECT_EQ(bytes,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<r xmlns=\"a&amp;b\" xmlns:p=\"&lt;&#9;&#10;&quot;'&gt;\"><p:x/></r>");
  TzuvXMLDocument again;
  std::istringstream in(bytes);
  again.LoadFromStream(&in);
  EXPECT_EQ(again.DocumentElement()->GetAttributeValue("xmlns"), "a&b");
  EXPECT_EQ(again.DocumentElement()->GetAttributeValue("xmlns:p"), "<\t\n\"'>");
  EXPECT_EQ(again.DOMToBytes(), bytes);
  // A declaration changed through the layer is written the same way; the element alone too.
  again.DocumentElement()->SetAttributeValue("xmlns", "x<y");
  EXPECT_EQ(again.DocumentElement()->OuterXml(),
            "<r xmlns=\"x&lt;y\" xmlns:p=\"&lt;&#9;&#10;&quot;'&gt;\"><p:x/></r>");
  EXPECT_EQ(again.DocumentElement()->GetAttributeValue("xmlns"), "x<y");
}

// Names are checked whole: bytes that are not UTF-8, wherever they stand, make a name invalid
// and nothing is changed.
TEST(XmlDocumentTest, NamesWithBytesThatAreNotUtf8AreRefused) {
  TzuvXMLDocument doc;
  doc.StringToDOM("<r/>");
  doc.DomDocument()->SetAutoFormatting(false);
  TzuvXMLNode* root = doc.DocumentElement();
  const std::string before = doc.DOMToBytes();
  for (const std::string& name :
       {std::string("a\xFF><x/><b"), std::string("\xC3(x"), std::string("ab\xE9"),
        std::string("a\xED\xA0\x80"), std::string("a\xC0\xAF")}) {
    EXPECT_EQ(MessageOf([&] { doc.DomDocument()->CreateXMLElement(name); }),
              "Invalid character error.");
    EXPECT_EQ(MessageOf([&] { root->SetAttributeValue(name, "v"); }), "Invalid character error.");
    EXPECT_EQ(MessageOf([&] { doc.WriteField("ok/" + name + "/c", "v"); }),
              "Invalid character error.");
    EXPECT_EQ(MessageOf([&] { doc.AddProcessingInstruction(name, "d"); }),
              "Invalid character error.");
  }
  EXPECT_EQ(doc.DOMToBytes(), before);
  // Names outside ASCII in valid UTF-8 are names like any other.
  doc.WriteField("caf\xC3\xA9/\xE2\x84\xAB", "v");
  root->SetAttributeValue("\xC3\xA9t\xC3\xA9", "x");
  TzuvXMLDocument again;
  again.StringToDOM(doc.DOMToString());
  EXPECT_EQ(again.ReadField("caf\xC3\xA9/\xE2\x84\xAB"), "v");
  EXPECT_EQ(again.DocumentElement()->GetAttributeValue("\xC3\xA9t\xC3\xA9"), "x");
}

// The parser reads names with namespace rules: a name with more than one colon does not read
// back, so it is refused for elements and attributes; a prefixed name is a name like others.
TEST(XmlDocumentTest, NamesWithMoreThanOneColonAreRefused) {
  TzuvXMLDocument doc;
  doc.StringToDOM("<r xmlns:p=\"urn:p\"/>");
  doc.DomDocument()->SetAutoFormatting(false);
  TzuvXMLNode* root = doc.DocumentElement();
  const std::string before = doc.DOMToBytes();
  for (const char* name : {"a:b:c", "p::x", "::"}) {
    EXPECT_EQ(MessageOf([&] { doc.DomDocument()->CreateXMLElement(name); }),
              "Invalid character error.") << name;
    EXPECT_EQ(MessageOf([&] { root->SetAttributeValue(name, "v"); }), "Invalid character error.")
        << name;
    EXPECT_EQ(MessageOf([&] { doc.WriteField(std::string("ok/") + name, "v"); }),
              "Invalid character error.") << name;
  }
  EXPECT_EQ(doc.DOMToBytes(), before);
  doc.WriteField("p:x", "1");
  root->SetAttributeValue("p:a", "2");
  TzuvXMLDocument again;
  again.StringToDOM(doc.DOMToString());
  EXPECT_EQ(again.ReadField("p:x"), "1");
  EXPECT_EQ(again.DocumentElement()->GetAttributeValue("p:a"), "2");
}

// Attribute defaults declared in the document's own DTD are written escaped, so the document
// reads back with the same defaults.
TEST(XmlDocumentTest, DeclaredAttributeDefaultsAreWrittenEscaped) {
  TzuvXMLDocument doc;
  doc.StringToDOM("<!DOCTYPE r [<!ATTLIST r a CDATA \"x&#34;y'&lt;&amp;&#9;z\">]><r/>");
  const std::string bytes = doc.DOMToBytes();
  TzuvXMLDocument again;
  std::istringstream in(bytes);
  ASSERT_EQ(MessageOf([&] { again.LoadFromStream(&in); }), "(no exception)") << bytes;
  EXPECT_EQ(again.DOMToBytes(), bytes);
  EXPECT_EQ(again.DocumentElement()->GetAttributeValue("a"), "x\"y'<&\tz");
  // A default that does not fit its declared type is dropped by the parser; the declaration
  // is written without it and reads back.
  doc.StringToDOM(
      "<!DOCTYPE r [<!ATTLIST r s (a|b) \"c+d\" n NMTOKEN \"x y\">]><r/>");
  const std::string dropped = doc.DOMToBytes();
  std::istringstream in2(dropped);
  ASSERT_EQ(MessageOf([&] { again.LoadFromStream(&in2); }), "(no exception)") << dropped;
  EXPECT_EQ(again.DOMToBytes(), dropped);
}

// Only regular files are read: a device, a pipe or a folder is refused at once, saying so.
TEST(XmlDocumentTest, FilesThatAreNotRegularAreRefusedSayingSo) {
  testsupport::TempDir dir;
  TzuvXMLDocument doc;
  doc.StringToDOM("<kept/>");
  const auto notRegular = [](const std::string& name) {
    return "The specified file (" + name + ") is not a regular file";
  };
  ASSERT_EQ(MessageOf([&] { doc.LoadFile("/dev/null"); }), notRegular("/dev/null"));
  EXPECT_EQ(MessageOf([&] { doc.LoadFile(dir.Path()); }), notRegular(dir.Path()));
  EXPECT_EQ(MessageOf([&] { doc.LoadFile(dir.Path("missing.xml")); }),
            "The specified file (" + dir.Path("missing.xml") + ") does not exist or could not be found");
  const std::string fifo = dir.Path("pipe.xml");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Should the load wait for a writer, one comes after a minute with nothing to say.
  std::promise<void> finished;
  std::thread writer([&fifo, done = finished.get_future()] {
    if (done.wait_for(std::chrono::minutes(1)) == std::future_status::ready) return;
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  });
  const auto start = std::chrono::steady_clock::now();
  const std::string message = MessageOf([&] { doc.LoadFile(fifo); });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  finished.set_value();
  writer.join();
  EXPECT_EQ(message, notRegular(fifo));
  EXPECT_LT(elapsed, std::chrono::seconds(30));  // refused at once, not when the writer came
  EXPECT_EQ(MessageOf([&] { doc.LoadFile("/dev/zero"); }), notRegular("/dev/zero"));
  EXPECT_EQ(doc.DocumentElement()->NodeName(), "kept");
}

TEST(XmlDocumentTest, NothingOutsideTheBytesIsRead) {
  testsupport::TempDir dir;
  const std::string secret = dir.Write("secret.txt", "TOP-SECRET");
  const std::string dtd = dir.Write("ext.dtd", "<!ENTITY ext \"FROM-DTD\"><!ATTLIST r d CDATA \"dflt\">");
  TzuvXMLDocument doc;
  doc.StringToDOM("<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>a&x;b</r>");
  EXPECT_EQ(doc.ReadField("/r"), "ab");
  EXPECT_EQ(doc.DOMToBytes().find("TOP-SECRET"), std::string::npos);
  // A local external DTD is not read either: its entity stays an unresolved reference and
  // its defaults do not appear.
  doc.StringToDOM("<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r>&ext;</r>");
  EXPECT_EQ(doc.ReadField("/r"), "");
  EXPECT_EQ(doc.DocumentElement()->GetAttributeValue("d"), "");
  EXPECT_FALSE(doc.DocumentElement()->ResolveEntityReferences(TzuvEntityResolveOption::eroReplace));
  EXPECT_NE(doc.DOMToBytes().find("<r>&ext;</r>"), std::string::npos);
  // Nor is anything fetched over the network (a closed local port would hang or fail).
  doc.StringToDOM(
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
      "\"http://127.0.0.1:9/xhtml1-strict.dtd\"><html><p>&nbsp;x</p></html>");
  EXPECT_EQ(doc.ReadField("p"), "x");
  EXPECT_EQ(doc.DocumentElement()->GetAttributeValue("xmlns"), "");
}

TEST(XmlDocumentTest, ReloadKeepsEarlierWrappersWorking) {
  TzuvXMLDocument doc;
  doc.StringToDOM("<old><a>1</a></old>");
  TzuvXMLNode* oldA = doc.GetElement("a");
  TzuvXMLNode* factoryMade = doc.DomDocument()->CreateXMLElement("loose");
  doc.DomDocument()->SetAutoFormatting(false);
  doc.StringToDOM("<new><b>2</b></new>");
  EXPECT_EQ(doc.DocumentElement()->NodeName(), "new");
  EXPECT_EQ(oldA->TextContent(), "1");  // held by the (rebound) document element wrapper
  EXPECT_EQ(factoryMade->NodeName(), "loose");
  EXPECT_EQ(doc.ReadField("b"), "2");
  doc.ReleaseNode(oldA);
  doc.DomDocument()->ReleaseNode(factoryMade);  // the old tree can go now
  doc.StringToDOM("<third/>");
  EXPECT_EQ(doc.DOMToBytes(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><third/>");
}

TEST(XmlDocumentTest, ClearEmptiesTheDocument) {
  TzuvXMLDocument doc;
  doc.StringToDOM("<?xml version=\"1.0\" standalone=\"yes\"?><r><a/></r>");
  TzuvXMLNode* fromFactory = doc.DomDocument()->CreateXMLElement("kept");
  doc.GetElement("a");
  doc.Clear();
  EXPECT_EQ(doc.DocumentElement()->ActiveNodeCount(), 0u);
  EXPECT_FALSE(doc.DocumentElement()->AssociatedToDOMNode());
  EXPECT_EQ(fromFactory->NodeName(), "kept");
  EXPECT_EQ(doc.DOMToBytes(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
  // New nodes can be made in the emptied document.
  doc.AddProcessingInstruction("p", "1");
  TzuvXMLNode* root = doc.DomDocument()->CreateXMLElement("fresh");
  doc.DomDocument()->AppendChild(root);
  EXPECT_EQ(doc.DOMToBytes(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><?p 1?><fresh/>");
}

TEST(XmlDocumentTest, ImportCopiesFromAnotherDocument) {
  TzuvXMLDocument source;
  source.StringToDOM("<s><item k='v &amp; w'><x>1</x></item></s>");
  TzuvXMLDocument target;
  target.StringToDOM("<t/>");
  target.DomDocument()->SetAutoFormatting(false);
  TzuvXMLNode* copy = target.ImportNode(source.GetElement("item"), true);
  target.DocumentElement()->AppendChild(copy);
  TzuvXMLNode* attr = target.ImportNode(source.GetElement("item")->GetAttributeNode("k"), false);
  EXPECT_EQ(attr->NodeValue(), "v & w");
  source.StringToDOM("<gone/>");  // the copy does not depend on the source
  EXPECT_EQ(target.DocumentElement()->OuterXml(), "<t><item k=\"v &amp; w\"><x>1</x></item></t>");
}

TEST(XmlDocumentTest, ShippedFileLoadsChangesAndSavesInItsExpectedForm) {
  const std::string folder = std::string(ZUV_TEST_DATA_DIR) + "/xml/";
  TzuvXMLDocument doc;
  doc.LoadFile(folder + "instructions.xml");
  TzuvXMLNode* pi = doc.FindPIByTargetName("instructionprocessor");
  ASSERT_NE(pi, nullptr);
  EXPECT_EQ(pi->PIData(), "Init=\"True\" InitPath=\"Modules/Init\"");
  EXPECT_EQ(doc.ReadField("/Upvex/Modules/Init/S"), "[SetVar(\"Owner\",\"Harwelt Software\")]");
  TzuvXMLNode* connect = doc.DocumentElement()->FindElementByAttribute("Modules/Module", "name", "connect");
  ASSERT_NE(connect, nullptr);
  EXPECT_EQ(connect->GetAttributeValue("enabled"), "1");
  EXPECT_EQ(connect->GetElement("Request")->CDATAContent(), "<Ping/> & more");
  EXPECT_EQ(connect->GetFieldText("Note"), "caf\xC3\xA9 & cr\xC3\xA8me");
  TzuvXMLNode* added = doc.CreatePath("Modules/Module");
  added->SetAttributeValue("name", "Upload");
  added->SetFieldText("S", "[Run()]");
  added->AddComment("added by the test");
  doc.DocumentElement()->GetElement("Modules/Init")->RemoveChild(
      doc.DocumentElement()->GetElement("Modules/Init/S"));
  testsupport::TempDir dir;
  doc.SaveFile(dir.Path("out.xml"));
  EXPECT_EQ(dir.Read("out.xml"), platform::ReadFileBytes(folder + "instructions.expected.xml"));
}

// Damaged copies of a real file (bytes flipped, cut, doubled) either load or raise the
// parser's error; whatever loads can be walked, written and read back.
TEST(XmlDocumentTest, DamagedFilesLoadOrFailCleanly) {
  const std::string original =
      platform::ReadFileBytes(std::string(ZUV_TEST_DATA_DIR) + "/xml/instructions.xml");
  std::mt19937 random(1214);
  int loaded = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bytes = original;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      const std::size_t at = random() % bytes.size();
      switch (random() % 4) {
        case 0: bytes[at] = static_cast<char>(random() % 256); break;
        case 1: bytes.resize(at); break;
        case 2: bytes.insert(at, bytes.substr(at, random() % 40)); break;
        case 3: bytes.erase(at, random() % 8); break;
      }
    }
    TzuvXMLDocument doc;
    std::istringstream in(bytes);
    try {
      doc.LoadFromStream(&in);
    } catch (const EParserException&) {
      continue;
    }
    ++loaded;
    int elements = 0;
    doc.DomDocument()->TraverseElements([&](TzuvXMLNode* node) {
      node->TextContent();
      return ++elements > 0;
    });
    TzuvXMLDocument again;
    EXPECT_NO_THROW(again.StringToDOM(doc.DOMToString())) << "round " << round;
  }
  EXPECT_GT(loaded, 0);
}

// Text that XML cannot hold is made safe as it enters the tree, so that a written document
// always reads back.
TEST(XmlDocumentTest, TextXmlCannotHoldIsReplaced) {
  TzuvXMLDocument doc;
  doc.StringToDOM("<r/>");
  doc.DomDocument()->SetAutoFormatting(false);
  doc.WriteField("a", std::string("x\xFF y \x01 z\0w \xC3\xA9", 13));
  doc.DocumentElement()->SetAttributeValue("b", "\xC3(");
  doc.DocumentElement()->AddCDATASection("\x02");
  doc.DocumentElement()->GetElement("a")->AddComment("a--b-");
  doc.AddProcessingInstruction("p", "x?>y");
  TzuvXMLDocument again;
  again.StringToDOM(doc.DOMToString());
  EXPECT_EQ(again.ReadField("a"), "x\xEF\xBF\xBD y \xEF\xBF\xBD z\xEF\xBF\xBDw \xC3\xA9");
  EXPECT_EQ(again.DocumentElement()->GetAttributeValue("b"), "\xEF\xBF\xBD(");
  EXPECT_EQ(again.DocumentElement()->CDATAContent(), "\xEF\xBF\xBD");
  EXPECT_EQ(again.DocumentElement()->FirstChild()->NodeValue(), "a- -b- ");
  EXPECT_EQ(again.FindPIByTargetName("p")->PIData(), "x? >y");
}

}  // namespace
}  // namespace zuv
