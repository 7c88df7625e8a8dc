// What the tests of the Upvex program share: a temporary rater folder with the tests' small
// instruction file and carrier settings, the process set up as if Upvex.exe had been started
// from it, scripted dialogs, and waits in the event loop.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/xml_text.h"
#include "toolkit/support/qt_wait.h"

#include "engine/request_signing.h"
#include "foundation/logger.h"
#include "foundation/scrambler.h"
#include "platform/command_line.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "upvex/gui/main_window.h"
#include "upvex/gui/program.h"
#include "upvex/gui/request_bridge.h"

namespace upvextest {

namespace fs = std::filesystem;

using tktest::Pump;
using tktest::WaitUntil;

// Runs `action` once the form runs its modal loop (checked every 20 ms from the event loop).
// The check goes with the form.
inline void WhenModal(tk::TForm& form, std::function<void()> action) {
  auto* timer = new QTimer(form.Widget());
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, &form, action = std::move(action)] {
    if (!form.Modal() || !form.Visible()) return;
    timer->stop();
    timer->deleteLater();
    action();
  });
  timer->start();
}

// The pixels of `image` of exactly `colour` (alpha ignored).
inline int PixelsOf(const QImage& image, QRgb colour) {
  int count = 0;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x)
      if ((rgb.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++count;
  return count;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string XmlEscaped(std::string_view text) { return testsupport::XmlText(text); }

// The repository's shipped Data folder.
inline std::string ShippedDataFolder() {
  return (fs::path(ZUV_TEST_DATA_DIR).parent_path().parent_path().parent_path() / "data").string();
}

// The rows of the window's settings grid as name=value texts.
inline std::vector<std::string> GridRows(const zuv::TfrmMain& window) {
  std::vector<std::string> rows;
  for (int r = 0; r < window.vleSettings->Strings()->Count(); ++r)
    rows.push_back(window.vleSettings->Strings()->Strings(r));
  return rows;
}

// argv of the words (which must outlive it).
inline std::vector<char*> ArgvOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return argv;
}

// The tests' rater folder: a copy of data/rater with the ACME password ("abcd") scrambled in.
class RaterFolder {
 public:
  explicit RaterFolder(const std::string& source = std::string(ZUV_TEST_DATA_DIR) + "/rater") {
    fs::copy(source, dir_.Path(), fs::copy_options::recursive);
    const std::string settings = dir_.Path("DATA/Carrierd.xml");
    std::string text = ReadText(settings);
    const std::size_t at = text.find("%PASSWORD%");
    if (at != std::string::npos) text.replace(at, 10, XmlEscaped(zuv::EncryptText("abcd")));
    dir_.Write("DATA/Carrierd.xml", text);
  }
  std::string Path(std::string_view name = {}) const { return dir_.Path(name); }
  std::string Read(std::string_view name) const { return dir_.Read(name); }
  void Write(std::string_view name, std::string_view text) const { dir_.Write(name, text); }

 private:
  testsupport::TempDir dir_;
};

// The process as Upvex started from a rater folder: program path, command line, the user's
// data and temporary folders, scripted dialogs.
class UpvexFixture : public ::testing::Test {
 protected:
  UpvexFixture() {
    tk::Application().Initialize();
    auto scripted = std::make_unique<platform::ScriptedDialogService>();
    dialogs_ = scripted.get();
    previousDialogs_ = platform::SetDialogService(std::move(scripted));
    SetCommandLine({});
  }

  ~UpvexFixture() override {
    zuv::TransformerStop();
    zuv::SetTransformerDebugMode(false);
    zuv::FreeGlobalLogger();
    zuv::SetRequestSigningKey("");
    platform::SetDialogService(std::move(previousDialogs_));
  }

  // The process command line: the program in the rater folder, then `arguments`.
  void SetCommandLine(const std::vector<std::string>& arguments, const std::string& program = "Upvex.exe") {
    std::vector<std::string> words{rater_.Path(program)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = ArgvOf(words);
    platform::InitProcess(static_cast<int>(argv.size()), argv.data());
  }

  // The whole program started from the rater folder under that name; its exit code.
  int RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{rater_.Path(program)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = ArgvOf(words);
    return zuv::RunUpvexProgram(static_cast<int>(argv.size()), argv.data());
  }

  // The texts of the message boxes shown so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& request : dialogs_->messages) texts.push_back(request.text);
    return texts;
  }

  // A user layer: by default that of the tests' carrier settings.
  std::string UserSettings(const std::string& file = "Carrieru.xml") const {
    return ReadText(home_.Path("Harwelt Software/" + file));
  }

  RaterFolder rater_;
  testsupport::TempDir home_;
  testsupport::TempDir temp_;
  testsupport::ScopedEnv xdg_{"XDG_DATA_HOME", home_.Path().c_str()};
  testsupport::ScopedEnv tmp_{"TMPDIR", temp_.Path().c_str()};
  platform::ScriptedDialogService* dialogs_ = nullptr;
  std::unique_ptr<platform::DialogService> previousDialogs_;
};

}  // namespace upvextest
