// main() of the tests of the Qt layers: one QApplication for the whole program, on the
// offscreen platform unless a display is present.
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

// Qt WebEngine's own allocations trip these two checks and leak at exit; our code is still
// checked for everything else.
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0:alloc_dealloc_mismatch=0";
}
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6\nleak:libfontconfig\nleak:libglib\nleak:libgobject\nleak:libdbus\n"
         "leak:libnss3\nleak:libxkbcommon\nleak:libEGL\nleak:libGLX\nleak:libgallium\n";
}

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The browser's sandbox cannot run as root (CI); tests only load local pages.
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS",
         "--disable-background-networking --disable-component-update --no-first-run", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
