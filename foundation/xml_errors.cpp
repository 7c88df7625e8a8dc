/*
 * Turns the layer's error codes -900 to -907 into message texts, with the argument filling each
 * text's one placeholder, and raises EzuvXMLDocException carrying that text.
 */
#include "foundation/xml_errors.h"

#include <fmt/format.h>

namespace zuv {

std::string XMLDocErrorMessage(int code, std::string_view argument) {
  switch (code) {
    case -900:
      return fmt::format("File name not specified on {}.{}", argument, "Load");
    case -901:
      return fmt::format("File name not specified on {}.{}", argument, "Save");
    case -902:
      return fmt::format("The specified file ({}) does not exist or could not be found", argument);
    case -903:
      return fmt::format("No source node specified on {}", argument);
    case -904:
      return fmt::format("Index out of range on {}", argument);
    case -905:
      return fmt::format("Invalid Node Type for action ({})", argument);
    case -906:
      return fmt::format("The specified node path was invalid ({})", argument);
    case -907:
      return fmt::format("No parent node available on {}", argument);
    default:
      // Any other code, for example -1, gives "An exception (-1) occurred in zuvXMLDoc", and the
      // argument is not used.
      return fmt::format("An exception ({}) occurred in {}", code, "zuvXMLDoc");
  }
}

void RaiseXMLDocError(int code, std::string_view argument) {
  throw EzuvXMLDocException(XMLDocErrorMessage(code, argument));
}

}  // namespace zuv
