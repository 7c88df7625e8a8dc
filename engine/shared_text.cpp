/*
 * Keeps one box per distinct large text. ShareText first searches a process-wide registry for an
 * equal live text and otherwise makes a new box, registering it only when it is large. The
 * registry holds weak pointers, so a box dies with its last holder and its expired entry is
 * dropped at the next Find or Add, both under the mutex. A separate atomic counter tracks live
 * large boxes, so LargeTextsShared answers without taking the lock.
 */
#include "engine/shared_text.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace zuv {

namespace {

// The large texts shared now. Only a handful live at once (an answer and what is made of
// it), so a list searched by size and then by content does.
class TSharedTextRegistry {
 public:
  TSharedText Find(std::string_view text) {
    std::lock_guard lock(mutex_);
    Prune();
    for (const std::weak_ptr<TSharedTextBox>& entry : entries_) {
      TSharedText box = entry.lock();
      if (box && box->View() == text) return box;
    }
    return nullptr;
  }
  void Add(const TSharedText& box) {
    std::lock_guard lock(mutex_);
    Prune();
    entries_.push_back(box);
  }

 private:
  void Prune() {
    std::erase_if(entries_, [](const std::weak_ptr<TSharedTextBox>& entry) { return entry.expired(); });
  }

  std::mutex mutex_;
  std::vector<std::weak_ptr<TSharedTextBox>> entries_;
};

TSharedTextRegistry& SharedTextRegistry() {
  static TSharedTextRegistry registry;
  return registry;
}

// How many large texts live now.
std::atomic<int>& LargeSharedTextCount() {
  static std::atomic<int> count{0};
  return count;
}

}  // namespace

TSharedTextBox::TSharedTextBox(std::string text) : text_(std::move(text)) {
  if (text_.size() >= kSharedTextMinSize) ++LargeSharedTextCount();
}

TSharedTextBox::~TSharedTextBox() {
  // Tests View() rather than text_ so a box destroyed while lent still matches the increment its
  // constructor made.
  if (View().size() >= kSharedTextMinSize) --LargeSharedTextCount();
}

bool LargeTextsShared() { return LargeSharedTextCount() > 0; }

void TSharedTextBox::LendTo(std::string& to) {
  // The view is taken before the move; for texts this large the heap buffer travels with the
  // string, so the view keeps pointing at valid characters inside `to`.
  lentView_ = text_;
  to = std::move(text_);
  lent_ = true;
}

void TSharedTextBox::Return(std::string& from) noexcept {
  text_ = std::move(from);
  lentView_ = {};
  lent_ = false;
}

namespace {

TSharedText AdoptSharedText(std::string&& text) {
  auto box = std::make_shared<TSharedTextBox>(std::move(text));
  if (box->View().size() >= kSharedTextMinSize) SharedTextRegistry().Add(box);
  return box;
}

}  // namespace

TSharedText ShareText(std::string&& text) {
  if (text.size() >= kSharedTextMinSize) {
    if (TSharedText same = SharedTextRegistry().Find(text)) return same;
  }
  return AdoptSharedText(std::move(text));
}

TSharedText ShareText(std::string_view text) {
  if (text.size() >= kSharedTextMinSize) {
    if (TSharedText same = SharedTextRegistry().Find(text)) return same;
  }
  return AdoptSharedText(std::string(text));
}

}  // namespace zuv
