#include "platform/write_place.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>
#include <vector>

namespace platform {

namespace {

constexpr int kMostLinks = 40;  // in one path, as the kernel allows

// The steps still to take, the next one at the back.
using Steps = std::vector<std::string>;

// Puts the steps of `text` before those in `pending`. A text that ends with "/" names a
// folder: its last step is ".", which holds no entry.
void PushSteps(Steps& pending, std::string_view text) {
  if (!text.empty() && text.back() == '/' && text.find_first_not_of('/') != std::string_view::npos)
    pending.emplace_back(".");
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t slash = text.rfind('/', end - 1);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    if (start < end) pending.emplace_back(text.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    end = slash;
  }
}

bool StartAt(WritePlace& place, bool atRoot) {
  place.folder = UniqueFd(open(atRoot ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  place.folderPath.clear();
  if (atRoot) place.folderPath += '/';
  if (!place.folder.Valid()) place.error = errno;
  return place.folder.Valid();
}

WritePlace Failed(WritePlace& place, int error) {
  place.error = error;
  place.folder.Reset();
  return std::move(place);
}

bool IsLinkAt(const WritePlace& place, const std::string& name) {
  struct stat info;
  return fstatat(place.folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(info.st_mode);
}

// `folder` (a host path as walked) followed by the folder `step`. Every step in it is a real
// folder, each link on the way having been replaced by its text, so ".." takes the last step
// off as the system does.
void AddStep(std::string& folder, const std::string& step) {
  if (step == ".." && folder == "/") return;  // the root is its own parent
  if (step == ".." && !folder.empty()) {
    // The last step runs from the "/" before it to the "/" that ends the text.
    const std::size_t slash =
        folder.size() < 2 ? std::string::npos : folder.rfind('/', folder.size() - 2);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (folder.compare(start, folder.size() - 1 - start, "..") != 0) {
      folder.resize(start);
      return;
    }
  }
  folder += step;
  folder += '/';
}

// Takes the steps in `pending` but the last `keep` in one call, the system refusing any link
// on the way: the common case, without a call a step. False, with nothing taken, where the
// system cannot or where something is in the way; the walk step by step then finds out what.
bool TakeStepsAtOnce(WritePlace& place, bool atRoot, Steps& pending, std::size_t keep) {
  if (pending.size() <= keep) return false;
  std::string text = atRoot ? "/" : "";
  std::string folderPath = text;
  for (std::size_t i = pending.size(); i-- > keep;) {
    text += pending[i];
    text += '/';
    if (pending[i] != ".") AddStep(folderPath, pending[i]);
  }
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fd = syscall(SYS_openat2, AT_FDCWD, text.c_str(), &how, sizeof how);
  if (fd < 0) return false;
  place.folder = UniqueFd(static_cast<int>(fd));
  place.folderPath = std::move(folderPath);
  pending.resize(keep);
  return true;
}

enum class Link { kFollowed, kNone, kRefused, kFailed };

// Follows the link `name` of the place's folder when it and that folder belong to a trusted
// owner: its text goes before the steps still to take. The owner and the text are read from
// one open link, so a link that takes its name meanwhile counts for nothing.
Link FollowLink(WritePlace& place, const std::string& name, Steps& pending, int& links) {
  UniqueFd link(openat(place.folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  if (!link.Valid() || fstat(link.Get(), &info) != 0) {
    place.error = errno;
    return Link::kFailed;
  }
  if (!S_ISLNK(info.st_mode)) return Link::kNone;
  struct stat folderInfo;
  if (!TrustedOwner(info.st_uid) || fstat(place.folder.Get(), &folderInfo) != 0 ||
      !TrustedOwner(folderInfo.st_uid))
    return Link::kRefused;
  if (++links > kMostLinks) {
    place.error = ELOOP;
    return Link::kFailed;
  }
  std::string text(PATH_MAX, '\0');
  const ssize_t got = readlinkat(link.Get(), "", text.data(), text.size());
  if (got <= 0 || static_cast<std::size_t>(got) >= text.size()) {
    place.error = got < 0 ? errno : ENAMETOOLONG;
    return Link::kFailed;
  }
  text.resize(static_cast<std::size_t>(got));
  if (text.front() == '/' && !StartAt(place, true)) return Link::kFailed;
  PushSteps(pending, text);
  return Link::kFollowed;
}

enum class Walk { kEntry, kFolder };

WritePlace WalkTo(std::string_view hostPath, Walk walk, FinalLink last,
                  std::optional<mode_t> makeMissing) {
  WritePlace place;
  if (hostPath.empty()) return Failed(place, ENOENT);
  Steps pending;
  PushSteps(pending, hostPath);
  const bool atRoot = hostPath.front() == '/';
  if (!TakeStepsAtOnce(place, atRoot, pending, walk == Walk::kEntry ? 1 : 0) &&
      !StartAt(place, atRoot))
    return Failed(place, place.error);
  int links = 0;
  bool justMade = false;  // the step at the back is a folder just made
  while (!pending.empty()) {
    std::string step = std::move(pending.back());
    pending.pop_back();
    if (step == ".") continue;
    if (walk == Walk::kEntry && pending.empty() && step != "..") {
      if (last == FinalLink::kFollowOwn && IsLinkAt(place, step)) {
        const Link link = FollowLink(place, step, pending, links);
        if (link == Link::kFollowed) continue;
        if (link == Link::kFailed) return Failed(place, place.error);
      }
      place.name = std::move(step);
      return place;
    }
    UniqueFd next(
        openat(place.folder.Get(), step.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.Valid()) {
      place.folder = std::move(next);
      AddStep(place.folderPath, step);
      justMade = false;
      continue;
    }
    int error = errno;
    if (error == ENOENT && makeMissing && !justMade) {
      // Taken again from the top: whatever stands there now is checked as any step is.
      if (mkdirat(place.folder.Get(), step.c_str(), *makeMissing) == 0 || errno == EEXIST) {
        pending.push_back(std::move(step));
        justMade = true;
        continue;
      }
      error = errno;
    }
    if (error == ENOTDIR || error == ELOOP) {
      switch (FollowLink(place, step, pending, links)) {
        case Link::kFollowed:
          justMade = false;
          continue;
        case Link::kNone:
          error = ENOTDIR;
          break;
        case Link::kRefused:
          place.refusedLink = place.folderPath + step;
          error = EPERM;
          break;
        case Link::kFailed:
          error = place.error;
          break;
      }
    }
    return Failed(place, error);
  }
  if (walk == Walk::kEntry) return Failed(place, EISDIR);
  return place;
}

}  // namespace

bool TrustedOwner(uid_t owner) { return owner == geteuid() || owner == 0; }

std::string WritePlace::Reason() const {
  if (!refusedLink.empty())
    return fmt::format(
        "The way passes \"{}\", a link that a write does not follow: another user's link, or "
        "one in another user's folder",
        refusedLink);
  return std::error_code(error, std::generic_category()).message();
}

WritePlace FindWritePlace(std::string_view hostPath, FinalLink last) {
  return WalkTo(hostPath, Walk::kEntry, last, std::nullopt);
}

WritePlace FindFolder(std::string_view hostPath, std::optional<mode_t> makeMissing) {
  return WalkTo(hostPath, Walk::kFolder, FinalLink::kAsIs, makeMissing);
}

}  // namespace platform
