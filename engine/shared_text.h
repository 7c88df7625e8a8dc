// Large texts held once, however many holders they have. A carrier's answer can be tens of
// megabytes, and the engine hands it from the request object to script variables, from one
// variable to another and into routine arguments: where a holder would copy a large text it
// shares one equal text instead. A shared text never changes; only its owner may lend its
// characters to a routine argument for the length of a call (LendTo, then Return), and
// meanwhile every holder reads them there.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zuv {

// Texts this large are shared; smaller ones cost less to copy than to look up.
inline constexpr std::size_t kSharedTextMinSize = 256 * 1024;

class TSharedTextBox {
 public:
  explicit TSharedTextBox(std::string text);
  ~TSharedTextBox();
  TSharedTextBox(const TSharedTextBox&) = delete;
  TSharedTextBox& operator=(const TSharedTextBox&) = delete;

  // The characters, wherever they are now.
  std::string_view View() const { return lent_ ? lentView_ : std::string_view(text_); }
  bool Lent() const { return lent_; }

  // Moves the characters into `to`, which must keep them unchanged until Return gets them
  // back. For texts of kSharedTextMinSize or more only: such a text never lives inside the
  // string object, so `to` may itself be moved meanwhile.
  void LendTo(std::string& to);
  void Return(std::string& from) noexcept;

 private:
  std::string text_;
  std::string_view lentView_;
  bool lent_ = false;
};

using TSharedText = std::shared_ptr<TSharedTextBox>;

// A shared text equal to `text`: one already shared when there is one (text is left as it
// is), else a new one that takes text's characters without copying them. Texts below
// kSharedTextMinSize are never looked up.
TSharedText ShareText(std::string&& text);
// The same for a text held elsewhere: a new one copies it.
TSharedText ShareText(std::string_view text);

// Whether any text of kSharedTextMinSize or more is shared now (a quick test before a search).
bool LargeTextsShared();

}  // namespace zuv
