/*
 * Implements TStrings: a vector of text and number pairs. Its mutators check indices, call the
 * per-entry hooks when entries are inserted, deleted or moved, record the touched index in
 * lastChanged_ and then notify. A notice emits Changed and calls OnChange, unless BeginUpdate
 * calls are outstanding. In that case one pending notice goes out when the matching EndUpdate
 * brings the count back to zero. Assign, AddStrings and SetText wrap their many adds in such an
 * update, so listeners hear once.
 */
#include "toolkit/strings.h"

#include <algorithm>

#include "toolkit/component.h"

namespace tk {

TStrings::TStrings(QObject* parent) : QObject(parent) {}

void TStrings::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

std::string TStrings::Strings(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)].text;
}

void TStrings::SetStrings(int index, const std::string& text) {
  CheckIndex(index);
  items_[static_cast<std::size_t>(index)].text = text;
  lastChanged_ = index;
  NotifyChanged();
}

std::intptr_t TStrings::Objects(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)].object;
}

void TStrings::SetObjects(int index, std::intptr_t object) {
  CheckIndex(index);
  items_[static_cast<std::size_t>(index)].object = object;
  lastChanged_ = index;
  NotifyChanged();
}

int TStrings::AddObject(const std::string& text, std::intptr_t object) {
  const int index = Count();
  InsertObject(index, text, object);
  return index;
}

void TStrings::InsertObject(int index, const std::string& text, std::intptr_t object) {
  // Unlike CheckIndex, this allows index == Count(), which appends.
  if (index < 0 || index > Count())
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  items_.insert(items_.begin() + index, Item{text, object});
  ItemInserted(index);
  lastChanged_ = index;
  NotifyChanged();
}

void TStrings::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
  ItemDeleted(index);
  // The touched index is the entry that moved into the freed slot, or the new last entry. Deleting
  // the only entry gives -1.
  lastChanged_ = std::min(index, Count() - 1);
  NotifyChanged();
}

void TStrings::Clear() {
  if (items_.empty()) return;
  // Removing from the back makes each ItemDeleted index the slot just vacated: 2, 1, 0 for three
  // entries.
  while (!items_.empty()) {
    items_.pop_back();
    ItemDeleted(Count());
  }
  lastChanged_ = -1;
  NotifyChanged();
}

void TStrings::Move(int from, int to) {
  // from == to returns before the bounds checks, so even an out-of-range pair does nothing.
  if (from == to) return;
  CheckIndex(from);
  CheckIndex(to);
  Item item = std::move(items_[static_cast<std::size_t>(from)]);
  items_.erase(items_.begin() + from);
  // to is the final position after the removal: Move(0, 2) on A B C gives B C A.
  items_.insert(items_.begin() + to, std::move(item));
  ItemsMoved(from, to);
  lastChanged_ = to;
  NotifyChanged();
}

void TStrings::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  // Text and number swap together; no hook runs.
  std::swap(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
  lastChanged_ = b;
  NotifyChanged();
}

void TStrings::AddStrings(const TStrings& other) {
  BeginUpdate();
  // Copying first lets AddStrings(*this) double the list instead of walking a vector that grows
  // while it is read.
  const std::vector<Item> copy = other.items_;
  for (const Item& item : copy) AddObject(item.text, item.object);
  EndUpdate();
}

void TStrings::Assign(const TStrings& other) {
  // Self-assignment would clear the source before copying it, so it is skipped.
  if (&other == this) return;
  BeginUpdate();
  Clear();
  AddStrings(other);
  EndUpdate();
}

int TStrings::IndexOf(std::string_view text) const {
  for (int i = 0; i < Count(); ++i)
    if (SameName(items_[static_cast<std::size_t>(i)].text, text)) return i;
  return -1;
}

int TStrings::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& text = items_[static_cast<std::size_t>(i)].text;
    const auto equals = text.find('=');
    // Only the first "=" splits. An entry without "=" never matches, so IndexOfName skips bare
    // texts.
    if (equals != std::string::npos && SameName(std::string_view(text).substr(0, equals), name))
      return i;
  }
  return -1;
}

int TStrings::IndexOfObject(std::intptr_t object) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)].object == object) return i;
  return -1;
}

std::string TStrings::Names(int index) const {
  const std::string text = Strings(index);
  const auto equals = text.find('=');
  return equals == std::string::npos ? std::string() : text.substr(0, equals);
}

std::string TStrings::ValueFromIndex(int index) const {
  const std::string text = Strings(index);
  const auto equals = text.find('=');
  return equals == std::string::npos ? std::string() : text.substr(equals + 1);
}

std::string TStrings::Values(std::string_view name) const {
  const int index = IndexOfName(name);
  return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStrings::SetValues(std::string_view name, const std::string& value) {
  const int index = IndexOfName(name);
  // An empty value deletes the entry if present, and otherwise does nothing.
  if (value.empty()) {
    if (index >= 0) Delete(index);
  } else if (index < 0) {
    Add(std::string(name) + "=" + value);
  } else {
    SetStrings(index, std::string(name) + "=" + value);
  }
}

std::string TStrings::Text() const {
  std::string text;
  for (const Item& item : items_) text += item.text + "\r\n";
  return text;
}

void TStrings::SetText(std::string_view text) {
  BeginUpdate();
  Clear();
  std::size_t start = 0;
  // An empty text adds nothing. "a\r\nb\n" gives a and b, and "a\n\nb" keeps the empty middle
  // entry.
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    Add(std::string(text.substr(start, end - start)));
    // CR LF counts as one break, and so does a lone CR or a lone LF.
    if (end < text.size() && text[end] == '\r') {
      ++end;
      if (end < text.size() && text[end] == '\n') ++end;
    } else if (end < text.size()) {
      ++end;
    }
    start = end;
  }
  EndUpdate();
}

void TStrings::EndUpdate() {
  // Extra EndUpdate calls are ignored. The notice goes out only when the outermost update ends and
  // a change was held back.
  if (updateCount_ > 0 && --updateCount_ == 0 && pending_) NotifyChanged();
}

void TStrings::NotifyChanged() {
  if (updateCount_ > 0) {
    pending_ = true;
    return;
  }
  pending_ = false;
  emit Changed();
  if (OnChange) OnChange(this);
}

}  // namespace tk
