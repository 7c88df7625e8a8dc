/*
 * Converts UTF-8 test text to another charset with the C library's iconv in one call. The
 * converter handle is wrapped in a `unique_ptr` with a closing deleter, so it is closed on return
 * and on either throw.
 */
#include "support/text_in.h"

#include <iconv.h>

#include <memory>
#include <stdexcept>

namespace testsupport {
namespace {

struct IconvClose {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

}  // namespace

std::string TextIn(const std::string& utf8, const std::string& charset) {
  const iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no converter for " + charset);
  const std::unique_ptr<void, IconvClose> handle(cd);
  // Four output bytes per input byte covers the widest case, one ASCII byte becoming four in
  // UTF-32; "é" (2 bytes) gets 8.
  std::string out(utf8.size() * 4, '\0');
  // `iconv` takes `char**` but only reads the input.
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* next = out.data();
  std::size_t room = out.size();
  if (iconv(cd, &in, &inLeft, &next, &room) == static_cast<std::size_t>(-1))
    throw std::runtime_error("not in " + charset + ": " + utf8);
  // `room` is the unused tail: "ab" to UTF-16LE leaves 4 of 8 bytes, so 4 remain.
  out.resize(out.size() - room);
  return out;
}

}  // namespace testsupport
