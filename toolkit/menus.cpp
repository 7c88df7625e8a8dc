/*
 * Menu items wrap a QAction and keep their children in a vector mirrored by a submenu that is
 * created on first use. Insert and Remove keep the vector, the submenu and each child's parent_ in
 * step. A popup menu owns a root item whose submenu is what it shows. Each trigger runs Click
 * under Guarded, so an exception in a handler never reaches Qt's loop.
 */
#include "toolkit/menus.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

#include "toolkit/guard.h"

namespace tk {

// ---------------------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), action_(new QAction(this)) {
  action_->setCheckable(true);
  QObject::connect(action_, &QAction::triggered, this, [this] {
    if (Destroying()) return;
    // Qt has already toggled the action. Restoring checked_ lets Click's AutoCheck decide the new
    // state.
    action_->setChecked(checked_);  // the check mark follows Checked, not Qt's own toggle
    Guarded([this] { Click(); });
  });
}

// Children are deleted last first. Their parent_ is cleared beforehand so that their destructors
// do not call Remove on this vector while it is being emptied.
TMenuItem::~TMenuItem() {
  MarkDestroying();
  while (!items_.empty()) {
    TMenuItem* last = items_.back();
    items_.pop_back();
    last->parent_ = nullptr;
    delete last;
  }
  if (parent_) parent_->Remove(this);
  if (subMenu_) subMenu_->clear();
}

// A separator is read and written as the caption "-".
QString TMenuItem::CaptionQ() const { return action_->isSeparator() ? QStringLiteral("-") : action_->text(); }

void TMenuItem::SetCaptionQ(const QString& caption) {
  action_->setSeparator(caption == "-");
  action_->setText(caption == "-" ? QString() : caption);
}

QString TMenuItem::HintQ() const { return action_->statusTip(); }
void TMenuItem::SetHintQ(const QString& hint) { action_->setStatusTip(hint); }

void TMenuItem::SetChecked(bool checked) {
  checked_ = checked;
  action_->setChecked(checked);
}

bool TMenuItem::Enabled() const { return action_->isEnabled(); }
void TMenuItem::SetEnabled(bool enabled) { action_->setEnabled(enabled); }
bool TMenuItem::Visible() const { return action_->isVisible(); }
void TMenuItem::SetVisible(bool visible) { action_->setVisible(visible); }

// The submenu is attached to the action only when the item has a parent. Insert attaches it later
// for an item that got one afterwards.
QMenu* TMenuItem::SubMenu() {
  if (!subMenu_) {
    subMenu_ = std::make_unique<QMenu>();
    if (parent_) action_->setMenu(subMenu_.get());
  }
  return subMenu_.get();
}

bool TMenuItem::ShowsIn(const QWidget* window) const {
  if (!window) return false;
  if (subMenu_ && subMenu_.get() == window) return true;
  return std::any_of(items_.begin(), items_.end(), [window](const TMenuItem* item) { return item->ShowsIn(window); });
}

// An item that already has a parent is taken out of it first. The index is clamped after that, so
// index 10 with three items appends the item. The action to insert before is found before the
// vector changes.
void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item || item == this) return;
  if (item->parent_) item->parent_->Remove(item);
  index = std::clamp(index, 0, Count());
  QMenu* menu = SubMenu();
  QAction* before = index < Count() ? items_[static_cast<std::size_t>(index)]->action_ : nullptr;
  menu->insertAction(before, item->action_);
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  if (item->subMenu_) item->action_->setMenu(item->subMenu_.get());
}

void TMenuItem::Remove(TMenuItem* item) {
  auto found = std::find(items_.begin(), items_.end(), item);
  if (found == items_.end()) return;
  items_.erase(found);
  if (subMenu_) subMenu_->removeAction(item->action_);
  item->parent_ = nullptr;
}

// AutoCheck flips before OnClick, so the handler sees the new state.
void TMenuItem::Click() {
  if (autoCheck_) SetChecked(!checked_);
  if (OnClick) OnClick(this);
}

// ---------------------------------------------------------------------------------------
// TPopupMenu

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {}

TPopupMenu::~TPopupMenu() { MarkDestroying(); }

QMenu* TPopupMenu::Menu() const { return items_->SubMenu(); }

// OnPopup runs first so its handler can change the items. QMenu::popup takes global coordinates
// and returns without waiting.
void TPopupMenu::Popup(int x, int y) {
  if (OnPopup) OnPopup(this);
  Menu()->popup(QPoint(x, y));
}

}  // namespace tk
