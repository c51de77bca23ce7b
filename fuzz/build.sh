#!/bin/sh
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan, outside
# the main CMake build: cfb_fuzzer (compound files) and reg_fuzzer (registry
# files), or only those named.
#   fuzz/build.sh [OUTPUT_FOLDER [cfb_fuzzer|reg_fuzzer]...]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build-fuzz}
[ $# -gt 0 ] && shift
targets=${*:-cfb_fuzzer reg_fuzzer}
mkdir -p "$out"
flags="-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I $root"
for target in $targets; do
  case "$target" in
    cfb_fuzzer)
      clang++ $flags "$here/cfb_fuzzer.cpp" "$root"/platform/compound/*.cpp "$root/platform/unicode.cpp" \
        -o "$out/cfb_fuzzer" ;;
    reg_fuzzer)
      clang++ $flags "$here/reg_fuzzer.cpp" "$root/tools/regfile/reg_parser.cpp" "$root/tools/regfile/reg_text.cpp" \
        "$root/tools/regfile/reg_roots.cpp" "$root/tools/regfile/reg_error.cpp" "$root/platform/unicode.cpp" \
        "$root/platform/strings_common.cpp" "$root/platform/posix/strings.cpp" "$root/platform/posix/oleaut.cpp" \
        -o "$out/reg_fuzzer" ;;
    *) echo "fuzz/build.sh: no fuzzer $target" >&2; exit 2 ;;
  esac
  echo "$out/$target"
done
