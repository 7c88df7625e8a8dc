#include "platform/secret_mask.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/masked_stderr.h"

extern char** environ;

namespace {

using platform::ForgetSecrets;
using platform::MaskSecrets;
using platform::RegisterSecret;

class SecretMaskTest : public ::testing::Test {
 protected:
  ~SecretMaskTest() override { ForgetSecrets(); }
};

struct Case {
  const char* secret;
  const char* text;
  const char* masked;
};

void ExpectMasked(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    ForgetSecrets();
    RegisterSecret(c.secret);
    EXPECT_EQ(MaskSecrets(c.text), c.masked) << "secret " << c.secret << " in " << c.text;
  }
}

// The forms in which markup, a URL or a byte text carries a secret.
TEST_F(SecretMaskTest, FindsTheSecretInEveryFormItTravelsIn) {
  ExpectMasked({
      {"sample", "<Pswd>sample</Pswd>", "<Pswd>********</Pswd>"},
      {"sample", "a sample, two samples", "a ********, two ********s"},
      // XML, escaped again by an HTML page that quotes it, and numeric references.
      {"p&ss<w>\"rd'", "<Pswd>p&amp;ss&lt;w&gt;&quot;rd&apos;</Pswd>", "<Pswd>********</Pswd>"},
      {"p&ss<w>\"rd'", "<pre>&lt;Pswd&gt;p&amp;amp;ss&amp;lt;w&amp;gt;&amp;quot;rd&amp;apos;</pre>",
       "<pre>&lt;Pswd&gt;********</pre>"},
      {"p&ss<w>", "p&amp;amp;amp;ss&amp;amp;amp;lt;w&gt;", "********"},
      {"p&ss<w>", "&#112;&#38;ss&#x3C;w&#X3e;!", "********!"},
      {"p&ss'w", "p&ss&#39;w", "********"},
      // Percent-encoding in either letter case, "+" for a blank, mixed forms.
      {"p&ss<w>", "pw=p%26ss%3cw%3E&next=1", "pw=********&next=1"},
      {"open sesame", "pw=open+sesame&x=open%20sesame", "pw=********&x=********"},
      {"p&ss w", "p%26ss+w p&amp;ss%20w", "******** ********"},
      // Markup put into a URL: its references percent-encoded, wholly or in part.
      {"p&ss<w>", "q=p%26amp%3Bss%26lt%3Bw%26gt%3B&r=1", "q=********&r=1"},
      {"a<b4", "a%26%2360%3Bb4 a&%2360;b4 a%26#x3c%3bb4", "******** ******** ********"},
      // Outside ASCII: as written, as references, percent-encoded, and as the UTF-8 bytes
      // shown one character per byte (by their codes or as the ANSI code page reads them).
      {"Müller42", "User Müller42 / M&#252;ller42 / M%C3%BCller42 / MÃ¼ller42", "User ******** / ******** / ******** / ********"},
      {"pa€ss", "pa€ss paâ‚¬ss pa%E2%82%ACss pa&#8364;ss", "******** ******** ******** ********"},
      // A near miss stays.
      {"sample", "sampl sam-ple", "sampl sam-ple"},
      {"p&ss<w>", "p&amp;ss&lt;x&gt; p&ss", "p&amp;ss&lt;x&gt; p&ss"},
      // A reference that stands for another character, a broken one, or percent signs
      // without two hex digits are no form of it.
      {"ab&cd", "ab&#39;cd ab&amp cd ab%2 ab%zzcd", "ab&#39;cd ab&amp cd ab%2 ab%zzcd"},
  });
}

// The forms that this program itself makes of a value (the string routines' HTTPEncode,
// Base64Encode and HexStringEncode, XML and HTML escaping, byte texts read in the code page)
// and those a service's answer quotes it in (JSON, HTML's named references).
TEST_F(SecretMaskTest, FindsTheFormsTheProgramAndItsPeersMake) {
  ExpectMasked({
      // URL form encoding of the code page's bytes, in either letter case, and of bytes the
      // code page has no character for ("?").
      {"Pässwort-17", "user=agent&password=P%E4sswort-17&x=1", "user=agent&password=********&x=1"},
      {"Pässwort-17", "p=P%e4sswort%2D17", "p=********"},
      {"pa€ss w", "pa%80ss+w pa%E2%82%ACss%20w", "******** ********"},
      {"Ωmega-pass", "p=%3Fmega-pass q=?mega-pass", "p=******** q=********"},
      // A byte text in the code page shown one character per byte by the bytes' codes.
      {"pa€ss", "pa\u0080ss", "********"},
      // JSON escapes: either letter case, a surrogate pair, short escapes, escaped again.
      {"Grüße42", R"({"error":"wrong password Gr\u00fc\u00dfe42"})", R"({"error":"wrong password ********"})"},
      {"Grüße42", R"(Gr\u00FC\u00DFe42 \u0047r\u00fc\u00dfe\u0034\u0032)", "******** ********"},
      {"Grüße42", R"({"inner":"{\"pw\":\"Gr\\u00fc\\u00dfe42\"}"})", R"({"inner":"{\"pw\":\"********\"}"})"},
      {"key😀2024", R"("key\ud83d\ude002024" "key\uD83D\uDE002024")", R"("********" "********")"},
      {"p\"a/s\\w", R"("p\"a\/s\\w")", R"("********")"},
      {"tab\tpass", R"(tab\tpass)", "********"},
      // HTML's named references, also escaped again or in a URL.
      {"CaféSecret", "<p>Caf&eacute;Secret</p> Caf&amp;eacute;Secret Caf%26eacute%3BSecret",
       "<p>********</p> ******** ********"},
      {"naïve«pw»", "na&iuml;ve&laquo;pw&raquo;", "********"},
      // Base64 of its UTF-8, Latin-1 or code-page bytes at any place in the encoded data: the
      // whole Base64 word goes (a Basic authentication header says the user name too).
      {"Tr0ub4dorZ3x", "Authorization: Basic YWdlbnQ6VHIwdWI0ZG9yWjN4\r\nHost: x", "Authorization: Basic ********\r\nHost: x"},
      {"Tr0ub4dorZ3x", "b64=VHIwdWI0ZG9yWjN4;", "b64=********;"},
      {"Pässwort-17", "latin1=UORzc3dvcnQtMTc= utf8=eDpQw6Rzc3dvcnQtMTc=", "latin1=******** utf8=********"},
      // Hexadecimal of its UTF-16 units or bytes, in either letter case.
      {"Tr0ub4dorZ3x", "hex 547230756234646F725A3378, 547230756234646f725a3378.", "hex ********, ********."},
      {"Pässwort-17", "50E47373776F72742D3137", "********"},
      // Near misses stay: another character's escape or name, a name without its ";", the
      // Base64 and hexadecimal of other text.
      {"CaféSecret", R"(Caf&egrave;Secret Caf&eacuteSecret Caf\u00e8Secret Caf%E8Secret)",
       R"(Caf&egrave;Secret Caf&eacuteSecret Caf\u00e8Secret Caf%E8Secret)"},
      {"Tr0ub4dorZ3x", "VHIwdWI0ZG9yWjN5 547230756234646F725A3379", "VHIwdWI0ZG9yWjN5 547230756234646F725A3379"},
  });
}

// A value of fewer than four characters is masked only where it stands alone: masked inside
// words it would spoil every line and show itself by the holes it leaves.
TEST_F(SecretMaskTest, ShortValuesAreMaskedOnlyWhereTheyStandAlone) {
  ExpectMasked({
      {"ab1", "<Pswd>ab1</Pswd> pw=ab1", "<Pswd>********</Pswd> pw=********"},
      {"ab1", "cab1 ab12 xab1y", "cab1 ab12 xab1y"},
      // Letters and digits of any script are neighbours too; other characters are not.
      {"ab1", "éab1 ab1ß 中ab1 ab1٣ «ab1» ab1…", "éab1 ab1ß 中ab1 ab1٣ «********» ********…"},
      {"ab1", "ab1", "********"},
      {"7", "Count=17 Value=7.", "Count=17 Value=********."},
      {"a&b", "<P>a&amp;b</P>", "<P>********</P>"},
      {"abcd", "xabcdx", "x********x"},
  });
}

// Forms that a carrier, a page or a mail part produces routinely: HTML's numeric references
// without their ";", quoted-printable, another letter case, hexadecimal UTF-16 units, Base64 of
// UTF-16, of a 4-character value at any offset, URL-safe, percent-encoded in an address or
// wrapped in lines.
TEST_F(SecretMaskTest, FindsTheFormsCarriersAndMailPartsMake) {
  // "Grüße42" in UTF-16: 0047 0072 00FC 00DF 0065 0034 0032.
  ExpectMasked({
      {"Grüße42", "pw Gr&#252&#223e42 / Gr&#xFC&#223e42. / Gr&#252;&#223e42", "pw ******** / ********. / ********"},
      {"Grüße42", "Gr=C3=BC=C3=9Fe42 Gr=C3=\r\n=BC=C3=9F=\ne42 Gr=FC=DFe42", "******** ******** ********"},
      {"Grüße42", "GRÜSSE42 GRüßE42 GRÜẞE42 grüsse42 gRÜßE42", "******** ******** ******** ******** ********"},
      {"Grüße42", "GR%C3%9CSSE42 GR&Uuml;SSE42 GR\\u00dcSSE42", "******** ******** ********"},
      {"Grüße42", "units 0047007200FC00DF006500340032 and 0047007200fc00df006500340032", "units ******** and ********"},
      // Base64 of the UTF-16LE and UTF-16BE text.
      {"Grüße42", "le RwByAPwA3wBlADQAMgA= be AEcAcgD8AN8AZQA0ADI=", "le ******** be ********"},
      // A 4-character password after "abc:" (offset 1 mod 3) and after "ab:".
      {"Wq7z", "Authorization: Basic YWJjOldxN3o=\r\nX: YWI6V3E3eg==", "Authorization: Basic ********\r\nX: ********"},
      // URL-safe Base64 of "agent:Tr0ub4dor&3~?" ("+" and "/" in the standard alphabet), padded
      // or not; percent-encoded in an address; "/" escaped by JSON.
      {"Tr0ub4dor&3~?", "t=YWdlbnQ6VHIwdWI0ZG9yJjN-Pw&u=YWdlbnQ6VHIwdWI0ZG9yJjN-Pw==", "t=********&u=********"},
      {"Tr0ub4dor&3~?", "GET /x?auth=YWdlbnQ6VHIwdWI0ZG9yJjN%2BPw%3D%3D&next=1", "GET /x?auth=********&next=1"},
      {"Pa??word>1", R"({"auth":"UGE\/P3dvcmQ+MQ=="} {"k":"UGE\/"})", R"({"auth":"********"} {"k":"UGE\/"})"},
      // Text that merely looks like these forms stays.
      {"Grüße42", "Gr&#2522&#223e42 Gr=C3=BCe42 GRÜSE42 0047007200FC", "Gr&#2522&#223e42 Gr=C3=BCe42 GRÜSE42 0047007200FC"},
  });
}

// Base64 wrapped at 76 (CRLF) or 64 (LF) columns, as a failed answer quoted in one log entry
// holds it: the password's Base64 runs across the line break.
TEST_F(SecretMaskTest, FindsBase64WrappedInLines) {
  RegisterSecret("Tr0ub4dorZ3x");
  // Base64 of 54 and of 45 bytes "x" and the password ("VHIwdWI0ZG9yWjN4").
  const std::string at76 = "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4VHIw\r\ndWI0ZG9yWjN4";
  const std::string at64 = "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4VHIw\ndWI0ZG9yWjN4";
  EXPECT_EQ(MaskSecrets("Answer: 500\r\n" + at76 + "\r\nend"), "Answer: 500\r\n********\r\nend");
  EXPECT_EQ(MaskSecrets("Answer: 500\n" + at64 + "\nend"), "Answer: 500\n********\nend");
  // After a short line the next one is a word of its own.
  EXPECT_EQ(MaskSecrets("short line\nVHIwdWI0ZG9yWjN4 next"), "short line\n******** next");
}

// Where two secrets overlap, everything either covers goes: neither leaves a piece readable.
TEST_F(SecretMaskTest, OverlappingSecretsAreMaskedAsOne) {
  RegisterSecret("abcdef");
  RegisterSecret("defXYZ");
  EXPECT_EQ(MaskSecrets("abcdefXYZ"), "********");
  EXPECT_EQ(MaskSecrets("x abc%64efXYZ y defXYZ"), "x ******** y ********");
}

TEST_F(SecretMaskTest, ASecretThatHoldsAnotherIsMaskedWhole) {
  RegisterSecret("secret");
  RegisterSecret("topsecret42");
  RegisterSecret("topsecret42");  // once is enough
  EXPECT_EQ(MaskSecrets("topsecret42 secret"), "******** ********");
  EXPECT_EQ(MaskSecrets("plain text"), "plain text");
}

// A short secret masked first shifts the text: the Base64 of a later secret is still found.
TEST_F(SecretMaskTest, MaskingOneSecretHidesNoOtherSecretsForm) {
  RegisterSecret("longsecret1");
  RegisterSecret("äöü");
  RegisterSecret("abcd");
  EXPECT_EQ(MaskSecrets("äöü äöü äöü YWJjZA=="), "******** ******** ******** ********");
  EXPECT_EQ(MaskSecrets("ab1 äöü bG9uZ3NlY3JldDE= tail"), "ab1 ******** ******** tail");
}

TEST_F(SecretMaskTest, NothingRegisteredOrForgottenMasksNothing) {
  RegisterSecret("");
  EXPECT_EQ(MaskSecrets("an empty value masks nothing"), "an empty value masks nothing");
  RegisterSecret("hunter22");
  EXPECT_EQ(MaskSecrets("pw hunter22"), "pw ********");
  ForgetSecrets();
  EXPECT_EQ(MaskSecrets("pw hunter22"), "pw hunter22");
  EXPECT_EQ(MaskSecrets(""), "");
}

TEST_F(SecretMaskTest, ErrorLinesAreMasked) {
  RegisterSecret("hunter22");
  testing::internal::CaptureStderr();
  platform::WriteErrorLine("Transfer failed: <Pwd>hunter22</Pwd>");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Transfer failed: <Pwd>********</Pwd>\n");
}

// Secrets registered on other threads while lines are masked: every line comes out masked
// for the secret that was there before the threads started.
TEST_F(SecretMaskTest, RegistersAndMasksFromManyThreads) {
  RegisterSecret("always-secret");
  std::vector<std::thread> threads;
  std::vector<std::string> results(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &results] {
      for (int i = 0; i < 50; ++i) {
        RegisterSecret("value-" + std::to_string(t) + "-" + std::to_string(i));
        results[t] = MaskSecrets("x always-secret y");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& result : results) EXPECT_EQ(result, "x ******** y");
  EXPECT_EQ(MaskSecrets("value-3-49"), "********");
}

// Standard error routed through the mask, in a child process whose descriptor 2 is a pipe
// that the test reads to its end: every writer (stdio, a raw write, a line written in
// pieces, a program it starts, one that outlives it) comes out masked, also the line
// written right after its secret was registered and the last one before an abort.
TEST_F(SecretMaskTest, EveryLineOnStandardErrorPassesTheMask) {
  int capture[2];
  ASSERT_EQ(::pipe(capture), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(capture[1], STDERR_FILENO);
    ::close(capture[0]);
    ::close(capture[1]);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const auto write2 = [](const char* text) { (void)!::write(STDERR_FILENO, text, std::strlen(text)); };
    ForgetSecrets();
    RegisterSecret("held-before-1");
    if (!platform::RouteStandardErrorThroughMask()) ::_exit(3);
    for (int i = 0; i < 200; ++i) {
      const std::string secret = "later-" + std::to_string(i) + "-Tr0ub4dorZ3x";
      RegisterSecret(secret);
      write2(("raw " + secret + "\n").c_str());
    }
    std::fprintf(stderr, "stdio held-before-1\n");
    write2("pieces later-7-Tr0u");
    write2("b4dorZ3x end\n");
    const char* shell[] = {"/bin/sh", "-c",
                           "echo started later-8-Tr0ub4dorZ3x >&2; "
                           "(sleep 0.3; echo outlived later-9-Tr0ub4dorZ3x >&2) &",
                           nullptr};
    pid_t started = 0;
    if (::posix_spawn(&started, "/bin/sh", nullptr, nullptr, const_cast<char**>(shell), environ) != 0) ::_exit(4);
    ::waitpid(started, nullptr, 0);
    write2("last words later-10-Tr0ub4dorZ3x");
    std::abort();
  }
  ::close(capture[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = ::read(capture[0], buffer, sizeof buffer)) != 0;)
    if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
  ::close(capture[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status << "\n" << output;

  EXPECT_EQ(output.find("Tr0ub4dorZ3x"), std::string::npos) << output;
  EXPECT_EQ(output.find("held-before-1"), std::string::npos) << output;
  // (The line cut short by the abort is held until the end: the outliving program's line
  // follows it on the same line.)
  for (const char* line : {"raw ********\n", "stdio ********\n", "pieces ******** end\n", "started ********\n",
                           "last words ********", "outlived ********\n"})
    EXPECT_NE(output.find(line), std::string::npos) << line << " in\n" << output;
  std::size_t rawLines = 0;
  for (std::size_t at = output.find("raw ********\n"); at != std::string::npos; at = output.find("raw ********\n", at + 1))
    ++rawLines;
  EXPECT_EQ(rawLines, 200u) << output;
}

}  // namespace
