# Sourced by the scripts that build: configure_build_folder <folder> [cmake options...]
# configures a build folder, with Ninja when it is installed; a folder configured before keeps
# the generator it was made with.
configure_build_folder() {
  local dir=$1
  shift
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
  fi
  cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
