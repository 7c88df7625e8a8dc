// A form of the kind scripts drive: a panel, a label, choice lists chosen by their Tag, a
// timer (a component that is no control) and a control that publishes the property kinds the
// standard controls lack.
#pragma once

#include <QChar>
#include <QImage>
#include <QString>
#include <QVariant>
#include <functional>
#include <string>

#include "toolkit/combo_box.h"
#include "toolkit/control.h"
#include "toolkit/form.h"
#include "toolkit/std_controls.h"
#include "toolkit/strings.h"
#include "toolkit/timer.h"

namespace zuv::testui {

// Floating point, character, 64-bit, variant, method, read-only and list properties.
class TTestGauge : public tk::TControl {
  Q_OBJECT
  Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
  Q_PROPERTY(QChar Mark READ Mark WRITE SetMark)
  Q_PROPERTY(qlonglong Big READ Big WRITE SetBig)
  Q_PROPERTY(QVariant Anything READ Anything WRITE SetAnything)
  Q_PROPERTY(std::function<void()> OnPing READ OnPing WRITE SetOnPing)
  Q_PROPERTY(int Fixed READ Fixed)
  Q_PROPERTY(tk::TStrings* Lines READ Lines)

 public:
  explicit TTestGauge(tk::TComponent* owner = nullptr);

  double Ratio() const { return ratio_; }
  void SetRatio(double ratio) { ratio_ = ratio; }
  QChar Mark() const { return mark_; }
  void SetMark(QChar mark) { mark_ = mark; }
  qlonglong Big() const { return big_; }
  void SetBig(qlonglong big) { big_ = big; }
  QVariant Anything() const { return anything_; }
  void SetAnything(const QVariant& anything) { anything_ = anything; }
  std::function<void()> OnPing() const { return onPing_; }
  void SetOnPing(const std::function<void()>& onPing) { onPing_ = onPing; }
  int Fixed() const { return 7; }
  tk::TStrings* Lines() const { return lines_; }

 private:
  double ratio_ = 0;
  QChar mark_;
  qlonglong big_ = 0;
  QVariant anything_;
  std::function<void()> onPing_;
  tk::TStringList* lines_;
};

class TfrmTest : public tk::TForm {
  Q_OBJECT

 public:
  explicit TfrmTest(tk::TComponent* owner = nullptr);

  tk::TPanel* pnlTop;
  tk::TLabel* lblTitle;
  tk::TComboBox* cboState;   // Tag 1000
  tk::TComboBox* cboPlain;   // Tag 5
  tk::TComboBox* cboNone;    // Tag 0
  tk::TComboBox* cboMinus;   // Tag -1
  tk::TTimer* tmrPoll;       // Tag 0, no control and no Items
  TTestGauge* gauge;         // Tag 0, no Items
  tk::TComboBox* cboLast;    // Tag 5, made last
};

// The texts a person sees in a combo box's drop-down list.
std::vector<std::string> ShownItems(const tk::TComboBox* combo);
// The entries of a list with their attached numbers ("text#number").
std::vector<std::string> Entries(const tk::TStrings* list);
// True when the image shows more than one colour.
bool ShowsSomething(const QImage& image);

}  // namespace zuv::testui
