// Carrier answers in the encodings an XML document may have, for the tests that hand them to
// the shipped scripts and to the built programs.
#pragma once

#include <string>

#include "support/text_in.h"

namespace e2e {

// One way a document may be encoded.
struct TDocumentEncoding {
  const char* name;
  const char* charset;      // the converter's name for it
  const char* mark;         // the byte-order mark, empty for none
  const char* declaration;  // the encoding the XML declaration names; empty: no declaration
};

// UTF-16 of both byte orders with and without a byte-order mark, UTF-8 with and without one,
// and encodings only the declaration names.
inline constexpr TDocumentEncoding kDocumentEncodings[] = {
    {"UTF-16LE with a byte-order mark", "UTF-16LE", "\xFF\xFE", "UTF-16"},
    {"UTF-16BE with a byte-order mark", "UTF-16BE", "\xFE\xFF", "UTF-16"},
    {"UTF-16LE with a byte-order mark and no declaration", "UTF-16LE", "\xFF\xFE", ""},
    {"UTF-16LE, declared, without a byte-order mark", "UTF-16LE", "", "UTF-16LE"},
    {"UTF-16BE, declared, without a byte-order mark", "UTF-16BE", "", "UTF-16BE"},
    {"UTF-8 with a byte-order mark", "UTF-8", "\xEF\xBB\xBF", "UTF-8"},
    {"UTF-8 without a declaration", "UTF-8", "", ""},
    {"ISO-8859-1, declared", "ISO-8859-1", "", "ISO-8859-1"},
    {"windows-1252, declared", "WINDOWS-1252", "", "windows-1252"},
};

using testsupport::TextIn;

// The document `xml` (UTF-8, without a declaration) as its bytes in the encoding: the mark,
// the declaration and the document, all in that encoding.
std::string EncodedDocument(const std::string& xml, const TDocumentEncoding& encoding);

// A quote answer of the sample carrier's kind, its names outside ASCII (all of them in
// ISO-8859-1): quote Q-ÄÖÜ-7 for José Müller, premium 1234.50.
std::string AcordQuoteAnswer();

}  // namespace e2e
