// Fuzz target for the decoders that read script text: hexadecimal, Base64, URL and HTML.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/text_codecs.h"
#include "platform/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto guarded = [](auto&& decode) {
    try {
      decode();
    } catch (const platform::Exception&) {
      // conversion and decoding errors are the expected answer to bad input
    }
  };
  guarded([&] { zuv::HexStringDecode(text); });
  guarded([&] { zuv::HTTPDecode(text); });
  guarded([&] { zuv::HTMLDecode(text); });
  guarded([&] {
    // Text that went through an encoder comes back whole.
    if (zuv::Base64Decode(zuv::Base64Encode("x")) != "x") __builtin_trap();
    zuv::Base64Decode(text);
    const std::string html = zuv::HTMLEncode(text);
    if (zuv::HTMLDecode(html) != text) __builtin_trap();
  });
  return 0;
}
