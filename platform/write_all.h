// Writing the whole of a text to a descriptor: its own small module, so that the relay
// program that masks standard error links no more of the file layer than this.
#pragma once

#include <string_view>

namespace platform {

// Writes every byte of `bytes` to `fd`, again after an interruption, and waiting while a
// non-blocking `fd` takes nothing; false with errno set when a write fails or takes nothing
// (EIO then), as a reader that is gone or a full disk do.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace platform
