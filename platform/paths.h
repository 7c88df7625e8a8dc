// Path texts and their mapping to host paths.
//
// Path texts keep the forms scripts and files use: "\", "/" and drive letters are accepted.
// Every file-system access maps its path text with HostPath: "\" becomes "/", a drive letter
// X: becomes the drive folder of X, and a component that does not exist under its exact name
// is looked up once more without regard to ASCII letter case, and among the entries whose
// names are not UTF-8 by their Windows-1252 reading (the text the command line makes of such
// a name), so that a file named on the command line in Latin-1 bytes is found.
#pragma once

#include <string>
#include <string_view>

namespace platform {

bool IsPathSeparator(char c);  // "\" or "/"
bool HasDriveLetter(std::string_view path);  // "X:" at the start
bool IsAbsolutePath(std::string_view path);  // "/", "\" or "X:" at the start

// The separator a function appends to `path`: "\" for a path written with backslashes or a
// drive letter, "/" for any other path.
char PreferredSeparator(std::string_view path);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);

// Splitting at the last "\", "/" or drive colon, as the class library does.
std::string ExtractFilePath(std::string_view path);  // up to and including the separator
std::string ExtractFileDir(std::string_view path);   // without the trailing separator
std::string ExtractFileName(std::string_view path);
std::string ExtractFileExt(std::string_view path);   // with its dot; empty when none
std::string ChangeFileExt(std::string_view path, std::string_view extension);
// `path` made absolute against the current folder, "." and ".." steps removed.
std::string ExpandFileName(std::string_view path);

// A host path with its folder's real path and its last step as written; empty without that folder.
std::string RealHostPath(const std::string& path);

// The host path for a path text (see above). A component the lookup cannot find is kept as
// written, so a new file gets its name in UTF-8.
std::string HostPath(std::string_view pathText);
// The host folder that stands for drive `letter`: $ZUV_DRIVE_<LETTER> or
// <maker data folder>/drive_<letter>.
std::string DriveFolder(char letter);

// Folders, each ending with a separator.
std::string WindowsFolder();          // "C:\Windows\" (a path text under the drive mapping)
std::string LocalAppDataFolder();     // $XDG_DATA_HOME or ~/.local/share, ending with "/"
// LocalAppDataFolder + "Harwelt Software/", without making it.
std::string MakerDataFolderPath();
// LocalAppDataFolder + "Harwelt Software/", created (0700, with its parents) when missing; a
// folder that cannot be made is left to the first file access in it.
std::string MakerDataFolder();
std::string TempFolder();             // $TMPDIR or /tmp, ending with "/"

// Whether `hostPath` is a place for one person's own files: the maker's data folder with
// everything below it, and the entries directly in the temporary folder (page files, request
// files). Files the program creates there are 0600 and folders 0700, whatever the file mode
// mask; installation folders keep the usual modes.
bool IsPrivateLocation(std::string_view hostPath);

// The program's full path: argv[0] made absolute (not the target of a link). Set by
// InitProcess; before that, the path of /proc/self/exe.
std::string ProgramPath();
std::string ProgramFolder();          // ExtractFilePath(ProgramPath())
void SetProgramPath(std::string path);

std::string GetCurrentDir();
bool SetCurrentDir(std::string_view pathText);

}  // namespace platform
