# Sourced by the scripts that build: configure_build_folder <folder> [cmake options...]
# configures a build folder, with Ninja when it is installed; a folder configured before keeps
# the generator it was made with. The build keeps line tables only as debug information
# (-g1): enough for backtraces and the sanitizers' reports, at a third less compile time.
# The programs load their standard-error relay and the browser engine's module from their own
# folder only when no other user may write it: what the build makes must not be group-writable,
# whatever umask the user's shell has (002 is common).
umask 022

configure_build_folder() {
  local dir=$1
  shift
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
  fi
  cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "$@" >/dev/null
}
