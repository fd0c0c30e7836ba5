#!/usr/bin/env bash
# Tests of the set-up and test scripts, run by ctest (scripts/CMakeLists.txt):
#   scripts_test.sh CASE
# Status 0: the case passed; 77: it cannot run on this machine (its reason on a line
# beginning "skipped: "); else it failed.
# The scripts are copied into a scratch folder and run there as an unprivileged user
# (nobody when this runs as root), with PATH narrowed to hide the commands a case says are
# missing.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "${here}/../.." && pwd)"
case_name="${1:?usage: scripts_test.sh CASE}"

problems=0
fail() { echo "FAILED: $*"; problems=$((problems + 1)); }

# As root the cases run as nobody, who must reach the scratch folder: /tmp, not a TMPDIR
# that may be root's own.
base="${TMPDIR:-/tmp}"
[ "$(id -u)" -ne 0 ] || base=/tmp
scratch="$(mktemp -d "${base}/splintra-scripts-test.XXXXXX")"
trap 'rm -rf "${scratch}"' EXIT
chmod 755 "${scratch}"
mkdir -m 1777 "${scratch}/tmp"

# A copy of scripts/ that an unprivileged user can read and run.
copy_scripts() {
  mkdir -p "${scratch}/tree"
  cp -r "${source_dir}/scripts" "${scratch}/tree/"
  chmod -R a+rX "${scratch}/tree"
}

# A folder of links to every command on PATH, the first of each name, made once for the
# case (the first time path_without asks for it). The links go to the commands' real files,
# so that the unprivileged user can follow them even where PATH is itself such a folder.
# One realpath resolves them all, one ln makes every link whose name is its target's, and
# one perl (Essential on Debian) the others, whose names differ from their targets'.
every_command="${scratch}/path-every-command"
make_every_command() {
  local made="${every_command}.partial"
  rm -rf "${made}"
  mkdir -p "${made}"
  local dir entry name i
  local -A seen=()
  local -a names=() entries=() targets=() alike=() renamed=()
  local IFS=:
  for dir in ${PATH}; do
    [ -d "${dir}" ] || continue
    for entry in "${dir}"/*; do
      name="${entry##*/}"
      [ -e "${entry}" ] && [ -z "${seen[${name}]:-}" ] || continue
      seen[${name}]=1
      names+=("${name}")
      entries+=("${entry}")
    done
  done
  IFS=$' \t\n'
  if [ "${#entries[@]}" -gt 0 ]; then
    mapfile -d '' -t targets < <(printf '%s\0' "${entries[@]}" | xargs -0 realpath -z --)
    [ "${#targets[@]}" -eq "${#entries[@]}" ] \
      || { echo "realpath resolved ${#targets[@]} of ${#entries[@]} commands" >&2; exit 1; }
  fi
  for i in "${!names[@]}"; do
    if [ "${targets[i]##*/}" = "${names[i]}" ]; then
      alike+=("${targets[i]}")
    else
      renamed+=("${targets[i]}" "${made}/${names[i]}")
    fi
  done
  [ "${#alike[@]}" -eq 0 ] || printf '%s\0' "${alike[@]}" | xargs -0 ln -s -t "${made}" --
  if [ "${#renamed[@]}" -gt 0 ]; then
    printf '%s\0' "${renamed[@]}" | perl -0 -e '
      while (defined(my $target = <STDIN>)) {
        chomp $target;
        chomp(my $link = <STDIN>);
        symlink($target, $link) or die "cannot link $link to $target: $!\n";
      }' || { echo "the links to renamed commands could not be made" >&2; exit 1; }
  fi
  chmod 755 "${made}"
  mv "${made}" "${every_command}"
}

# A folder of links to every command on PATH except the named ones (a copy of the links
# above, less those); prints its path. It runs in a command substitution, so what it makes
# is kept on disk, not in variables.
path_without() {
  local farm="${scratch}/path-without-$(IFS=-; echo "$*")" hidden
  [ -d "${every_command}" ] || make_every_command >&2
  if [ ! -d "${farm}" ]; then
    cp -a "${every_command}" "${farm}"
    for hidden in "$@"; do rm -f "${farm}/${hidden}"; done
  fi
  echo "${farm}"
}

# Runs a command as an unprivileged user with a clean environment plus the given
# VAR=value words; output (both streams) to $scratch/out, status to $status.
as_user() {
  local -a vars=()
  while [ "$#" -gt 0 ] && [[ "$1" == *=* ]]; do vars+=("$1"); shift; done
  local -a drop=()
  if [ "$(id -u)" -eq 0 ]; then
    drop=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
  fi
  status=0
  (cd "${scratch}" && "${drop[@]}" env -i HOME="${scratch}/tmp" TMPDIR="${scratch}/tmp" "${vars[@]}" "$@") \
    >"${scratch}/out" 2>&1 </dev/null || status=$?
}

expect_status() {
  [ "${status}" -eq "$1" ] || fail "$2: status ${status}, expected $1; output:
$(cat "${scratch}/out")"
}
expect_line() {
  grep -qxF -- "$1" "${scratch}/out" || fail "$2: no line \"$1\" in:
$(cat "${scratch}/out")"
}
expect_no_match() {
  ! grep -qE -- "$1" "${scratch}/out" || fail "$2: a line matches /$1/:
$(grep -E -- "$1" "${scratch}/out")"
}

case "${case_name}" in
  install_deps)
    # Not root: the missing packages as one exact install line, in profile order, status 1.
    copy_scripts
    as_user PATH="$(path_without cmake tmux)" "${scratch}/tree/scripts/install-deps" test
    expect_status 1 "install-deps test without cmake and tmux"
    expect_line "apt-get install --no-install-recommends cmake tmux" "install-deps test without cmake and tmux"
    expect_line "  cmake: no cmake command on PATH" "install-deps test without cmake and tmux"
    expect_line "  tmux: no tmux command on PATH" "install-deps test without cmake and tmux"
    # What a profile does not need is not asked for.
    as_user PATH="$(path_without tmux)" "${scratch}/tree/scripts/install-deps" build
    expect_status 0 "install-deps build without tmux"
    [ ! -s "${scratch}/out" ] || fail "install-deps build said: $(cat "${scratch}/out")"
    as_user PATH="$(path_without)" "${scratch}/tree/scripts/install-deps" tests
    expect_status 2 "install-deps with an unknown profile"
    ;;

  test_all_without_tmux)
    # test-all stops before building, naming tmux; nothing is reported as passed.
    copy_scripts
    as_user PATH="$(path_without tmux)" "${scratch}/tree/scripts/test-all"
    expect_status 1 "test-all without tmux"
    expect_line "  tmux: no tmux command on PATH" "test-all without tmux"
    expect_line "apt-get install --no-install-recommends tmux" "test-all without tmux"
    expect_no_match "passed" "test-all without tmux"
    ;;

  fuzz_without_clang)
    # No clang, so no fuzzer runtime either: a failure, unless skips are allowed.
    copy_scripts
    as_user PATH="$(path_without clang++)" "${scratch}/tree/scripts/fuzz" 1
    expect_status 1 "fuzz without clang++"
    expect_line "apt-get install --no-install-recommends clang libclang-rt-dev" "fuzz without clang++"
    as_user PATH="$(path_without clang++)" SPLINTRA_ALLOW_SKIPS=1 "${scratch}/tree/scripts/fuzz" 1
    expect_status 0 "fuzz without clang++, skips allowed"
    expect_line "fuzz: SPLINTRA_ALLOW_SKIPS=1: the fuzz targets are skipped (above: what this machine lacks)" \
      "fuzz without clang++, skips allowed"
    ;;

  ctest_strict)
    # A project with a passing, a skipped and an (on request) failing test.
    mkdir -p "${scratch}/project"
    cat >"${scratch}/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(fixture NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "echo fine")
add_test(NAME gives_up COMMAND sh -c "echo 'skipped: no widget on this machine'; exit 77")
set_tests_properties(gives_up PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME fails_on_request COMMAND sh -c "exit \${FIXTURE_FAIL:-0}")
CMAKE
    cmake -S "${scratch}/project" -B "${scratch}/project/build" >/dev/null \
      || fail "the fixture project does not configure"
    chmod -R a+rwX "${scratch}/project"
    copy_scripts
    strict="${scratch}/tree/scripts/ctest-strict"
    dir="${scratch}/project/build"
    as_user PATH="$(path_without)" "${strict}" "${dir}"
    expect_status 1 "a skipped test"
    expect_line "  gives_up (skipped): no widget on this machine" "a skipped test"
    # The counts are the last line, where scripts/test-all reads them.
    [ "$(tail -n 1 "${scratch}/out")" = "${dir}: 2 passed, 1 failed" ] \
      || fail "a skipped test: the last line is not the counts: $(cat "${scratch}/out")"
    as_user PATH="$(path_without)" SPLINTRA_ALLOW_SKIPS=1 "${strict}" "${dir}"
    expect_status 0 "a skipped test, skips allowed"
    expect_line "${dir}: 2 passed, 0 failed, 1 skipped" "a skipped test, skips allowed"
    as_user PATH="$(path_without)" SPLINTRA_ALLOW_SKIPS=1 FIXTURE_FAIL=1 "${strict}" "${dir}"
    expect_status 1 "a failing test, skips allowed"
    expect_line "${dir}: 1 passed, 1 failed, 1 skipped" "a failing test, skips allowed"
    ;;

  run_sample_without_gtest)
    # Where GoogleTest and GoogleMock are not installed (their headers and CMake files
    # hidden in a mount namespace), run-sample's build step still builds the program.
    # SPLINTRA_RUN_SAMPLE_BUILD names a build tree that is kept from one run to the next (ctest
    # gives one in its own tree): each run configures it again with GoogleTest hidden and
    # compiles what changed since, which is everything the first time. The program is
    # removed first, so that the run is seen to make it.
    build="${SPLINTRA_RUN_SAMPLE_BUILD:-${scratch}/build}"
    rm -f "${build}/splintra"
    hide=()
    for d in /usr/include/gtest /usr/include/gmock /usr/local/include/gtest /usr/local/include/gmock \
             /usr/lib/*/cmake/GTest /usr/lib/cmake/GTest /usr/local/lib/cmake/GTest; do
      [ -d "${d}" ] && hide+=("${d}")
    done
    userns=()
    [ "$(id -u)" -eq 0 ] || userns=(-r)
    # A mount namespace takes root, or for another user a user namespace, which some
    # machines refuse (a chroot, a container): then the case cannot run here.
    if ! refusal="$(unshare -m "${userns[@]}" true 2>&1)"; then
      echo "skipped: cannot hide GoogleTest in a mount namespace here (${refusal})"
      exit 77
    fi
    status=0
    unshare -m "${userns[@]}" bash -c '
      set -e
      build="$1"; shift
      for d in "$@"; do mount -t tmpfs -o ro,size=4k none "${d}"; done
      SPLINTRA_BUILD_DIR="${build}" "'"${source_dir}"'/scripts/run-sample" --build-only' \
      hide "${build}" "${hide[@]}" >"${scratch}/out" 2>&1 </dev/null || status=$?
    expect_status 0 "run-sample --build-only without GoogleTest"
    grep -q "GoogleTest and GoogleMock were not found" "${scratch}/out" \
      || fail "the configure step did not say that GoogleTest is missing:
$(cat "${scratch}/out")"
    [ -x "${build}/splintra" ] || fail "no ${build}/splintra"
    ;;

  check_layers)
    # The source tree keeps its layering; a copy of it with a low layer reaching up, one
    # whose bottom layer names a subsystem added after it, one that adds the bottom layer
    # later, and one whose screen form depends on the command line, are each refused with
    # the place named.
    status=0
    "${source_dir}/scripts/check-layers" >"${scratch}/out" 2>&1 || status=$?
    expect_status 0 "check-layers on the source tree"
    for breach in include deps bottom forms; do
      rm -rf "${scratch}/tree"
      mkdir -p "${scratch}/tree/scripts"
      cp "${source_dir}/CMakeLists.txt" "${scratch}/tree/"
      cp "${source_dir}/scripts/check-layers" "${scratch}/tree/scripts/"
      cp -r "${source_dir}/src" "${scratch}/tree/"
      case "${breach}" in
        include)
          printf '#include "ui/screen_flow.h"\n' >>"${scratch}/tree/src/terminal/cp437.cpp"
          expected="src/terminal/cp437.cpp:.*: src/terminal includes ui/, which it does not depend on" ;;
        deps)
          sed -i 's/splintra_subsystem(process/splintra_subsystem(process DEPS engine/' \
            "${scratch}/tree/src/process/CMakeLists.txt"
          expected="src/process: names engine, which is added after it" ;;
        bottom)
          sed -i '/^add_subdirectory(src\/process)/d; s/^add_subdirectory(src\/ui)/&\nadd_subdirectory(src\/process)/' \
            "${scratch}/tree/CMakeLists.txt"
          expected="src/process: the bottom layer is not the first subsystem added" ;;
        forms)
          sed -i 's/splintra_subsystem(ui DEPS/splintra_subsystem(ui DEPS cli/' \
            "${scratch}/tree/src/ui/CMakeLists.txt"
          expected="src/ui: depends on cli, the other form" ;;
      esac
      status=0
      "${scratch}/tree/scripts/check-layers" >"${scratch}/out" 2>&1 || status=$?
      expect_status 1 "check-layers with a ${breach} breach"
      grep -qE -- "^${expected}\$" "${scratch}/out" \
        || fail "check-layers with a ${breach} breach did not name it: $(cat "${scratch}/out")"
    done
    ;;

  fuzz_planted_report)
    # A fuzz target planted in a copy of the tree, whose every run passes a null pointer to
    # memcpy: the fuzz build stops at that first report (an input is written, as for a
    # crash), and scripts/fuzz fails naming the target. The fuzz build needs clang, which
    # is installed first where it can be (as root).
    # SPLINTRA_FUZZ_PLANT_TREE names a copy that is kept from one run to the next (ctest gives
    # one in its own tree): each run lays the source's files in it anew, with their times, and
    # keeps the fuzz build of the run before but not its crashes, so that the build compiles
    # only what changed (everything the first time).
    "${source_dir}/scripts/install-deps" fuzz || { fail "clang is needed to build a fuzz target"; exit 1; }
    tree="${SPLINTRA_FUZZ_PLANT_TREE:-${scratch}/tree}"
    mkdir -p "${tree}"
    for entry in "${tree}"/*; do
      case "${entry##*/}" in build-fuzz) continue ;; esac
      [ ! -e "${entry}" ] || rm -rf "${entry}"
    done
    rm -rf "${tree}/build-fuzz/crashes"
    for entry in "${source_dir}"/*; do
      case "${entry##*/}" in build*) continue ;; esac
      cp -a "${entry}" "${tree}/"
    done
    cat >"${tree}/src/screen/planted_fuzz.cpp" <<'CPP'
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  char copy[16] = {};
  const std::uint8_t* volatile from = size > 1000000 ? data : nullptr;
  std::memcpy(copy, from, size > 1000000 ? 1 : 0);
  return copy[0];
}
CPP
    touch -r "${BASH_SOURCE[0]}" "${tree}/src/screen/planted_fuzz.cpp"  # as old as its text here
    chmod -R a+rwX "${tree}"
    as_user PATH="${PATH}" "${tree}/scripts/fuzz" 30 planted_fuzz
    expect_status 1 "fuzz with a planted report"
    expect_line "fuzz: planted_fuzz failed (status 1); its output is build-fuzz/crashes/planted_fuzz.log, the input that made it fail is in build-fuzz/crashes/ (if one was written)" \
      "fuzz with a planted report"
    grep -q "runtime error: null pointer passed as argument 2" "${scratch}/out" \
      || fail "fuzz with a planted report: the report is not shown: $(tail -20 "${scratch}/out")"
    ls "${tree}/build-fuzz/crashes/" 2>/dev/null | grep -q '^planted_fuzz-crash-' \
      || fail "fuzz with a planted report: the run did not stop at the report (no input kept)"
    ;;

  *)
    echo "no case ${case_name}"
    exit 2
    ;;
esac

[ "${problems}" -eq 0 ] || exit 1
echo "${case_name}: ok"
