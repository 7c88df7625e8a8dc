// Files and folders, addressed by path texts (mapped with HostPath).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"

namespace platform {

// Whole files as bytes. Errors raise FileError with the class library's messages:
// 'Cannot open file "%s". %s' and 'Cannot create file "%s". %s' (the second %s is the
// system's error text).
//
// Only regular files are read, added to or replaced: a folder, a device or a pipe raises at
// once, saying so (such a "file" could give or take bytes without end, wait until someone reads
// or writes at its other end, or hand the bytes to whoever does).
//
// New files get 0666 less the file mode mask, or 0600 in a private location
// (IsPrivateLocation); an existing file of ours keeps its mode.
//
// Writes never go through a link that someone else could have planted: a link is followed
// only when the link and the folder holding it belong to the running user or to root (link
// after link); any other link in the file's place is replaced by a new file, and one on the
// way to the file stops the write with a message that names it. Every write that makes,
// changes or removes an entry (the folder and temporary-file functions included) reaches its
// folder so. A file written whole never belongs to another user either: another user's file
// in its place is replaced by a new one of ours, which takes nothing from it; but in a folder
// with the sticky bit that others may write, another user's file (not the folder owner's) is
// neither added to nor written over, as the kernel's protected_regular has it. CopyFile writes
// its target by the same rules.
std::string ReadFileBytes(std::string_view path);
// Create or empty and write; our own file is rewritten in place (its inode, mode and other
// names stay) and a device is written as it is; a folder or a pipe there raises, anything else
// is replaced as by WriteFileAtomically.
void WriteFileBytes(std::string_view path, std::string_view bytes);
// Create when missing, else add at the end (also to another user's file that we may write,
// but not in a sticky shared folder); a link is followed or replaced as for a write, and a
// folder, a pipe or a device raises 'Cannot open file' at once.
void AppendFileBytes(std::string_view path, std::string_view bytes);
// Writes a temporary file in the same folder and renames it into place, so a failed write
// leaves the previous file whole. The temporary file already has the mode the file keeps: the
// previous file's when it is ours (without group and other bits in a private location), else
// a new file's. A folder, a pipe or a device keeps its name and the write raises.
void WriteFileAtomically(std::string_view path, std::string_view bytes);

// Reading for a rewrite. Whoever reads a file to write it back whole (an INI value set, a
// section rewritten, a settings layer, a document saved back) reads it as the write will find
// it: a link that the write replaces instead of following reads as a missing file, so nothing
// of the link's target reaches the new file.
//
// The file's bytes; none when nothing that the write keeps stands there (no entry, a link
// the write replaces, or a link on the way that stops the write). Other failures raise as
// ReadFileBytes does.
std::optional<std::string> ReadFileForRewrite(std::string_view path);
// Whether ReadFileForRewrite finds a file there (not a folder).
bool FileExistsForRewrite(std::string_view path);

// For objects that read a file whole and may or may not write it back (the in-memory INI
// file, the XML document): the bytes as ReadFileBytes reads them, noting when they came
// through a link that a write at the same path replaces. CheckWriteBack then refuses to write
// such bytes (or anything made of them) there: 'Cannot create file "%s". It was read through
// a link ...'. A file beyond a link on the way is read as ever; the write stops at that link.
struct FileRead {
  std::string bytes;
  std::string replacedLinkAt;  // the host path of that link; empty when there is none
};
FileRead ReadFileNotingLink(std::string_view path);
void CheckWriteBack(std::string_view path, std::string_view replacedLinkAt);

bool FileExists(std::string_view path);       // a file (links followed)
bool DirectoryExists(std::string_view path);  // a folder (links followed)
bool PathExists(std::string_view path);       // either
std::optional<std::int64_t> FileSize(std::string_view path);
std::optional<DateTime> FileAge(std::string_view path);  // last write, local time

bool DeleteFile(std::string_view path);
bool RenameFile(std::string_view from, std::string_view to);
// Regular files only. The copy takes the source's mode and last-write time, but set-user-ID,
// set-group-ID and sticky bits only from a source of the running user's own, and no group or
// other bits in a private location; its target is written by the rules of a whole-file write.
bool CopyFile(std::string_view from, std::string_view to, bool failIfExists);
// New folders get 0777 less the file mode mask, or 0700 in a private location.
bool CreateDir(std::string_view path);         // one level
// With its parents; true only when the folder the path names is there afterwards.
bool ForceDirectories(std::string_view path);
// As ForceDirectories, but a folder that cannot be made raises FileError
// 'Cannot create folder "%s". %s' with the path as given and the reason of the step that failed.
void ForceDirectoriesOrRaise(std::string_view path);
bool RemoveDir(std::string_view path);         // an empty folder

struct FolderEntry {
  std::string name;
  bool isDirectory = false;
};
// The entries of one folder (no "." or "..") whose names match mask; "*" and "?" as wildcards,
// letters compared without regard to case, "*.*" matching every name.
std::vector<FolderEntry> ListFolder(std::string_view folder, std::string_view mask);
bool MatchesMask(std::string_view name, std::string_view mask);

// Creates a new empty file in `folder` named prefix + up to four hexadecimal digits + ".TMP",
// without a race, and returns its full path text; empty text when no name could be made. The
// file is 0600: temporary files carry a person's data (pages, requests).
std::string CreateTempFile(std::string_view folder, std::string_view prefix);

// A new file of our own in a folder that other users share, such as the temporary folder: it
// is created under its final name and never opened when something already has that name, so
// nothing is ever written into a file, or through a link, that someone else put there.
struct NewFile {
  std::string path;    // the file made; empty when none could be made
  std::string reason;  // why none could be made, in the system's words
};
// Writes `bytes` into a new file of `folder` (mode 0600) named `prefix`, up to four hexadecimal
// digits and `extension`. When that name is taken, the file gets a fresh name that nobody can
// guess instead: `prefix`, sixteen random hexadecimal digits and `extension`. A file that
// cannot be written whole is removed again.
NewFile WriteNewFile(std::string_view folder, std::string_view prefix, std::string_view extension,
                     std::string_view bytes);

}  // namespace platform
