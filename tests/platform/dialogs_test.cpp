/*
 * Checks the dialog layer that stands between the program and the user: which service answers by
 * default, how the headless service picks answers and echoes text to standard error and a log sink
 * with registered secrets masked, how a scripted service replays queued answers and records the
 * calls, and how screen cursor changes reach a hook. Dialogs() returns whatever service
 * SetDialogService last installed, so a test that swaps it must put the previous one back before
 * it ends.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/secret_mask.h"

namespace {

using namespace platform;

// Dialogs() hands out a reference, so its address is cast to tell which service class answers.
TEST(Dialogs, HeadlessServiceIsInstalledByDefault) {
  EXPECT_NE(dynamic_cast<HeadlessDialogService*>(&Dialogs()), nullptr);
}

TEST(Dialogs, HeadlessServiceAnswersAsBackingOutWould) {
  struct Case {
    MsgDlgButtons buttons;
    ModalResult answer;
  };
  // The headless answer is the way out: Cancel when offered, else No, else Abort, else the one
  // button there is. The default button given (mbOK) does not decide it: mbYes | mbNo answers No,
  // not the default.
  const Case cases[] = {
      {mbYes | mbNo | mbCancel, ModalResult::Cancel},
      {mbOK | mbCancel, ModalResult::Cancel},
      {mbYes | mbNo, ModalResult::No},
      {mbOK, ModalResult::OK},
      {mbAbort | mbRetry | mbIgnore, ModalResult::Abort},
      {mbYes, ModalResult::Yes},
  };
  HeadlessDialogService headless;
  for (const Case& c : cases) {
    // The headless service writes each message to standard error; capturing it keeps the output
    // quiet, and the text is thrown away.
    testing::internal::CaptureStderr();
    EXPECT_EQ(headless.ShowMessage({"text", "Caption", MsgDlgType::Confirmation, c.buttons, mbOK}),
              c.answer)
        << c.buttons;
    testing::internal::GetCapturedStderr();
  }
  std::string value = "kept";
  testing::internal::CaptureStderr();
  // A refused input or file choice leaves the string it was given as it was.
  EXPECT_FALSE(headless.InputQuery("Input", "Name?", value));
  EXPECT_FALSE(headless.OpenFile({"Open", "a.xml", "/tmp", "XML|*.xml"}, value));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(value, "kept");
}

TEST(Dialogs, HeadlessServiceWritesTheTextToStandardErrorAndTheLog) {
  std::vector<std::string> logged;
  // The sink holds a reference to a local vector, so it is cleared below before that vector goes
  // away.
  SetDialogLogSink([&logged](const std::string& line) { logged.push_back(line); });
  HeadlessDialogService headless;
  testing::internal::CaptureStderr();
  headless.ShowMessage({"Save & exit?", "Upvex", MsgDlgType::Confirmation, mbYes | mbNo, mbYes});
  headless.ShowMessage({"No caption", "", MsgDlgType::Information, mbOK, mbOK});
  std::string err = testing::internal::GetCapturedStderr();
  SetDialogLogSink(nullptr);

  // A message with an empty caption is logged under the program file's name without its extension.
  std::string title = ChangeFileExt(ExtractFileName(ProgramPath()), "");
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0], "Upvex: Save & exit?");
  EXPECT_EQ(logged[1], title + ": No caption");
  // Standard error gets the same lines as the log, each ended by a newline.
  EXPECT_EQ(err, logged[0] + "\n" + logged[1] + "\n");
}

// A message may quote what a peer sent: the secrets of the process do not reach standard
// error or the log through it.
TEST(Dialogs, HeadlessServiceMasksSecrets) {
  // Secrets are registered for the whole process; ForgetSecrets below clears them so later tests
  // see nothing masked.
  RegisterSecret("hunter22");
  std::vector<std::string> logged;
  SetDialogLogSink([&logged](const std::string& line) { logged.push_back(line); });
  HeadlessDialogService headless;
  testing::internal::CaptureStderr();
  headless.ShowMessage({"HTTP status 500\r\n<Pswd>hunter22</Pswd>", "Upvex", MsgDlgType::Error, mbOK, mbOK});
  std::string value;
  // A query is logged as "caption: prompt"; the secret is masked there too, even where the prompt
  // spells it with % escapes.
  headless.InputQuery("Password hunter22", "Again: hunter%32%32?", value);
  const std::string err = testing::internal::GetCapturedStderr();
  SetDialogLogSink(nullptr);
  ForgetSecrets();

  EXPECT_EQ(logged, (std::vector<std::string>{"Upvex: HTTP status 500\r\n<Pswd>********</Pswd>",
                                              "Password ********: Again: ********?"}));
  EXPECT_EQ(err, logged[0] + "\n" + logged[1] + "\n");
}

TEST(Dialogs, ScriptedServiceAnswersFromItsQueuesAndRecords) {
  auto scripted = std::make_unique<ScriptedDialogService>();
  // The raw pointer is taken before ownership moves into the dialog layer, so the queues and
  // records stay reachable.
  ScriptedDialogService* service = scripted.get();
  service->messageAnswers = {ModalResult::Yes};
  service->inputAnswers = {{true, "typed"}, {false, "ignored"}};
  service->fileAnswers = {{true, "/data/a.xml"}};
  std::unique_ptr<DialogService> previous = SetDialogService(std::move(scripted));
  ASSERT_NE(previous, nullptr);

  EXPECT_EQ(Dialogs().ShowMessage({"Go?", "", MsgDlgType::Confirmation, mbYes | mbNo, mbYes}),
            ModalResult::Yes);
  EXPECT_EQ(Dialogs().ShowMessage({"Again?", "", MsgDlgType::Confirmation, mbYes | mbNo, mbYes}),
            ModalResult::No);  // an empty queue answers as headless does
  std::string value = "default";
  EXPECT_TRUE(Dialogs().InputQuery("C", "P", value));
  EXPECT_EQ(value, "typed");
  // The second queued answer refuses, and the value keeps "typed".
  EXPECT_FALSE(Dialogs().InputQuery("C2", "P2", value));
  EXPECT_EQ(value, "typed");
  // With the input queue used up, the answer is false, as headless gives.
  EXPECT_FALSE(Dialogs().InputQuery("C3", "P3", value));
  std::string file;
  EXPECT_TRUE(Dialogs().OpenFile({"Open", "", "", ""}, file));
  EXPECT_EQ(file, "/data/a.xml");
  EXPECT_FALSE(Dialogs().OpenFile({"Open", "", "", ""}, file));

  ASSERT_EQ(service->messages.size(), 2u);
  EXPECT_EQ(service->messages[1].text, "Again?");
  ASSERT_EQ(service->inputs.size(), 3u);
  EXPECT_EQ(service->inputs[0], (std::pair<std::string, std::string>{"C", "P"}));
  EXPECT_EQ(service->files.size(), 2u);

  // Putting the headless service back returns the scripted one, which the test then lets go.
  std::unique_ptr<DialogService> replaced = SetDialogService(std::move(previous));
  EXPECT_EQ(replaced.get(), service);
  EXPECT_NE(dynamic_cast<HeadlessDialogService*>(&Dialogs()), nullptr);
}

// The hook sees the value each call asks for, while GetScreenCursor reads HourGlass back as Wait;
// after the hook is cleared, Arrow is set without reaching it.
TEST(Dialogs, ScreenCursorChangesReachTheHook) {
  std::vector<ScreenCursor> seen;
  SetScreenCursorHook([&seen](ScreenCursor cursor) { seen.push_back(cursor); });
  SetScreenCursor(ScreenCursor::HourGlass);
  EXPECT_EQ(GetScreenCursor(), ScreenCursor::Wait);
  SetScreenCursor(ScreenCursor::Default);
  SetScreenCursorHook(nullptr);
  SetScreenCursor(ScreenCursor::Arrow);
  EXPECT_EQ(GetScreenCursor(), ScreenCursor::Arrow);
  EXPECT_EQ(seen, (std::vector<ScreenCursor>{ScreenCursor::HourGlass, ScreenCursor::Default}));
  // Leaves the cursor at Default for the tests that follow.
  SetScreenCursor(ScreenCursor::Default);
}

}  // namespace
