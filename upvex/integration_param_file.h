// The rater's parameter file CallRate.ini: section Caller rewritten from the command line, the
// integration settings and the vendor's definition; every other section stays as it was.
#pragma once

#include <string_view>

namespace zuv {

class TSettingsObj;

// Writes section Caller of paramFile (the other sections kept line for line). The command line
// is taken argument by argument (split as it was joined): switches and named pairs come only
// from arguments of that form themselves, and a path argument is never a switch. Texts are
// upper-cased, as the rater expects them; paths that another program opens (ParamFile,
// CallExe, the parameter file in CallParams, File) keep their letter case. Raises ECallRate
// before the file is touched when the vendor has no definition.
void CreateParamFile(TSettingsObj& settings, std::string_view paramFile,
                     std::string_view raterFolder, std::string_view commandLine,
                     std::string_view longActId);

}  // namespace zuv
