/*
 * TMemo keeps a TStringList and its QPlainTextEdit in step in both directions. A change to the
 * list rewrites the editor's text through LinesChanged, and typing rebuilds the list through
 * WidgetChanged; syncing_ stops each side from echoing back into the other, and both paths end by
 * running OnChange under Guarded. TMaskEdit passes text, echo mode, frame and length straight to a
 * QLineEdit and, while AutoSize is on, resets its height to the editor's size hint when the font
 * or border style changes. Both destructors call ReleaseWidget first, so the widget's signals no
 * longer reach a control that is being torn down.
 */
#include "toolkit/edits.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>

#include "toolkit/guard.h"

namespace tk {
namespace {

// Joins with LF only, the separator QPlainTextEdit uses between blocks: the lines "a" and "b" give
// "a\nb", and an empty list gives an empty text.
QString JoinLines(const TStrings& lines) {
  QStringList texts;
  for (int i = 0; i < lines.Count(); ++i) texts << QString::fromStdString(lines.Strings(i));
  return texts.join('\n');
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TMemo

TMemo::TMemo(TComponent* owner) : TWinControl(owner, new QPlainTextEdit), lines_(new TStringList(this)) {
  Widget()->setGeometry(0, 0, 185, 89);
  SetTabStop(true);
  // The member initialisers alone never reach the widget, so the default scroll bars and wrapping
  // are pushed to the editor here.
  SetScrollBars(ssNone);
  SetWordWrap(true);
  QObject::connect(lines_, &TStrings::Changed, this, [this] { LinesChanged(); });
  QObject::connect(edit(), &QPlainTextEdit::textChanged, this, [this] { WidgetChanged(); });
}

TMemo::~TMemo() { ReleaseWidget(); }

QPlainTextEdit* TMemo::edit() const { return static_cast<QPlainTextEdit*>(Widget()); }

void TMemo::SetLines(TStrings* lines) {
  if (lines) lines_->Assign(*lines);
}

void TMemo::LinesChanged() {
  // setPlainText raises textChanged, and without syncing_ the resulting WidgetChanged would
  // rebuild the very list being shown; during teardown nothing is synced.
  if (syncing_ || Destroying()) return;
  syncing_ = true;
  edit()->setPlainText(JoinLines(*lines_));
  // The caret goes to the line the change touched, as the edit control does.
  const int line = lines_->LastChangedIndex();
  // A negative index leaves the caret where setPlainText put it.
  if (line >= 0) {
    QTextCursor cursor(edit()->document()->findBlockByNumber(line));
    edit()->setTextCursor(cursor);
    edit()->ensureCursorVisible();
  }
  syncing_ = false;
  // OnChange runs after syncing_ is cleared, so a handler that edits Lines again still gets its
  // change shown in the editor.
  if (OnChange) Guarded([this] { OnChange(this); });
}

void TMemo::WidgetChanged() {
  if (syncing_ || Destroying()) return;
  syncing_ = true;
  const QString text = edit()->toPlainText();
  // Any change the list reports during the rebuild reaches LinesChanged while syncing_ is still
  // true, so it returns at once.
  lines_->BeginUpdate();
  lines_->Clear();
  // An empty editor gives an empty list rather than one empty line; otherwise split keeps empty
  // pieces, so "a\n" gives the two lines "a" and "".
  if (!text.isEmpty())
    for (const QString& line : text.split('\n')) lines_->Add(line.toStdString());
  lines_->EndUpdate();
  syncing_ = false;
  if (OnChange) Guarded([this] { OnChange(this); });
}

QString TMemo::TextQ() const {
  // Each LF becomes CR LF: lines "a" and "b" read as "a\r\nb". Once the widget is gone, the text
  // reads as empty.
  return edit() ? edit()->toPlainText().replace('\n', QStringLiteral("\r\n")) : QString();
}

void TMemo::SetTextQ(const QString& text) {
  // The text is stored in the list, not the editor; the editor shows it when the list reports the
  // change to LinesChanged.
  lines_->SetText(text.toStdString());
}

void TMemo::SetScrollBars(TScrollStyle style) {
  scrollBars_ = style;
  // The bars are either always on or always off: ssNone hides both, ssBoth shows both, and none
  // appears only when needed.
  const bool horizontal = style == ssHorizontal || style == ssBoth;
  const bool vertical = style == ssVertical || style == ssBoth;
  edit()->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  edit()->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool TMemo::ReadOnly() const { return edit() && edit()->isReadOnly(); }
void TMemo::SetReadOnly(bool readOnly) { edit()->setReadOnly(readOnly); }

void TMemo::SetWordWrap(bool wrap) {
  wordWrap_ = wrap;
  edit()->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

int TMemo::CaretLine() const { return edit() ? edit()->textCursor().blockNumber() : 0; }

// ---------------------------------------------------------------------------------------
// TMaskEdit

TMaskEdit::TMaskEdit(TComponent* owner) : TWinControl(owner, new QLineEdit) {
  Widget()->setGeometry(0, 0, 121, 21);
  SetTabStop(true);
  QObject::connect(edit(), &QLineEdit::textChanged, this, [this](const QString&) {
    if (!Destroying() && OnChange) Guarded([this] { OnChange(this); });
  });
  // This replaces whatever OnChange the font had: each font change re-measures the height, which
  // AdjustHeight only applies while AutoSize is on.
  Font()->OnChange = [this] { AdjustHeight(); };
}

TMaskEdit::~TMaskEdit() { ReleaseWidget(); }

QLineEdit* TMaskEdit::edit() const { return static_cast<QLineEdit*>(Widget()); }

QString TMaskEdit::TextQ() const { return edit() ? edit()->text() : QString(); }

void TMaskEdit::SetTextQ(const QString& text) { edit()->setText(text); }

void TMaskEdit::SetPasswordChar(QChar c) {
  passwordChar_ = c;
  // A null character gives plain echo and any other switches to Password mode; the stored
  // character is kept for PasswordChar to return.
  edit()->setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

void TMaskEdit::SetBorderStyle(TFormBorderStyle style) {
  // Every style but bsNone is stored as bsSingle, so BorderStyle can read back differently from
  // what was set; the frame changes the size hint, hence the new height.
  borderStyle_ = style == bsNone ? bsNone : bsSingle;
  edit()->setFrame(borderStyle_ != bsNone);
  AdjustHeight();
}

void TMaskEdit::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  AdjustHeight();
}

void TMaskEdit::AdjustHeight() {
  if (autoSize_ && edit()) SetHeight(edit()->sizeHint().height());
}

bool TMaskEdit::ReadOnly() const { return edit() && edit()->isReadOnly(); }
void TMaskEdit::SetReadOnly(bool readOnly) { edit()->setReadOnly(readOnly); }
int TMaskEdit::MaxLength() const { return edit() ? edit()->maxLength() : 0; }
// Zero or a negative length becomes 32767, while MaxLength reports the editor's own value.
void TMaskEdit::SetMaxLength(int length) { edit()->setMaxLength(length > 0 ? length : 32767); }
void TMaskEdit::SelectAll() { edit()->selectAll(); }

}  // namespace tk
