// Where a write lands: the folder that holds the entry it writes, reached step by step.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace platform {

// Whose links a write follows: the running user's and root's. A link of anyone else, or one in
// anyone else's folder, could have been put there to send the write elsewhere.
bool TrustedOwner(uid_t owner);

// The folder is held open, so that what a write does there happens in the folder that was
// checked, whatever happens to the names on the way meanwhile.
struct WritePlace {
  UniqueFd folder;          // the folder that holds `name` (O_PATH); invalid when not reached
  std::string folderPath;   // its host path as walked, each link followed replaced by its
                            // text; "" (the current folder) or ending with "/"
  std::string name;         // the entry's name in that folder; empty for FindFolder
  int error = 0;            // why the folder was not reached
  std::string refusedLink;  // the host path of a link on the way that is not followed

  bool Reached() const { return folder.Valid(); }
  std::string Path() const { return folderPath + name; }
  // Why the folder was not reached: the system's words, or the link that was not followed.
  std::string Reason() const;
};

// How the last step of a path is taken.
enum class FinalLink {
  kFollowOwn,  // a link is followed as on the way; another link is the entry itself
  kAsIs,       // the entry itself, even a link (a delete, a rename, an exclusive create)
};

// The place of the entry `hostPath` names, walked from "/" or the current folder. Every step
// is opened as it is found, without following a link; a link on the way is followed only when
// it and the folder holding it belong to a TrustedOwner, else the walk stops there
// (refusedLink). A path that names a folder ("x/", ".") holds no entry: EISDIR.
WritePlace FindWritePlace(std::string_view hostPath, FinalLink last);

// The folder `hostPath` names, walked the same way; missing folders are made with
// `makeMissing` (less the file mode mask) when it is given.
WritePlace FindFolder(std::string_view hostPath, std::optional<mode_t> makeMissing = std::nullopt);

}  // namespace platform
