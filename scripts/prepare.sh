# Sourced by the scripts that build (test, bench): picks the tests' target, says which, makes the
# machine ready (scripts/setup) and configures the build folder. Expects $top; sets $arch and
# $build. The target is the machine's own (scripts/target) unless RV_ARCH=i686|x86_64 names one;
# the build folder is RV_BUILD_DIR, else build/ for the machine's own target and build-<target>/
# for the other, so the two builds live side by side.
me=${0##*/}
# The target probe is built with the machine's C compiler: a fresh machine gets that first.
command -v cc >/dev/null || "$top/scripts/setup" --compiler-only
own_info=$(RV_ARCH= "$top/scripts/target" --reason)
own=${own_info%%$'\n'*} own_reason=${own_info#*$'\n'}
arch=${RV_ARCH:-$own}
case "$arch" in
  "$own") why=$own_reason; default_build=$top/build ;;
  i686|x86_64) why="RV_ARCH=$arch; the machine's own would be $own: $own_reason"
               default_build=$top/build-$arch ;;
  *) echo "$me: RV_ARCH must be i686 or x86_64, not '$arch'" >&2; exit 2 ;;
esac
build=${RV_BUILD_DIR:-$default_build}
case "$build" in /*) ;; *) build=$top/$build ;; esac

if [ "$arch" = i686 ]; then wine_kind="32-bit Wine"; else wine_kind="64-bit Wine"; fi
echo "$me: target $arch: the tests build for $arch and run under $wine_kind ($why)"
echo "$me: the product that ships is the i686 build, always: $build/RavelinDownloader.exe"

export RV_ARCH=$arch
"$top/scripts/setup"
# A build folder holds one target: CMake cannot change the compilers of an existing one.
held=$(sed -n 's/^RV_ARCH:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ -f "$build/CMakeCache.txt" ] && [ "${held:-i686}" != "$arch" ]; then
  echo "$me: $build holds the ${held:-i686} build; choose another folder for $arch (RV_BUILD_DIR=...)" >&2
  exit 1
fi
configure=(-DRV_ARCH="$arch" -DRV_DEPS_PREFIX="$("$top/scripts/build-deps" --print-prefix "$arch")")
[ "$arch" = i686 ] ||
  configure+=(-DRV_PRODUCT_DEPS_PREFIX="$("$top/scripts/build-deps" --print-prefix i686)")
cmake -S "$top" -B "$build" -G Ninja "${configure[@]}" >/dev/null
