#include "upvex/gui/program.h"

#if defined(__SANITIZE_ADDRESS__)
// Qt WebEngine's own allocations trip these two checks and leak at exit; the program's code
// is still checked for everything else.
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0:alloc_dealloc_mismatch=0";
}
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6\nleak:libfontconfig\nleak:libglib\nleak:libgobject\nleak:libdbus\n"
         "leak:libnss3\nleak:libxkbcommon\nleak:libEGL\nleak:libGLX\nleak:libgallium\n";
}
#endif

int main(int argc, char** argv) { return zuv::RunUpvexProgram(argc, argv); }
