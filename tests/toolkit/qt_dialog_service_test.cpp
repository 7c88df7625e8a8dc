// The Qt dialog service with real dialogs, answered the way a person would.
#include "toolkit/qt_dialog_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "support/temp_dir.h"

namespace {

using namespace tk;
using platform::ModalResult;

// Runs `answer` on the next modal dialog once it is up.
void Answer(std::function<void(QWidget*)> answer) {
  // The dialog under test blocks in its own event loop, and this timer, parented to qApp, keeps
  // firing inside that loop every 10 ms.
  auto* poll = new QTimer(qApp);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    // A modal widget can already be active before it is shown, so the answer waits until it is
    // visible.
    if (!modal || !modal->isVisible()) return;
    // The timer is stopped and deleted before the answer runs, so it answers exactly one dialog.
    poll->stop();
    poll->deleteLater();
    answer(modal);
  });
  poll->start();
}

// The text contains '&' and markup to show that it appears as plain text. Confirmation gives the
// Question icon, and two buttons give a count of 2. Clicking the default button returns that
// button's result: Cancel first, then OK once the default is changed.
TEST(QtDialogServiceTest, MessageBoxShowsTextIconButtonsAndAnswersWithTheDefaultButton) {
  QtDialogService service;
  platform::MessageRequest request;
  request.text = "Save & exit? <b>now</b>";
  request.caption = "Continue?";
  request.type = platform::MsgDlgType::Confirmation;
  request.buttons = platform::mbOK | platform::mbCancel;
  request.defaultButton = platform::mbCancel;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttonCount = 0;
  Answer([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    // "qt_msgbox_label" is the object name Qt gives a message box's text label.
    text = box->findChild<QLabel*>("qt_msgbox_label")->text();
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    icon = box->icon();
    buttonCount = static_cast<int>(box->buttons().size());
    box->defaultButton()->click();
  });
  EXPECT_EQ(service.ShowMessage(request), ModalResult::Cancel);
  EXPECT_EQ(title.toStdString(), "Continue?");
  EXPECT_EQ(text.toStdString(), "Save & exit? <b>now</b>");
  EXPECT_EQ(icon, QMessageBox::Question);
  EXPECT_EQ(buttonCount, 2);

  request.defaultButton = platform::mbOK;
  Answer([](QWidget* modal) { static_cast<QMessageBox*>(modal)->defaultButton()->click(); });
  EXPECT_EQ(service.ShowMessage(request), ModalResult::OK);
}

// The person who read a box may have closed it long ago: the log keeps why a run failed.
TEST(QtDialogServiceTest, AMessageShownIsCopiedToTheLog) {
  std::vector<std::string> logged;
  // Every shown message is passed to the sink as "caption: text".
  platform::SetDialogLogSink([&](const std::string& line) { logged.push_back(line); });
  QtDialogService service;
  platform::MessageRequest request;
  request.text = "The carrier service could not be reached.";
  request.caption = "Upvex";
  request.type = platform::MsgDlgType::Error;
  Answer([](QWidget* modal) { static_cast<QMessageBox*>(modal)->defaultButton()->click(); });
  EXPECT_EQ(service.ShowMessage(request), ModalResult::OK);
  // The sink is cleared before `logged` goes out of scope, so later dialogs do not write into it.
  platform::SetDialogLogSink(nullptr);
  EXPECT_EQ(logged, std::vector<std::string>{"Upvex: The carrier service could not be reached."});
}

// With four buttons and All as the default, the default click returns All. Clicking the NoToAll
// button returns NoToAll, which shows that each button maps to its own result.
TEST(QtDialogServiceTest, EveryButtonAnswersWithItsOwnResult) {
  QtDialogService service;
  platform::MessageRequest request;
  request.text = "Which?";
  request.type = platform::MsgDlgType::Warning;
  request.buttons = platform::mbYes | platform::mbNo | platform::mbAll | platform::mbNoToAll;
  request.defaultButton = platform::mbAll;
  QStringList captions;
  Answer([&](QWidget* modal) {
    auto* box = static_cast<QMessageBox*>(modal);
    for (QAbstractButton* button : box->buttons()) captions << button->text();
    box->defaultButton()->click();
  });
  EXPECT_EQ(service.ShowMessage(request), ModalResult::All);
  EXPECT_TRUE(captions.contains("All"));
  Answer([](QWidget* modal) { static_cast<QMessageBox*>(modal)->button(QMessageBox::NoToAll)->click(); });
  EXPECT_EQ(service.ShowMessage(request), ModalResult::NoToAll);
}

// The prompt keeps its '&' as written, and the edit is filled with the incoming value. OK writes
// the edited text back into `value`; Cancel returns false and leaves `value` as it was.
TEST(QtDialogServiceTest, InputQueryReturnsTheEnteredTextOnlyWhenConfirmed) {
  QtDialogService service;
  std::string value = "default";
  QString prompt, proposed;
  Answer([&](QWidget* modal) {
    prompt = modal->findChild<QLabel*>()->text();
    auto* edit = modal->findChild<QLineEdit*>();
    proposed = edit->text();
    edit->setText("typed & kept");
    modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  EXPECT_TRUE(service.InputQuery("Carrier", "&Name:", value));
  EXPECT_EQ(prompt.toStdString(), "&Name:");
  EXPECT_EQ(proposed.toStdString(), "default");
  EXPECT_EQ(value, "typed & kept");

  Answer([](QWidget* modal) {
    modal->findChild<QLineEdit*>()->setText("dropped");
    modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  EXPECT_FALSE(service.InputQuery("Carrier", "Name:", value));
  EXPECT_EQ(value, "typed & kept");
}

// A "description|patterns" filter becomes one Qt filter for each pair, with the ';' separators
// turned into spaces. A rejected dialog returns false and leaves the out string empty.
TEST(QtDialogServiceTest, OpenFileOffersTheFiltersAndReturnsTheChosenPath) {
  testsupport::TempDir dir;
  const std::string file = dir.Write("policy.xml", "<x/>");
  QtDialogService service;
  platform::OpenFileRequest request;
  request.title = "Open policy";
  request.initialFolder = dir.Path();
  request.filter = "XML files|*.xml;*.acord|All files|*.*";
  QStringList filters;
  Answer([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    dialog->selectFile(QString::fromStdString(file));
    static_cast<QDialog*>(dialog)->accept();
  });
  std::string chosen;
  EXPECT_TRUE(service.OpenFile(request, chosen));
  EXPECT_EQ(chosen, file);
  EXPECT_EQ(filters, (QStringList{"XML files (*.xml *.acord)", "All files (*.*)"}));

  Answer([](QWidget* modal) { static_cast<QFileDialog*>(modal)->reject(); });
  std::string none;
  EXPECT_FALSE(service.OpenFile(request, none));
  EXPECT_EQ(none, "");
}

// A text without a '|' separator, or an empty text, gives an empty Qt filter.
TEST(QtDialogServiceTest, FilterTextsBecomeQtFilters) {
  EXPECT_EQ(QtFileFilter("Text|*.txt").toStdString(), "Text (*.txt)");
  EXPECT_EQ(QtFileFilter("").toStdString(), "");
  EXPECT_EQ(QtFileFilter("Only a description").toStdString(), "");
}

}  // namespace
