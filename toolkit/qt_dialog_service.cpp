/*
 * Shows the platform layer's dialogs with Qt widgets: message boxes, a one-line text query and an
 * open-file dialog. InstallDialogService chooses between this service and a headless one. Each
 * dialog runs modally on the application's active window and, when no caption is given, takes the
 * application title. Message boxes take their buttons from kButtons and map the clicked button
 * back to a ModalResult.
 */
#include "toolkit/qt_dialog_service.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "platform/paths.h"
#include "toolkit/application.h"

namespace tk {
namespace {

using platform::ModalResult;

// One row per platform button: the Qt standard button to use, or NoButton with a caption and role
// for a custom button, and the result a click returns.
struct ButtonKind {
  platform::MsgDlgButton button;
  QMessageBox::StandardButton standard;  // NoButton: a button with its own caption
  const char* caption;
  QMessageBox::ButtonRole role;
  ModalResult result;
};

// In the order the class library lays the buttons out.
constexpr ButtonKind kButtons[] = {
    {platform::mbYes, QMessageBox::Yes, "", QMessageBox::YesRole, ModalResult::Yes},
    {platform::mbNo, QMessageBox::No, "", QMessageBox::NoRole, ModalResult::No},
    {platform::mbOK, QMessageBox::Ok, "", QMessageBox::AcceptRole, ModalResult::OK},
    {platform::mbCancel, QMessageBox::Cancel, "", QMessageBox::RejectRole, ModalResult::Cancel},
    {platform::mbAbort, QMessageBox::Abort, "", QMessageBox::RejectRole, ModalResult::Abort},
    {platform::mbRetry, QMessageBox::Retry, "", QMessageBox::AcceptRole, ModalResult::Retry},
    {platform::mbIgnore, QMessageBox::Ignore, "", QMessageBox::AcceptRole, ModalResult::Ignore},
    {platform::mbAll, QMessageBox::NoButton, "All", QMessageBox::YesRole, ModalResult::All},
    {platform::mbNoToAll, QMessageBox::NoToAll, "", QMessageBox::NoRole, ModalResult::NoToAll},
    {platform::mbYesToAll, QMessageBox::YesToAll, "", QMessageBox::YesRole, ModalResult::YesToAll},
    {platform::mbHelp, QMessageBox::Help, "", QMessageBox::HelpRole, ModalResult::Help},
    {platform::mbClose, QMessageBox::Close, "", QMessageBox::RejectRole, ModalResult::Close},
};

// Message types with no Qt counterpart show no icon.
QMessageBox::Icon IconOf(platform::MsgDlgType type) {
  switch (type) {
    case platform::MsgDlgType::Warning: return QMessageBox::Warning;
    case platform::MsgDlgType::Error: return QMessageBox::Critical;
    case platform::MsgDlgType::Information: return QMessageBox::Information;
    case platform::MsgDlgType::Confirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
  }
}

QString TitleOr(const std::string& caption) {
  // An empty caption falls back to the application's title.
  return QString::fromStdString(caption.empty() ? Application().Title() : caption);
}

// May be null when no window is active, and then the dialog has no parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

}  // namespace

void InstallDialogService() {
  // When NoDisplay reports true, the headless service is installed instead of Qt dialogs.
  if (NoDisplay())
    platform::SetDialogService(std::make_unique<platform::HeadlessDialogService>());
  else
    platform::SetDialogService(std::make_unique<QtDialogService>());
}

// Turns pairs of the form "description|masks" into Qt name filters. Example:
// "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log);;All (*.*)". A trailing description without
// masks is dropped, and an empty filter gives an empty string.
QString QtFileFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString masks = parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ');
    filters << parts[i] + " (" + masks + ")";
  }
  return filters.join(";;");
}

platform::ModalResult QtDialogService::ShowMessage(const platform::MessageRequest& request) {
  // The text is logged before the box is shown.
  platform::LogDialogText(request.caption, request.text);
  QMessageBox box(DialogParent());
  box.setWindowTitle(TitleOr(request.caption));
  // Plain text, so markup in the message is shown as typed.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(request.text));
  box.setIcon(IconOf(request.type));
  std::vector<std::pair<QAbstractButton*, ModalResult>> buttons;
  QAbstractButton* defaultButton = nullptr;
  // A request with no buttons gets OK alone.
  const platform::MsgDlgButtons wanted = request.buttons ? request.buttons : platform::mbOK;
  for (const ButtonKind& kind : kButtons) {
    if (!(wanted & kind.button)) continue;
    QAbstractButton* button =
        kind.standard != QMessageBox::NoButton
            ? static_cast<QAbstractButton*>(box.addButton(kind.standard))
            : static_cast<QAbstractButton*>(box.addButton(QString::fromLatin1(kind.caption), kind.role));
    buttons.emplace_back(button, kind.result);
    // The first button added becomes the default until the requested default button comes up.
    // Example: Yes|No with default No first picks Yes, then No. A requested default that is not
    // shown leaves the first button.
    if (kind.button == request.defaultButton || !defaultButton) defaultButton = button;
  }
  // Only a push button can be set as the box's default.
  if (auto* push = qobject_cast<QPushButton*>(defaultButton)) box.setDefaultButton(push);
  box.exec();
  for (const auto& [button, result] : buttons)
    if (button == box.clickedButton()) return result;
  // Closing the box without a listed button, so that clickedButton matches none, counts as Cancel.
  return ModalResult::Cancel;
}

bool QtDialogService::InputQuery(const std::string& caption, const std::string& prompt,
                                 std::string& value) {
  QDialog dialog(DialogParent());
  dialog.setWindowTitle(TitleOr(caption));
  // The layout, label, edit and button box are all parented to the dialog and go with it.
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(QString::fromStdString(prompt), &dialog);
  label->setTextFormat(Qt::PlainText);
  auto* edit = new QLineEdit(QString::fromStdString(value), &dialog);
  edit->setMinimumWidth(240);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(label);
  layout->addWidget(edit);
  layout->addWidget(buttons);
  // The preset text starts selected, so typing replaces it.
  edit->selectAll();
  // On Cancel or when the dialog is closed, value is left unchanged.
  if (dialog.exec() != QDialog::Accepted) return false;
  value = edit->text().toStdString();
  return true;
}

bool QtDialogService::OpenFile(const platform::OpenFileRequest& request, std::string& fileName) {
  // An empty initial folder stays empty and is not passed through HostPath.
  const std::string folder = request.initialFolder.empty() ? std::string() : platform::HostPath(request.initialFolder);
  QFileDialog dialog(DialogParent(), QString::fromStdString(request.title), QString::fromStdString(folder));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Only an existing file can be chosen.
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  const QString filters = QtFileFilter(request.filter);
  // The joined filter string is split back into a list, one entry per filter.
  if (!filters.isEmpty()) dialog.setNameFilters(filters.split(";;"));
  if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
  // Returns false when the dialog is cancelled or nothing is selected, and fileName is then left
  // unchanged.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().first().toStdString();
  return true;
}

}  // namespace tk
