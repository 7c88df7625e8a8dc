// A rater folder in a fresh temporary folder, laid out as the installer lays it out: Data/
// holds a copy of the shipped data. Tests that start the programs add them.
#pragma once

#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace e2e {

// The repository's data/ folder.
std::string ShippedDataFolder();
// The request-signing key of the shipped settings, unscrambled.
std::string ShippedSigningKey();

class RaterFolder {
 public:
  RaterFolder();

  // The folder, ending with "/".
  const std::string& Path() const { return dir_.Path(); }
  std::string DataFile(std::string_view name) const { return Path() + "Data/" + std::string(name); }
  std::string Write(std::string_view relativePath, std::string_view bytes) const {
    return dir_.Write(relativePath, bytes);
  }
  std::string Read(std::string_view relativePath) const { return dir_.Read(relativePath); }

  // Copies the programs of a rater folder that the build laid out (Upvex.exe, Quorin.exe,
  // Tolvane.exe, StandInRater, the browser engine module and the standard-error relay) into
  // this one.
  void AddPrograms(const std::string& builtRaterFolder) const;

  // Points the carriers' services and the activity address at 127.0.0.1:port through the
  // application layers (Data/Upvexa.xml, Data/Quorina.xml), as an installation would.
  void UseServicePort(int port) const;

 private:
  testsupport::TempDir dir_;
};

}  // namespace e2e
