#include "platform/version_info.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include "platform/paths.h"
#include "platform/utf8.h"

namespace platform {
namespace {

// Longest text a block may hold for one translation, key or value; longer runs are not a block.
constexpr std::size_t kMaxEntry = 4096;

// Built at run time from two pieces, so that this reader's own binary holds the contiguous
// marker only inside its real block.
const std::string& Marker() {
  static const std::string marker = std::string("\x01ZUV-VERSION") + "-BLOCK\x01";
  return marker;
}

// The whole file mapped read-only for the life of the object.
class MappedFile {
 public:
  explicit MappedFile(const std::string& hostPath) {
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* data = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (data != MAP_FAILED) {
        data_ = static_cast<const char*>(data);
        size_ = static_cast<std::size_t>(st.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view Bytes() const { return data_ ? std::string_view(data_, size_) : std::string_view(); }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Reads one zero-ended entry at `pos`; nullopt when it runs off the end or is too long.
std::optional<std::string_view> Entry(std::string_view bytes, std::size_t& pos) {
  std::size_t end = bytes.find('\0', pos);
  if (end == std::string_view::npos || end - pos > kMaxEntry) return std::nullopt;
  std::string_view entry = bytes.substr(pos, end - pos);
  pos = end + 1;
  return entry;
}

struct Block {
  std::string_view translation;
  std::optional<std::string_view> value;
};

// Parses the block after a marker: translation, key/value pairs, an empty key. nullopt when
// the bytes there are not a whole block.
std::optional<Block> ParseBlock(std::string_view bytes, std::size_t pos, std::string_view key) {
  Block block;
  // The translation is a language and a code page in eight hexadecimal digits.
  auto translation = Entry(bytes, pos);
  if (!translation || translation->size() != 8 ||
      translation->find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
    return std::nullopt;
  block.translation = *translation;
  while (true) {
    auto name = Entry(bytes, pos);
    if (!name) return std::nullopt;
    if (name->empty()) return block;
    auto value = Entry(bytes, pos);
    if (!value) return std::nullopt;
    if (!block.value && utf8::SameTextAscii(*name, key)) block.value = *value;
  }
}

}  // namespace

std::string ReadVersionValue(std::string_view fileName, std::string_view translation,
                             std::string_view key) {
  if (fileName.empty() || key.empty()) return std::string();
  MappedFile file(HostPath(fileName));
  std::string_view bytes = file.Bytes();
  const std::string& marker = Marker();
  const std::boyer_moore_horspool_searcher searcher(marker.begin(), marker.end());
  auto from = bytes.begin();
  while (true) {
    auto found = std::search(from, bytes.end(), searcher);
    if (found == bytes.end()) return std::string();
    std::size_t pos = static_cast<std::size_t>(found - bytes.begin()) + marker.size();
    // The first whole block answers; a broken one (a stray marker) is passed over.
    if (auto block = ParseBlock(bytes, pos, key)) {
      if (!utf8::SameTextAscii(block->translation, translation) || !block->value) return std::string();
      return std::string(*block->value);
    }
    from = found + 1;
  }
}

}  // namespace platform
