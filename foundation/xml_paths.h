// Slash paths of the XML document layer ("a/b/c") and the skeleton document text.
// None of these raise.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

// The path without one leading "/".
std::string_view PathDropLeadingSlash(std::string_view path);
// The path with "/" appended unless it already ends with one; an empty path gives "/".
std::string PathAddSlash(std::string_view path);
// One leading "/" dropped, then the text before the first "/" (the whole text without one).
std::string PathFirst(std::string_view path);
// One leading "/" dropped, then the text after the first "/" (empty without one).
std::string PathRest(std::string_view path);

// The declaration of a UTF-8 document, the usual header of a shell.
inline constexpr std::string_view kUtf8XmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// header CRLF "<root>" CRLF "</root>" CRLF: parsed to start a new document.
std::string MakeXMLShell(std::string_view header, std::string_view rootName);

}  // namespace zuv
