// Memo lines bound to the control, and the masked edit.
#include "toolkit/edits.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>

#include "support/qt_wait.h"
#include "toolkit/form.h"
#include "toolkit/keys.h"
#include "toolkit/published_properties.h"

namespace {

using namespace tk;

// Lines added through the string list appear in the QPlainTextEdit joined by "\n". Text() joins
// the same lines with "\r\n". Text set on the widget, as by typing, is read back through Lines.
// After 200 assigned lines, adding and deleting a trailing blank line leaves 200 lines, and the
// caret stays on the last one, index 199.
TEST(EditsTest, MemoLinesShowInTheControlAndFollowTyping) {
  TForm form;
  auto* memo = Make<TMemo>(&form, &form, "memLog");
  auto* edit = static_cast<QPlainTextEdit*>(memo->Widget());
  memo->Lines()->Add("2024-01-02 10:00:00.000 first");
  memo->Lines()->Add("second");
  EXPECT_EQ(edit->toPlainText().toStdString(), "2024-01-02 10:00:00.000 first\nsecond");
  EXPECT_EQ(memo->Text(), "2024-01-02 10:00:00.000 first\r\nsecond");

  // setPlainText stands in for typing. The single "\n" splits the text into two lines.
  edit->setPlainText("typed\nby hand");
  ASSERT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Strings(1), "by hand");

  TStringList log;
  for (int i = 0; i < 200; ++i) log.Add("line " + std::to_string(i));
  // Assign replaces the whole content in one step, so the 200 lines replace the two typed ones
  // rather than being appended to them.
  memo->Lines()->Assign(log);
  memo->Lines()->Add("");
  memo->Lines()->Delete(memo->Lines()->Count() - 1);
  EXPECT_EQ(memo->Lines()->Count(), 200);
  EXPECT_EQ(memo->CaretLine(), 199);  // left at the end
  memo->Lines()->Clear();
  EXPECT_TRUE(edit->toPlainText().isEmpty());
}

// ssBoth sets both scroll-bar policies to always on. Turning WordWrap off sets Qt's NoWrap mode.
// SetText with a "\r\n" break produces two lines, the same split as a "\n" typed into the widget.
TEST(EditsTest, MemoOptions) {
  TForm form;
  auto* memo = Make<TMemo>(&form, &form, "memLog");
  auto* edit = static_cast<QPlainTextEdit*>(memo->Widget());
  SetEnumProp(memo, "ScrollBars", "ssBoth");
  EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  memo->SetWordWrap(false);
  EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
  memo->SetReadOnly(true);
  EXPECT_TRUE(edit->isReadOnly());
  memo->SetText("a\r\nb");
  EXPECT_EQ(memo->Lines()->Count(), 2);
}

// Setting a password character switches the QLineEdit to Password echo, and bsNone removes its
// frame. With AutoSize off, the 14-pixel height from SetBounds is kept. Starting from "se", 'C'
// without Shift types a lowercase c and Shift+'R' types R, giving "secR". OnChange fires once for
// SetText and once for each key, so three times. An empty QChar turns the password echo off again.
TEST(EditsTest, MaskEditHidesWithAPasswordCharacterAndTakesTyping) {
  TForm form;
  auto* editor = Make<TMaskEdit>(&form, &form, "meEditor");
  auto* edit = static_cast<QLineEdit*>(editor->Widget());
  editor->SetPasswordChar('*');
  editor->SetBorderStyle(bsNone);
  editor->SetAutoSize(false);
  editor->SetBounds(10, 10, 100, 14);
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(edit->hasFrame());
  EXPECT_EQ(editor->Height(), 14);
  // PasswordChar is published as a character-kind property, not as a string or integer.
  EXPECT_EQ(PropType(editor, "PasswordChar"), tkChar);

  int changes = 0;
  editor->OnChange = [&](TComponent*) { ++changes; };
  editor->SetText("se");
  form.Show();
  // Keys go to the focused widget, so the form is shown and the edit focused before SendKey.
  editor->SetFocus();
  SendKey(editor, 'C');
  SendKey(editor, 'R', ssShift);
  // Key events are queued, so the event loop runs for 30 ms before the text is read.
  tktest::Pump(30);
  EXPECT_EQ(editor->Text(), "secR");
  EXPECT_EQ(changes, 3);
  editor->SetPasswordChar(QChar());
  EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
  form.Hide();
}

// Moving focus from the first edit to the second fires Enter on the first, then Exit on the first,
// then Enter on the second, in that order. The form's ActiveControl follows the focus. Focus
// events arrive only once the form is the active window, hence the wait before SetFocus.
TEST(EditsTest, EnterAndExitFollowTheFocus) {
  TForm form;
  auto* first = Make<TMaskEdit>(&form, &form, "first");
  auto* second = Make<TMaskEdit>(&form, &form, "second");
  second->SetTop(40);
  std::vector<std::string> events;
  first->OnEnter = [&](TComponent*) { events.push_back("enter first"); };
  first->OnExit = [&](TComponent*) { events.push_back("exit first"); };
  second->OnEnter = [&](TComponent*) { events.push_back("enter second"); };
  form.Show();
  ASSERT_TRUE(tktest::WaitUntil([&] { return form.Widget()->isActiveWindow(); }));
  first->SetFocus();
  second->SetFocus();
  // Focus-change events are delivered through the event loop, so it is pumped before the recorded
  // order is checked.
  tktest::Pump(20);
  EXPECT_EQ(events, (std::vector<std::string>{"enter first", "exit first", "enter second"}));
  EXPECT_TRUE(second->Focused());
  EXPECT_EQ(form.ActiveControl(), second);
  form.Hide();
}

}  // namespace
