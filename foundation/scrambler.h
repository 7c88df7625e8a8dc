// A reversible text scrambler without a key: everything needed to restore a text travels in
// a random header that encryption appends. It hides, it does not protect. The scrambled form
// works on Windows-1252 codes, so texts scrambled by any copy of the program decrypt here.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

// The text forms register what they scramble or restore as a secret of the process
// (platform/secret_mask.h), so that it never shows in a log.

// UTF-8 text, codes 32..255 of the code page (blank included).
std::string EncryptText(std::string_view text);
std::string DecryptText(std::string_view text);
// UTF-8 text, codes 33..255 (texts without blanks).
std::string EncryptTextNoSpace(std::string_view text);
std::string DecryptTextNoSpace(std::string_view text);
// Whether two texts are EncryptText forms (each a rotated text with a matching check field and
// header) of one and the same text. Every encryption draws a new header, so the same text
// scrambled twice differs; a caller that stores scrambled values keeps the stored form when
// this holds.
bool SameEncryptedText(std::string_view first, std::string_view second);
// 8-bit texts taken unchanged, codes 1..255.
std::string Encrypt(std::string_view bytes);
std::string Decrypt(std::string_view bytes);

// The core over 8-bit codes. type: 0 (encrypt: 2; decrypt: detect), 1 (codes moved by one),
// 2 (rolling rotation with check field and header), 3 (unchanged); any other raises
// platform::Exception "Cryptogram type %d not supported". forcedThird/forcedSecond (above 0)
// replace the third/second header character. low 0 means 1, high 0 means 255.
std::string Cryptogram(std::string_view bytes, int type, bool encrypt, int forcedThird,
                       int forcedSecond, int low, int high);

// Moves `code` by `offset` inside low..high.
int RotateInRange(int code, int offset, int low, int high);
// value as three upper-case hex digits, each rotated by key inside low..high.
std::string EncodeCheckField(int value, int key, int low, int high);
// The value of a check field; 0 when it does not read as hexadecimal.
int DecodeCheckField(std::string_view field, int key, int low, int high);

}  // namespace zuv
