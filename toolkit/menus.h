// Menus: TMenuItem over a QAction and TPopupMenu over a QMenu. A caption "-" is a separator;
// "&" marks the accelerator as usual. Click toggles Checked first when AutoCheck is set, then
// runs OnClick.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/component.h"

class QAction;
class QMenu;
class QWidget;

namespace tk {

class TMenuItem : public TComponent {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ CaptionQ WRITE SetCaptionQ)
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
  Q_PROPERTY(bool AutoCheck READ AutoCheck WRITE SetAutoCheck)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
  Q_PROPERTY(QString Hint READ HintQ WRITE SetHintQ)

 public:
  explicit TMenuItem(TComponent* owner = nullptr);
  // Frees its sub-items, as the class library does.
  ~TMenuItem() override;

  std::string Caption() const { return CaptionQ().toStdString(); }
  void SetCaption(const std::string& caption) { SetCaptionQ(QString::fromStdString(caption)); }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool autoCheck) { autoCheck_ = autoCheck; }
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetVisible(bool visible);

  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  TMenuItem* Parent() const { return parent_; }
  void Add(TMenuItem* item) { Insert(Count(), item); }
  void Insert(int index, TMenuItem* item);
  void Remove(TMenuItem* item);

  void Click();
  TNotifyEvent OnClick;

  QAction* Action() const { return action_; }
  // The menu that shows this item's sub-items (made on first use).
  QMenu* SubMenu();
  // Whether `window` is the menu of this item or of one of its sub-items (none is made).
  bool ShowsIn(const QWidget* window) const;

 private:
  QString CaptionQ() const;
  void SetCaptionQ(const QString& caption);
  QString HintQ() const;
  void SetHintQ(const QString& hint);

  QAction* action_;
  std::unique_ptr<QMenu> subMenu_;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  bool checked_ = false;
  bool autoCheck_ = false;
};

class TPopupMenu : public TComponent {
  Q_OBJECT
  Q_PROPERTY(tk::TMenuItem* Items READ Items)
  Q_PROPERTY(bool AutoPopup READ AutoPopup WRITE SetAutoPopup)

 public:
  explicit TPopupMenu(TComponent* owner = nullptr);
  ~TPopupMenu() override;

  TMenuItem* Items() const { return items_; }
  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool autoPopup) { autoPopup_ = autoPopup; }
  // Shows the menu at a screen point; returns at once.
  void Popup(int x, int y);
  QMenu* Menu() const;
  // Whether `window` is this menu or one of its submenus.
  bool ShowsIn(const QWidget* window) const { return items_->ShowsIn(window); }

  TNotifyEvent OnPopup;

 private:
  TMenuItem* items_;
  bool autoPopup_ = true;
};

}  // namespace tk
