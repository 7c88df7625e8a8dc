/*
 * Tests the upload routines that a script reaches through the transformer's instruction processor.
 * These routines fill the main window's carrier combo and settings grid, save the grid back to the
 * user layer with marked rows scrambled, restore shipped defaults, clear, switch pages, close, and
 * turn text into page files that the window's browsers show. Each test builds a TfrmMain, starts
 * the transformer on it, and runs bracketed statements through Run, which turns a thrown error
 * into its message so that results compare as text. Later tests check how page files are named and
 * created in the temporary folder, and how a folder that takes no page file is reported.
 */
#include "upvex/gui/upload_routines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fmt/format.h>
#include <regex>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/ui/ui_instruction_processor.h"
#include "foundation/scrambler.h"
#include "foundation/settings.h"
#include "support/file_modes.h"
#include "support/privileges.h"
#include "upvex/gui/main_window.h"
#include "upvex_fixture.h"

namespace zuv {
namespace {

using upvextest::UpvexFixture;

class UploadRoutinesTest : public UpvexFixture {
 protected:
  // window_ is constructed before this body runs, so the transformer starts on a complete window;
  // the base fixture's destructor stops it.
  UploadRoutinesTest() { TransformerStart(window_); }

  // Runs a statement; the error's message, or empty text.
  std::string Run(const std::string& statement) {
    // Only std::exception is turned into text, so EXPECT_EQ(Run(...), "") both checks success and
    // prints the message when it fails.
    try {
      TransformerProcessor()->Execute(statement);
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }
  std::string Var(std::string_view name) { return TransformerRunVariable(name); }
  std::vector<std::string> Rows() const { return upvextest::GridRows(window_); }
  // Lists temp_, the folder the fixture exports as TMPDIR; directory order is unspecified, so
  // tests index the result only when it holds exactly one name.
  std::vector<std::string> TempPages() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.Path()))
      names.push_back(entry.path().filename().string());
    return names;
  }

  // A raw string keeps the backslashes of the script path as they are; it loads section
  // Carriers/ACME through the "Carriers/%s" pattern.
  static constexpr const char* kLoadAcme = R"([LoadSettings(".\DATA\Carriers","Carriers/%s","ACME")])";

  TfrmMain window_;
};

TEST_F(UploadRoutinesTest, LoadCarrierListFillsTheComboAndLeavesOutHiddenCarriers) {
  // The preset run variable chooses the selected entry: "BROKEN" ends up at index 1, after "Acme
  // Mutual".
  TransformerSetRunVariable("APPVAR_CarrierID", "BROKEN");
  EXPECT_EQ(Run(R"([LoadCarrierList(".\DATA\Carriers","Carriers/%s","Description")])"), "");
  EXPECT_EQ(window_.CarrierID(), "BROKEN");
  tk::TStrings* items = window_.cbDescription->Items();
  ASSERT_EQ(items->Count(), 4);  // "Testing Company" carries the hide token TEST
  EXPECT_EQ(items->Strings(0), "Acme Mutual");
  EXPECT_EQ(items->Strings(1), "Broken Insurance");
  EXPECT_EQ(window_.cbDescription->ItemIndex(), 1);
  EXPECT_EQ(window_.CarrierList().size(), 4u);

  // An ID missing from the list is an error, and its message names the ID.
  TransformerSetRunVariable("APPVAR_CarrierID", "NOBODY");
  EXPECT_EQ(Run(R"([LoadCarrierList(".\DATA\Carriers","Carriers/%s","Description")])"),
            "CarrierID 'NOBODY' is not in the carrier list.");
}

TEST_F(UploadRoutinesTest, LoadSettingsShowsRowsByTheirOptions) {
  EXPECT_EQ(Run(kLoadAcme), "");
  // Five settings give four rows: the divider row has an empty name, and ConnectMode is hidden
  // from the grid but still published below.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"=Agency sign-on", "Agency code=A-17",
                                              "User name=jdoe", "Password=abcd"}));
  EXPECT_TRUE(window_.IsRowDivider(0));
  EXPECT_TRUE(window_.IsRowReadOnly(0));
  EXPECT_TRUE(window_.IsRowReadOnly(1));
  EXPECT_FALSE(window_.IsRowReadOnly(2));
  EXPECT_TRUE(window_.IsRowEncrypted(3));
  // An index past the last row answers false instead of failing.
  EXPECT_FALSE(window_.IsRowEncrypted(4));  // beyond the last row
  EXPECT_FALSE(window_.btnApply->Enabled());
  // Every setting is published, the hidden one too.
  EXPECT_EQ(Var("ConnectMode"), "Page");
  EXPECT_EQ(Var("Password"), "abcd");
  EXPECT_EQ(window_.SettingsList().size(), 5u);
}

TEST_F(UploadRoutinesTest, SaveSettingsWritesTheGridAndSaveVarsTheRunVariables) {
  ASSERT_EQ(Run(kLoadAcme), "");
  // Column 1 holds the values; rows 2 and 3 are User name and Password, and editing them enables
  // Apply.
  window_.vleSettings->SetCells(1, 2, "asmith");
  window_.vleSettings->SetCells(1, 3, "new(secret");
  EXPECT_TRUE(window_.btnApply->Enabled());
  EXPECT_EQ(Run(R"([SaveSettings(".\DATA\Carriers","Carriers/%s","ACME")])"), "");
  EXPECT_NE(UserSettings().find("asmith"), std::string::npos);
  // The Password row is encrypted, so its plain text must not reach the user layer; reading it
  // back and decrypting it must give the typed value.
  EXPECT_EQ(UserSettings().find("new(secret"), std::string::npos);  // stored scrambled
  {
    TSettingsObj settings;
    settings.SetFileNameBase(rater_.Path("DATA/Carriers"));
    EXPECT_EQ(DecryptText(settings.ReadString("Carriers/ACME", "Password")), "new(secret");
  }
  // Saving also publishes the grid's values as run variables.
  EXPECT_EQ(Var("UserName"), "asmith");

  TransformerSetRunVariable("UserName", "from script");
  // The VARS form takes its values from the run variables, not from the grid.
  EXPECT_EQ(Run(R"([SaveSettingsVARS(".\DATA\Carriers","Carriers/%s","ACME")])"), "");
  EXPECT_NE(UserSettings().find("from script"), std::string::npos);
}

TEST_F(UploadRoutinesTest, LoadDefaultsReadsOnlyTheShippedLayer) {
  // A user-layer value that overrides the shipped "jdoe": LoadDefaults shows the shipped value
  // without deleting the user's.
  home_.Write("Harwelt Software/Carrieru.xml",
              "<ZUVSettings><Carriers><ACME><UserName>mine</UserName></ACME></Carriers></ZUVSettings>");
  ASSERT_EQ(Run(kLoadAcme), "");
  EXPECT_EQ(Rows()[2], "User name=mine");
  ASSERT_EQ(Run(R"([LoadDefaults(".\DATA\Carriers","Carriers/%s","ACME")])"), "");
  EXPECT_EQ(Rows()[2], "User name=jdoe");
  // The level is back: the next load sees the user's value again.
  ASSERT_EQ(Run(kLoadAcme), "");
  EXPECT_EQ(Rows()[2], "User name=mine");
}

TEST_F(UploadRoutinesTest, ClearSettingsEmptiesGridAndList) {
  ASSERT_EQ(Run(kLoadAcme), "");
  EXPECT_EQ(Run("[ClearSettings()]"), "");
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(window_.SettingsList().empty());
}

TEST_F(UploadRoutinesTest, WrongArgumentCountsFailBeforeAnythingChanges) {
  ASSERT_EQ(Run(kLoadAcme), "");
  // The count check runs before anything else: the message gives found and expected counts and
  // then each argument on its own CRLF line, and the grid keeps its four rows.
  EXPECT_EQ(Run(R"([LoadSettings("a","b")])"), "LoadSettings: 2 items found but 3 expected.\r\na\r\nb\r\n");
  EXPECT_EQ(Rows().size(), 4u);
  EXPECT_NE(Run("[ClearSettings(\"x\")]"), "");
  EXPECT_EQ(Rows().size(), 4u);
  // XXX reaches the system set's routine of that name, which is asked first.
  EXPECT_EQ(Run("[XXX()]"), "");
  EXPECT_EQ(Run("[XXX(\"a\",\"b\")]"), "XXX: 2 items found but 0 expected.\r\na\r\nb\r\n");
}

TEST_F(UploadRoutinesTest, SetActivePageAndClose) {
  // Sheet names match in any letter case; a browser's name is not a tab sheet.
  EXPECT_EQ(Run(R"([SetActivePage("TSSETTINGS")])"), "");
  EXPECT_EQ(window_.pcPages->ActivePage(), window_.tsSettings);
  EXPECT_EQ(Run(R"([SetActivePage("tsNope")])"), "TabSheet tsNope not valid.");
  EXPECT_EQ(Run(R"([SetActivePage("wbResponse")])"), "TabSheet wbResponse not valid.");

  // Shown first, so that Close has a visible window to hide.
  window_.Show();
  EXPECT_EQ(Run("[Close()]"), "");
  EXPECT_FALSE(window_.Visible());
}

TEST(UploadPageTest, PlainTextIsWrappedAndLinesEndWithCrLf) {
  // Plain text is wrapped in a body with the Arial style, %13% and each line end become <BR>, and
  // a CRLF closes the page.
  EXPECT_EQ(TUpvexInterface::BrowserPageBytes("one%13%two\r\nthree"),
            "<HTML><BODY STYLE=\"font-family:Arial;font-size:12\">\r\none<BR>two<BR>three\r\n"
            "</BODY></HTML>\r\n");
  // Text that starts with an html tag, even after spaces, is kept as it is; only its line ends
  // become CRLF.
  EXPECT_EQ(TUpvexInterface::BrowserPageBytes("  <html><body>a\nb</body></html>"),
            "  <html><body>a\r\nb</body></html>\r\n");
  // Windows-1252 unless the page declares UTF-8.
  EXPECT_EQ(TUpvexInterface::BrowserPageBytes("<HTML>caf\xC3\xA9</HTML>"), "<HTML>caf\xE9</HTML>\r\n");
  // With a UTF-8 declaration the bytes C3 A9 stay; without one they become the single Windows-1252
  // byte E9, as the line before shows.
  const std::string utf8 = "<html><meta charset=\"UTF-8\">caf\xC3\xA9</html>";
  EXPECT_EQ(TUpvexInterface::BrowserPageBytes(utf8), utf8 + "\r\n");
  // Tags and charset names in any letter case; every kind of line end; no empty last line.
  EXPECT_EQ(TUpvexInterface::BrowserPageBytes("<?xml version='1.0' ENCODING='utf8'?><HtMl>\xC3\xA9\rx\r\n"),
            "<?xml version='1.0' ENCODING='utf8'?><HtMl>\xC3\xA9\r\nx\r\n");
  // Latin1 is not UTF-8, so é is converted; each of the two \n becomes its own CRLF.
  EXPECT_EQ(TUpvexInterface::BrowserPageBytes("<html><META CHARSET = Latin1>\xC3\xA9\n\n</html>"),
            "<html><META CHARSET = Latin1>\xE9\r\n\r\n</html>\r\n");
}

TEST_F(UploadRoutinesTest, BrowserDataBecomesAPageFileThatTheBrowserShows) {
  // An unknown browser name is ignored without error, and empty data makes no page file and leaves
  // the engine unstarted.
  EXPECT_EQ(Run(R"([SetBrowserData("wbNone","ignored")])"), "");
  EXPECT_EQ(Run(R"([SetBrowserData("wbResponse","")])"), "");
  EXPECT_TRUE(TempPages().empty());
  EXPECT_FALSE(window_.wbResponse->EngineStarted());

  // Browser names match in any case; the page file is named ZUV….htm.
  EXPECT_EQ(Run(R"([SetBrowserData("WBRESPONSE","First line%13%Second line")])"), "");
  ASSERT_EQ(TempPages().size(), 1u);
  const std::string page = TempPages()[0];
  EXPECT_TRUE(page.starts_with("ZUV")) << page;
  EXPECT_TRUE(page.ends_with(".htm")) << page;
  // The text is read only after loading ends; %13% shows as a line break.
  ASSERT_TRUE(upvextest::WaitUntil([&] { return !window_.wbResponse->Busy(); }));
  EXPECT_EQ(window_.wbResponse->PageText(), "First line\nSecond line");

  // Each call writes its own page file, so two remain after the second call.
  EXPECT_EQ(Run(R"([SetBrowserDataEx("wbSupport","<html><body><p>Help</p></body></html>","X-Test: 1")])"), "");
  ASSERT_TRUE(upvextest::WaitUntil([&] { return !window_.wbSupport->Busy(); }));
  EXPECT_EQ(window_.wbSupport->PageText(), "Help");
  EXPECT_EQ(TempPages().size(), 2u);
}

// Another user of the shared temporary folder watches the page names and takes the next ones
// (files, and links to a file of ours): the page gets a fresh name of its own that nobody can
// guess, is shown as a page, and nothing is written into what was planted.
TEST_F(UploadRoutinesTest, PlantedPageNamesTakeNoPageAndTheNextFreeNameIsNotGuessable) {
  // Handing files to another user needs root.
  ZUV_SKIP_UNLESS_ROOT("the planted pages belong to another user");
  using testsupport::kOtherUser;
  // Mode 01777 is world-writable with the sticky bit, like a shared temporary folder.
  ASSERT_EQ(::chmod(temp_.Path().c_str(), 01777), 0);
  ASSERT_EQ(Run(R"([SetBrowserData("wbSupport","First page")])"), "");
  ASSERT_EQ(TempPages().size(), 1u);
  const std::string first = TempPages()[0];
  ASSERT_TRUE(std::regex_match(first, std::regex("ZUV[0-9A-F]{1,4}\\.htm"))) << first;
  // Parses the hex number between "ZUV" and ".htm": "ZUV1A.htm" has 9 characters, substr(3, 2) is
  // "1A", and seen is 26.
  const unsigned seen = static_cast<unsigned>(std::stoul(first.substr(3, first.size() - 7), nullptr, 16));

  const std::string ours = home_.Write("ours.txt", "ours");
  std::set<std::string> planted{first};
  for (unsigned step = 1; step <= 64; ++step) {
    // Takes the next 64 numbers, wrapping within 1..0xFFFF: for seen 0xFFFF and step 1, (0xFFFE +
    // 1) % 0xFFFF + 1 gives 1.
    const std::string name = fmt::format("ZUV{:X}.htm", (seen - 1 + step) % 0xFFFF + 1);
    const std::string path = temp_.Path(name);
    planted.insert(name);
    // Every eighth name is a link to ours.txt; the rest are writable files owned by the other
    // user.
    if (step % 8 == 0) {
      ASSERT_EQ(::symlink(ours.c_str(), path.c_str()), 0) << path;
      continue;
    }
    temp_.Write(name, "planted");
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
  }
  // With umask 0, the 0600 checked below must come from the mode the code itself asks for.
  testsupport::ScopedUmask openMask(0);

  ASSERT_EQ(Run(R"([SetBrowserData("wbResponse","<html><body><p>Quote received</p></body></html>")])"), "");
  std::vector<std::string> made;
  for (const std::string& name : TempPages())
    if (!planted.count(name)) made.push_back(name);
  ASSERT_EQ(made.size(), 1u);
  // The one new page skips the planted sequence for a 16-digit hex name.
  EXPECT_TRUE(std::regex_match(made[0], std::regex("ZUV[0-9A-F]{16}\\.htm"))) << made[0];
  struct stat info {};
  // lstat reports a link as a link instead of following it.
  ASSERT_EQ(::lstat(temp_.Path(made[0]).c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_uid, ::geteuid());
  ASSERT_TRUE(upvextest::WaitUntil([&] { return !window_.wbResponse->Busy(); }));
  EXPECT_EQ(window_.wbResponse->PageText(), "Quote received");

  // ours.txt, the links' target, is unchanged, and every planted file keeps its text and owner.
  EXPECT_EQ(home_.Read("ours.txt"), "ours");
  for (const std::string& name : planted) {
    if (name == first) continue;
    ASSERT_EQ(::lstat(temp_.Path(name).c_str(), &info), 0) << name;
    if (S_ISLNK(info.st_mode)) continue;
    EXPECT_EQ(temp_.Read(name), "planted") << name;
    EXPECT_EQ(info.st_uid, kOtherUser) << name;
  }
}

// A temporary folder that takes no page file is named with the reason, once: the pages that
// follow in the run are left out without a second report of the same failure.
TEST_F(UploadRoutinesTest, APageFileThatCannotBeMadeIsReportedOnceWithItsFolderAndReason) {
  ASSERT_EQ(Run(R"([SetBrowserData("wbSupport","Earlier page")])"), "");
  ASSERT_TRUE(upvextest::WaitUntil([&] { return !window_.wbSupport->Busy(); }));
  // A folder that does not exist; the trailing slash is kept in the reported path.
  const std::string missing = temp_.Path("missing/");
  {
    testsupport::ScopedEnv tmp("TMPDIR", missing.c_str());
    EXPECT_EQ(Run(R"([SetBrowserData("wbResponse","First page")])"),
              "No temporary file could be made for the page in " + missing + ": No such file or directory");
    // The same folder fails again but is not reported a second time.
    EXPECT_EQ(Run(R"([SetBrowserData("wbSupport","Second page")])"), "");
    EXPECT_EQ(Run(R"([SetBrowserData("wbResponse","Third page")])"), "");
    // The page left out leaves no earlier page on show.
    ASSERT_TRUE(upvextest::WaitUntil([&] { return !window_.wbSupport->Busy(); }));
    // The support browser had "Earlier page"; after the skipped page it shows blank instead.
    EXPECT_EQ(window_.wbSupport->LocationURL(), "about:blank");
    EXPECT_EQ(window_.wbSupport->PageText(), "");
  }
  // Another failure is reported again.
  const std::string file = temp_.Write("a file", "x") + "/";
  testsupport::ScopedEnv tmp("TMPDIR", file.c_str());
  EXPECT_EQ(Run(R"([SetBrowserData("wbResponse","Fourth page")])"),
            "No temporary file could be made for the page in " + file + ": Not a directory");
}

TEST_F(UploadRoutinesTest, CopyBrowserOpensThePageInANewWindow) {
  ASSERT_EQ(Run(R"([SetBrowserData("wbResponse","Copied page")])"), "");
  // Counted before the copy so that only the one new window is measured; CloseBrowserWindows then
  // clears them, and an unknown browser name opens none and raises no error.
  const int before = tk::TWebBrowser::OpenWindowCount();
  EXPECT_EQ(Run(R"([CopyBrowser("wbResponse")])"), "");
  EXPECT_EQ(tk::TWebBrowser::OpenWindowCount(), before + 1);
  tk::TWebBrowser::CloseBrowserWindows();
  EXPECT_EQ(Run(R"([CopyBrowser("wbNothing")])"), "");
}

}  // namespace
}  // namespace zuv
