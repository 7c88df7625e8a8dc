// TStrings: a list of texts, each with an attached number (std::intptr_t: a number, or a
// pointer the caller owns), with the class library's name=value helpers and CR LF text form.
// Controls publish their lists (Items, Lines, Strings) as TStrings objects: a change made
// through the list shows in the control.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"

namespace tk {

// "List index out of bounds (%d)".
class EStringListError : public platform::Exception {
 public:
  using Exception::Exception;
};

class TStrings : public QObject {
  Q_OBJECT

 public:
  explicit TStrings(QObject* parent = nullptr);

  int Count() const { return static_cast<int>(items_.size()); }
  std::string Strings(int index) const;
  void SetStrings(int index, const std::string& text);
  std::intptr_t Objects(int index) const;
  void SetObjects(int index, std::intptr_t object);

  int Add(const std::string& text) { return AddObject(text, 0); }
  int AddObject(const std::string& text, std::intptr_t object);
  void Insert(int index, const std::string& text) { InsertObject(index, text, 0); }
  void InsertObject(int index, const std::string& text, std::intptr_t object);
  void Delete(int index);
  void Clear();
  void Move(int from, int to);
  void Exchange(int a, int b);
  void AddStrings(const TStrings& other);
  void Assign(const TStrings& other);

  // Texts and names compare without regard to ASCII case; -1 when absent.
  int IndexOf(std::string_view text) const;
  int IndexOfName(std::string_view name) const;
  int IndexOfObject(std::intptr_t object) const;
  // The text before the first "=" (empty when there is none).
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  std::string Values(std::string_view name) const;
  // An empty value deletes the entry; an absent name adds one.
  void SetValues(std::string_view name, const std::string& value);

  // Every entry followed by CR LF.
  std::string Text() const;
  // Splits at CR LF, LF or CR; a final line break adds no empty entry.
  void SetText(std::string_view text);

  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  bool Updating() const { return updateCount_ > 0; }
  // The entry the last change touched (-1 after Clear): views scroll to it.
  int LastChangedIndex() const { return lastChanged_; }

  std::function<void(TStrings* Sender)> OnChange;

 signals:
  void Changed();

 protected:
  // Hooks for lists that keep something per entry beside the text.
  virtual void ItemInserted(int index) { (void)index; }
  virtual void ItemDeleted(int index) { (void)index; }
  virtual void ItemsMoved(int from, int to) { (void)from; (void)to; }
  void NotifyChanged();
  void CheckIndex(int index) const;

 private:
  struct Item {
    std::string text;
    std::intptr_t object = 0;
  };
  std::vector<Item> items_;
  int updateCount_ = 0;
  bool pending_ = false;
  int lastChanged_ = -1;
};

// The plain list.
class TStringList : public TStrings {
  Q_OBJECT

 public:
  explicit TStringList(QObject* parent = nullptr) : TStrings(parent) {}
};

}  // namespace tk
