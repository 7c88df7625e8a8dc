// What the secret mask costs a log line: MaskSecrets on lines as the program logs them (a
// plain message, a URL-encoded form body full of "%" and "&", a JSON answer full of "\"), with
// 0, 1, 4 and 16 secrets registered; 0 secrets is the baseline (the copy every line costs
// anyway). Besides, a line as long as an integration run's command line of 8,000 arguments
// (the "CommandLine:" line), and the logger's AddToLog of a stamped line with and without
// secrets.
//
// Then lines of 1 MiB that a carrier or a page could send to make the mask slow, each against
// a plain line of the same length (kPlainLine over and over) with the same 1 or 16 secrets
// registered, in the same run: runs of "\", "%", "&", "&#", "=", of Base64 and hexadecimal
// characters, mixtures of all of these and of the escapes they begin, and the first characters
// of a secret over and over in its escaped forms.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/logger.h"
#include "platform/secret_mask.h"

namespace {

const std::string kPlainLine =
    "Upvex: The carrier service answered with HTTP status 500 Internal Server Error. "
    "Quote SMQ-00042 for WHITFIELD, DANA (WORCESTER, MA) was not sent.";
const std::string kFormLine =
    "POST /acord/quote body=agency%3DHW-0042%26user%3Dpat.rivera%26pw%3D%2A%2A%2A%26quote%3D"
    "%3CACORD%3E%3CSignonRq%3E%26amp%3Bx%3D1%26lt%3Bp%26gt%3B%26note%3Dplain+words+here";
const std::string kJsonLine =
    R"(Answer: {"error":{"code":"E1740","message":"Sign-on refused for \"pat.rivera\"",)"
    R"("detail":"Gr\u00fc\u00dfe from the gateway \/ see \\\\server\\share","retry":false}})";

std::string CommandLine(int arguments) {
  std::string line = "CommandLine: Quorin.exe";
  for (int i = 0; i < arguments; ++i) {
    switch (i % 3) {
      case 0: line += " name" + std::to_string(i) + "=value" + std::to_string(i); break;
      case 1: line += " word" + std::to_string(i); break;
      default: line += " /SWITCH" + std::to_string(i); break;
    }
  }
  return line;
}

void RegisterSecrets(int count) {
  platform::ForgetSecrets();
  static const char* const kSecrets[] = {"Sample-Pw-42", "smpl42", "Grüße-Kx7", "6d1e07402ff4e5254581076ee0ca1611"};
  for (int i = 0; i < count; ++i)
    platform::RegisterSecret(std::string(kSecrets[i % 4]) + (i < 4 ? "" : "-" + std::to_string(i)));
}

void MaskLine(benchmark::State& state, const std::string& line) {
  RegisterSecrets(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(platform::MaskSecrets(line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
  platform::ForgetSecrets();
}

void PlainLine(benchmark::State& state) { MaskLine(state, kPlainLine); }
void FormLine(benchmark::State& state) { MaskLine(state, kFormLine); }
void JsonLine(benchmark::State& state) { MaskLine(state, kJsonLine); }
void CommandLineOf8000Arguments(benchmark::State& state) {
  static const std::string line = CommandLine(8000);
  MaskLine(state, line);
}
BENCHMARK(PlainLine)->Arg(0)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(FormLine)->Arg(0)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(JsonLine)->Arg(0)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(CommandLineOf8000Arguments)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

constexpr std::size_t kLongLine = 1 << 20;

std::string Repeated(std::string_view piece) {
  std::string line;
  line.reserve(kLongLine + piece.size());
  while (line.size() < kLongLine) line += piece;
  line.resize(kLongLine);
  return line;
}

std::string OfCharacters(std::string_view alphabet) {
  std::mt19937 random(42);
  std::string line(kLongLine, ' ');
  for (char& c : line) c = alphabet[random() % alphabet.size()];
  return line;
}

std::string OfPieces(const std::vector<std::string_view>& pieces) {
  std::mt19937 random(42);
  std::string line;
  line.reserve(kLongLine + 16);
  while (line.size() < kLongLine) line += pieces[random() % pieces.size()];
  line.resize(kLongLine);
  return line;
}

const std::string& LongLine(std::string_view kind) {
  static const std::vector<std::pair<std::string_view, std::string>> kLines = {
      {"plain", Repeated(kPlainLine + " ")},
      {"backslashes", Repeated("\\")},
      {"percent", Repeated("%")},
      {"ampersands", Repeated("&")},
      {"references", Repeated("&#")},
      {"equals", Repeated("=")},
      {"base64", OfCharacters("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")},
      {"hex", OfCharacters("0123456789ABCDEFabcdef")},
      {"mixture", OfPieces({"\\", "%", "&", "&#", "=", "%2", "%C3%", "&amp;", "&amp;amp", "&#x", "&#00", "\\u00",
                            "\\ud83d", "=C3", "=\n", "=\r\n", "Qm", "U2Ft", "cGxl", "53616D", "\n", "-", "_"})},
      {"secret_starts", OfPieces({"S", "s", "%53", "&#83;", "&#x53", "\\u0053", "=53", "Sa", "SAM", "%53%61m",
                                  "Samp", "S&#97;mple-", "Sample-Pw-4", "\\\\u0053ample"})},
  };
  for (const auto& [name, line] : kLines)
    if (name == kind) return line;
  return kLines.front().second;
}

void HostileLine(benchmark::State& state, std::string_view kind) { MaskLine(state, LongLine(kind)); }
#define ZUV_HOSTILE(kind) \
  BENCHMARK_CAPTURE(HostileLine, kind, #kind)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)
ZUV_HOSTILE(plain);
ZUV_HOSTILE(backslashes);
ZUV_HOSTILE(percent);
ZUV_HOSTILE(ampersands);
ZUV_HOSTILE(references);
ZUV_HOSTILE(equals);
ZUV_HOSTILE(base64);
ZUV_HOSTILE(hex);
ZUV_HOSTILE(mixture);
ZUV_HOSTILE(secret_starts);

// AddToLog as GlobalLog runs it: a stamped line, kept in memory; the log is emptied now and
// then so that memory stays flat.
void LoggerAddToLog(benchmark::State& state) {
  RegisterSecrets(static_cast<int>(state.range(0)));
  zuv::TLoggerObj logger;
  logger.SetDenyDiskWrite(true);
  logger.SetIncludeMachineInfo(false);
  int added = 0;
  for (auto _ : state) {
    logger.AddToLog(kPlainLine);
    if (++added == 10000) {
      state.PauseTiming();
      logger.ClearLog();
      added = 0;
      state.ResumeTiming();
    }
  }
  platform::ForgetSecrets();
}
BENCHMARK(LoggerAddToLog)->Arg(0)->Arg(4);

}  // namespace
