// Text editors: TMemo over QPlainTextEdit (its Lines list shows in the control and follows
// what a person types) and TMaskEdit over QLineEdit.
#pragma once

#include <QChar>
#include <QString>
#include <string>

#include "toolkit/control.h"
#include "toolkit/strings.h"

class QLineEdit;
class QPlainTextEdit;

namespace tk {

class TMemo : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(tk::TStrings* Lines READ Lines WRITE SetLines)
  Q_PROPERTY(QString Text READ TextQ WRITE SetTextQ)
  Q_PROPERTY(tk::TScrollStyle ScrollBars READ ScrollBars WRITE SetScrollBars)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)

 public:
  explicit TMemo(TComponent* owner = nullptr);
  ~TMemo() override;

  TStrings* Lines() const { return lines_; }
  void SetLines(TStrings* lines);
  // The lines joined by CR LF (no line break after the last).
  std::string Text() const { return TextQ().toStdString(); }
  void SetText(const std::string& text) { SetTextQ(QString::fromStdString(text)); }
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle style);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap);
  // The line the caret is on.
  int CaretLine() const;

  TNotifyEvent OnChange;

 private:
  QString TextQ() const;
  void SetTextQ(const QString& text);
  void LinesChanged();
  void WidgetChanged();
  QPlainTextEdit* edit() const;

  TStrings* lines_;
  TScrollStyle scrollBars_ = ssNone;
  bool wordWrap_ = true;
  bool syncing_ = false;
};

class TMaskEdit : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(QString Text READ TextQ WRITE SetTextQ)
  Q_PROPERTY(QChar PasswordChar READ PasswordChar WRITE SetPasswordChar)
  Q_PROPERTY(tk::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)

 public:
  explicit TMaskEdit(TComponent* owner = nullptr);
  ~TMaskEdit() override;

  std::string Text() const { return TextQ().toStdString(); }
  void SetText(const std::string& text) { SetTextQ(QString::fromStdString(text)); }
  // Any character but #0 hides what is typed.
  QChar PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(QChar c);
  // bsNone or bsSingle.
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  // The height follows the font.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  int MaxLength() const;
  void SetMaxLength(int length);
  void SelectAll();

  TNotifyEvent OnChange;

 private:
  QString TextQ() const;
  void SetTextQ(const QString& text);
  void AdjustHeight();
  QLineEdit* edit() const;

  QChar passwordChar_;
  TFormBorderStyle borderStyle_ = bsSingle;
  bool autoSize_ = true;
};

}  // namespace tk
