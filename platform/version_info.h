// Version strings that our binaries carry, embedded at build time (see
// cmake/version_info.cpp.in), readable from any file.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The value of `key` in the string table `translation` (such as "040904E4") of the version
// block in `fileName`; empty text for a file without one, or without that table or key.
std::string ReadVersionValue(std::string_view fileName, std::string_view translation,
                             std::string_view key);

}  // namespace platform
