/*
 * Keeps a QComboBox in step with an owned string list and turns its signals into the control's
 * events. Each change to the list rebuilds the box's entries. Setting the index, text or style
 * from code blocks the box's signals, so only a person's pick (activated) or typing (textEdited)
 * reaches Click, OnSelect and OnChange.
 */
#include "toolkit/combo_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "toolkit/guard.h"

namespace tk {

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner, new QComboBox), items_(new TStringList(this)) {
  Widget()->setGeometry(0, 0, 145, 21);
  SetTabStop(true);
  combo()->setMaxVisibleItems(8);
  // NoInsert stops Enter from adding typed text to the box's entries, which would leave them out
  // of step with Items.
  combo()->setInsertPolicy(QComboBox::NoInsert);
  // style_ already reads csDropDown, but the box starts non-editable, so this call still turns
  // editing on and hooks up the line edit.
  SetStyle(csDropDown);
  QObject::connect(items_, &TStrings::Changed, this, [this] { SyncItems(); });
  QObject::connect(combo(), &QComboBox::activated, this, [this](int) {
    if (Destroying()) return;
    Guarded([this] {
      Click();
      if (OnSelect)
        OnSelect(this);
      else if (OnChange)
        OnChange(this);
    });
  });
}

// Signals are blocked before the widget goes, so no lambda here runs on a control being destroyed.
TComboBox::~TComboBox() { ReleaseWidget(); }

QComboBox* TComboBox::combo() const { return static_cast<QComboBox*>(Widget()); }

void TComboBox::SetItems(TStrings* items) {
  if (items) items_->Assign(*items);
}

void TComboBox::SyncItems() {
  if (!combo() || Destroying()) return;
  const QSignalBlocker blocker(combo());
  const int index = combo()->currentIndex();
  const QString edit = combo()->isEditable() ? combo()->currentText() : QString();
  combo()->clear();
  QStringList texts;
  for (int i = 0; i < items_->Count(); ++i) texts << QString::fromStdString(items_->Strings(i));
  combo()->addItems(texts);
  // The old index is kept only while it is still in range: a selection at 3 becomes -1 once the
  // list holds 2 items.
  combo()->setCurrentIndex(index < items_->Count() ? index : -1);
  // An editable box left with nothing selected gets back the text the person had typed.
  if (combo()->isEditable() && combo()->currentIndex() < 0) combo()->setEditText(edit);
}

int TComboBox::ItemIndex() const { return combo() ? combo()->currentIndex() : -1; }

void TComboBox::SetItemIndex(int index) {
  if (!combo()) return;
  const QSignalBlocker blocker(combo());
  combo()->setCurrentIndex(index >= 0 && index < combo()->count() ? index : -1);
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  style_ = style;
  if (!combo()) return;
  const bool editable = style == csDropDown || style == csSimple;
  // Returning when editability is unchanged keeps the line edit from getting a second filter and a
  // second connection.
  if (editable == combo()->isEditable()) return;
  const QSignalBlocker blocker(combo());
  combo()->setEditable(editable);
  if (editable) {
    combo()->lineEdit()->installEventFilter(this);
    QObject::connect(combo()->lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) {
      if (!Destroying() && OnChange) Guarded([this] { OnChange(this); });
    });
  }
}

std::string TComboBox::Placeholder() const {
  return combo() ? combo()->placeholderText().toStdString() : std::string();
}

void TComboBox::SetPlaceholder(const std::string& text) {
  if (combo()) combo()->setPlaceholderText(QString::fromStdString(text));
}

int TComboBox::DropDownCount() const { return combo() ? combo()->maxVisibleItems() : 0; }

void TComboBox::SetDropDownCount(int count) {
  if (combo()) combo()->setMaxVisibleItems(std::max(count, 1));
}

QString TComboBox::TextQ() const { return combo() ? combo()->currentText() : QString(); }

void TComboBox::SetTextQ(const QString& text) {
  if (!combo()) return;
  const QSignalBlocker blocker(combo());
  if (combo()->isEditable()) {
    const int index = combo()->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    combo()->setCurrentIndex(index);
    // The index is set first because setCurrentIndex replaces the edit text; setEditText then
    // shows the wanted text even when no item matches.
    combo()->setEditText(text);
  } else {
    combo()->setCurrentIndex(items_->IndexOf(text.toStdString()));
  }
}

}  // namespace tk
