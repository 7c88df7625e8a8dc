#include "platform/secret_mask.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/secret_encodings.h"
#include "platform/secret_matcher.h"
#include "platform/secret_spans.h"
#include "platform/secret_wipe.h"
#include "platform/utf8.h"

namespace platform {
namespace {

// A registered value and, for one long enough, its encoded forms.
struct Secret {
  explicit Secret(std::string_view value) : text(value) {
    if (utf8::CharCount(value) >= kShortSecretChars) encoded = std::make_unique<EncodedPatterns>(value);
  }
  ~Secret() { WipeBytes(text); }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  std::string text;
  std::unique_ptr<EncodedPatterns> encoded;
};

struct Registry {
  Registry() { std::atexit(ForgetSecrets); }

  std::mutex mutex;
  std::vector<std::unique_ptr<Secret>> secrets;
  SecretMatcher matcher;
  EncodedFormIndex encoded;
  std::atomic<std::uint64_t> generation{0};
  std::function<void(std::string_view)> forward;
  // MaskSecrets' scratch, kept so that a line costs no allocation for it.
  std::vector<Span> characterSpans, encodedSpans, spans;
};

Registry& TheRegistry() {
  // Never destroyed: writers that still run while the process exits (a logger saved by its
  // static owner) keep masking. The values are wiped by an exit handler instead, which runs
  // after the static objects made after the registry are gone.
  alignas(Registry) static unsigned char storage[sizeof(Registry)];
  static Registry* const registry = ::new (storage) Registry;
  return *registry;
}

// Keeps a scratch list from holding on to the memory of an unusually long line.
void Release(std::vector<Span>& spans) {
  spans.clear();
  if (spans.capacity() > 4096) spans.shrink_to_fit();
}

}  // namespace

void RegisterSecret(std::string_view value) {
  if (value.empty()) return;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (const auto& secret : registry.secrets)
    if (secret->text == value) return;
  const Secret& secret = *registry.secrets.emplace_back(std::make_unique<Secret>(value));
  registry.matcher.Add(value, kShortSecretChars);
  if (secret.encoded) registry.encoded.Add(*secret.encoded);
  ++registry.generation;
  if (registry.forward) registry.forward(value);
}

std::string MaskSecrets(std::string_view text) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // Every occurrence of every secret in the text as given, then the union of them all: where
  // two secrets overlap, neither leaves a piece of itself readable.
  registry.matcher.Find(text, registry.characterSpans);
  registry.encoded.Find(text, registry.encodedSpans);
  const auto byEnd = [](const Span& a, const Span& b) { return a.end < b.end; };
  registry.spans.clear();
  std::merge(registry.characterSpans.begin(), registry.characterSpans.end(), registry.encodedSpans.begin(),
             registry.encodedSpans.end(), std::back_inserter(registry.spans), byEnd);
  std::string masked = ReplaceSpans(text, registry.spans, kSecretMask);
  Release(registry.characterSpans);
  Release(registry.encodedSpans);
  Release(registry.spans);
  return masked;
}

void WriteErrorLine(std::string_view line) {
  std::string masked = MaskSecrets(line);
  masked += '\n';
  std::fwrite(masked.data(), 1, masked.size(), stderr);
  std::fflush(stderr);
}

void ForgetSecrets() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.encoded.Clear();
  registry.matcher.Clear();
  registry.secrets.clear();
  registry.secrets.shrink_to_fit();
}

std::uint64_t SecretsGeneration() { return TheRegistry().generation.load(); }

void ForwardSecrets(std::function<void(std::string_view)> forward) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (forward)
    for (const auto& secret : registry.secrets) forward(secret->text);
  registry.forward = std::move(forward);
}

pid_t ForkKeepingSecrets() {
  Registry& registry = TheRegistry();
  // Released in both processes: a child holds the lock's copy as this thread's.
  std::lock_guard lock(registry.mutex);
  return ::fork();
}

}  // namespace platform
