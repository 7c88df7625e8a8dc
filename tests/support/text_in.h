// Test text in another encoding than UTF-8, by the C library's converter.
#pragma once

#include <string>

namespace testsupport {

// UTF-8 text in `charset`; raises std::runtime_error when a character has no place there.
std::string TextIn(const std::string& utf8, const std::string& charset);

}  // namespace testsupport
