# Sourced by the benchmarks: build_release TARGET... installs what the build needs and
# builds the targets in build-release/ (Release, without the tests); bench_work makes a
# scratch folder removed on exit, in $work.
source scripts/lib/packages.sh
build=build-release
build_release() {
  need_packages cmake g++ make musl-tools musl-dev libre2-dev
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target "$@" >/dev/null
}
bench_work() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}
# The table of results goes to build-release/bench/NAME.md as well as to the screen.
results_file() {
  mkdir -p "$build/bench"
  echo "$build/bench/$1.md"
}
