// The rater's parameter file CallRate.ini: section Caller rewritten from the command line, the
// integration settings and the vendor's definition; every other section stays as it was.
#pragma once

#include <string_view>

namespace zuv {

class TSettingsObj;

// Writes section Caller of paramFile (the other sections kept line for line). The texts are
// upper-cased first, as the rater expects them. Raises ECallRate before the file is touched
// when the vendor has no definition.
void CreateParamFile(TSettingsObj& settings, std::string_view paramFile,
                     std::string_view raterFolder, std::string_view commandLine,
                     std::string_view longActId);

}  // namespace zuv
