/*
 * Lays out a rater folder in a fresh temporary folder. The constructor copies the repository's
 * data folder into Data, AddPrograms copies the built programs beside it, and UseServicePort
 * rewrites two application layers to name a local port. ShippedSigningKey builds a throwaway rater
 * folder only to read the key through its settings.
 */
#include "support/rater_folder.h"

#include <filesystem>

#include "rater_settings.h"

namespace fs = std::filesystem;

namespace e2e {

// The three parent_path calls climb from data past upvex_e2e and tests to the repository root.
std::string ShippedDataFolder() {
  // ZUV_TEST_DATA_DIR is <repository>/tests/upvex_e2e/data.
  return (fs::path(ZUV_TEST_DATA_DIR).parent_path().parent_path().parent_path() / "data").string() + "/";
}

std::string ShippedSigningKey() {
  RaterFolder rater;
  return sample::ReadRaterSigningKey(rater.Path());
}

RaterFolder::RaterFolder() {
  // The recursive copy creates Data itself; the temporary folder is fresh, so nothing is there
  // yet.
  fs::copy(ShippedDataFolder(), Path() + "Data", fs::copy_options::recursive);
}

void RaterFolder::AddPrograms(const std::string& builtRaterFolder) const {
  // overwrite_existing lets a test lay the programs out again. A file that the build did not
  // produce makes copy_file throw.
  for (const char* program :
       {"Upvex.exe", "Quorin.exe", "Tolvane.exe", "StandInRater", "zuv_browser_engine.so", "zuv_stderr_mask"})
    fs::copy_file(fs::path(builtRaterFolder) / program, Path() + program, fs::copy_options::overwrite_existing);
}

void RaterFolder::UseServicePort(int port) const {
  const std::string host = "127.0.0.1:" + std::to_string(port);
  // Write replaces the whole file, so the layer then holds only these two hosts, both the same.
  Write("Data/Upvexa.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZUVSettings><Carriers>"
        "<SAMPLE><ServiceHost>" + host + "</ServiceHost></SAMPLE>"
        "<FLKSERVICES><ServiceHost>" + host + "</ServiceHost></FLKSERVICES>"
        "</Carriers></ZUVSettings>\n");
  Write("Data/Quorina.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZUVSettings><Quorin><ActivityURI>http://" + host +
            "/webapps/ferrolink/svc/logger/log.aspx</ActivityURI></Quorin></ZUVSettings>\n");
}

}  // namespace e2e
