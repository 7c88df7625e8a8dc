// Text written into a test's XML file as element content or a double-quoted attribute value.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

inline std::string XmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

}  // namespace testsupport
