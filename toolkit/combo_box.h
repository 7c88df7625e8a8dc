// TComboBox over QComboBox: its Items list shows in the control; a person's pick runs
// OnClick, then OnSelect (or OnChange when OnSelect is not assigned); typing runs OnChange.
// Setting ItemIndex or Text from code runs no event.
#pragma once

#include <QString>
#include <string>

#include "toolkit/control.h"
#include "toolkit/strings.h"

class QComboBox;

namespace tk {

class TComboBox : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(tk::TStrings* Items READ Items WRITE SetItems)
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
  Q_PROPERTY(tk::TComboBoxStyle Style READ Style WRITE SetStyle)
  Q_PROPERTY(int DropDownCount READ DropDownCount WRITE SetDropDownCount)
  Q_PROPERTY(QString Text READ TextQ WRITE SetTextQ)

 public:
  explicit TComboBox(TComponent* owner = nullptr);
  ~TComboBox() override;

  TStrings* Items() const { return items_; }
  void SetItems(TStrings* items);
  int ItemIndex() const;
  void SetItemIndex(int index);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style);
  int DropDownCount() const;
  void SetDropDownCount(int count);
  std::string Text() const { return TextQ().toStdString(); }
  // A drop-down list selects the item with that text (none when there is none).
  void SetText(const std::string& text) { SetTextQ(QString::fromStdString(text)); }
  // What the box shows, greyed, while no item is selected; it is no item to pick.
  std::string Placeholder() const;
  void SetPlaceholder(const std::string& text);

  TNotifyEvent OnSelect;
  TNotifyEvent OnChange;

 private:
  QString TextQ() const;
  void SetTextQ(const QString& text);
  void SyncItems();
  QComboBox* combo() const;

  TStrings* items_;
  TComboBoxStyle style_ = csDropDown;
};

}  // namespace tk
