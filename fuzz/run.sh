#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# each for SECONDS seconds (default 30) on a scratch copy of its seed corpus in fuzz/corpus/<name>.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed (apt-get install clang); fuzz targets skipped"
  exit 0
fi
build=build-fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DGLIM_FUZZ=ON -DGLIM_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  mkdir -p "$scratch/$name"
  cp -r fuzz/corpus/"$name"/. "$scratch/$name/" 2>/dev/null || true
  echo "fuzz: $target for ${seconds}s"
  if ! (cd "$scratch" && "$OLDPWD/$build/$target" -max_total_time="$seconds" -print_final_stats=1 \
        "$scratch/$name" 2>"$scratch/$name.log"); then
    status=1
    tail -n 40 "$scratch/$name.log"
    echo "fuzz: $target FAILED"
  else
    grep -E 'stat::number_of_executed_units|Done' "$scratch/$name.log" | tr '\n' ' '
    echo
  fi
done
exit $status
