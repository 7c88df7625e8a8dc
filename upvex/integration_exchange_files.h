// The files the integration mode exchanges with the online rater and the agency system: the
// service request built from the agency's data file, the rewrite of the APPLIED result file,
// and the export file handed to the agency system's program.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "foundation/general.h"

namespace zuv {

// Writes the service request for the online rater beside the data file ("DATA.TXT" gives
// "DATA_Out.TXT") and returns its path; empty text, and nothing written, when the data file
// does not exist. The request is a VantoraService XML document holding the parameters and
// the data file's first line. An empty data file raises the list-index error.
std::string BuildServiceRequestFile(std::string_view dataFile, std::string_view vendor,
                                    std::string_view option, std::string_view version);

// Cuts the result file to its first line with every "|" replaced by "þ", ended by CR LF
// (Windows-1252 text both ways). An empty file stays as it is.
void RewriteAppliedResultFile(std::string_view resultFile);

// Writes text as it is (Windows-1252, no line end added) to path with every double quote
// removed, replacing a file of that name.
void WriteExportFile(std::string_view text, std::string_view path);

// The integration item that the values describe (names compared exactly, later values
// winning), the export file written to its ExportFilePath + ExportFileName, then the agency
// system's integration program started for a two-way item with CallIntegrationProgram.
void ProcessIntegrationOutbound(std::span<const TNameValue> values, std::string_view exportText);

}  // namespace zuv
