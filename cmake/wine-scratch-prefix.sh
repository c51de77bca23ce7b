# Sourced by the check scripts that run Windows programs: a scratch folder
# $work with a Wine prefix $prefix of its own (a copy of the Windows build's,
# when there is one), its wineserver started, and both taken away on exit.
# Needs $repo and $windows.
work=$(mktemp -d)
prefix="$work/wineprefix"
cleanup() {
  "$repo/cmake/wine-server.sh" stop "$prefix" || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -d "$windows/wineprefix" ]; then cp -a "$windows/wineprefix" "$prefix"; fi
"$repo/cmake/wine-server.sh" start "$prefix"
