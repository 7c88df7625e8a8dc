/*
 * Splits and joins the slash paths of the XML document layer, and builds the text that a new
 * document is parsed from.
 */
#include "foundation/xml_paths.h"

#include <fmt/format.h>

#include "foundation/str_supp.h"
#include "foundation/str_utils.h"

namespace zuv {

std::string_view PathDropLeadingSlash(std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return path;
}

std::string PathAddSlash(std::string_view path) { return AddTrailingChar(path, U'/'); }

std::string PathFirst(std::string_view path) {
  if (path.empty()) return {};
  // For example, "/a/b/c" gives "a", and "a" gives "a".
  return TextBeforeOrAll(PathDropLeadingSlash(path), "/");
}

std::string PathRest(std::string_view path) {
  if (path.empty()) return {};
  // For example, "/a/b/c" gives "b/c", and "/a" gives an empty string.
  return TextAfterOrEmpty(PathDropLeadingSlash(path), "/");
}

std::string MakeXMLShell(std::string_view header, std::string_view rootName) {
  return fmt::format("{0}{2}<{1}>{2}</{1}>{2}", header, rootName, "\r\n");
}

}  // namespace zuv
