# Sourced by the scripts that build the Windows plug-ins and run them under
# wine (scripts/test_windows.sh, scripts/release.sh): the options of a
# build as delivered, the one configure of the Windows cross build, and
# wine set up headless for it.

# A build as delivered: Release, warnings as errors, no benchmarks, and
# every option that changes the plug-ins at its delivered value, whatever
# the folder's cache held (the release's Linux build takes them too).
delivered_build_options=(-DCMAKE_BUILD_TYPE=Release -DPOOLING_WARNINGS_AS_ERRORS=ON
  -DPOOLING_BENCHMARKS=OFF -DPOOLING_TRACE=OFF -DPOOLING_BASELINE_ONLY=OFF -DPOOLING_PIN_LEVEL=
  -DPOOLING_SANITIZE=OFF -DPOOLING_FUZZ=OFF)

# Configures BUILD (made when missing) as the Windows x64 cross build with
# mingw-w64, as delivered.
windows_configure() {
  cmake -S . -B "$1" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    "${delivered_build_options[@]}"
}

# Wine headless and on its own: a prefix of ours in BUILD, no debug
# chatter, no Mono or Gecko installers, no display, and no crash debugger,
# without which a crashing program exits 0. The wineserver is started
# ahead, with no pipe of ours, and kept up until wine_stop: one started by
# a test inherits CTest's output pipe, and CTest then waits for it, at
# worst for good. The caller runs wine_stop on its way out.
wine_start() {
  export WINEPREFIX="$1/wine-prefix"
  export WINEARCH=win64
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  unset DISPLAY WAYLAND_DISPLAY
  mkdir -p "$WINEPREFIX"
  timeout 120 wineserver -p </dev/null >/dev/null 2>&1
  timeout 300 wineboot -i </dev/null >/dev/null 2>&1
  timeout 120 wine cmd /c exit </dev/null >/dev/null 2>&1
}

wine_stop() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
}
