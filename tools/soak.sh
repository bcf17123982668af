#!/usr/bin/env bash
# Plays the real game for a long while through real X input, looking for crashes and
# memory errors that the scenarios never meet:
#
#   bash tools/soak.sh [options] SESSIONS PARALLEL [GAME_DIR]
#
# SESSIONS sessions, PARALLEL at a time; each is a first run in a fresh folder on an X
# display of its own (tests/soak/soak_session.cpp says what it plays). GAME_DIR holds
# the vantorel and res.dll to play: by default the Release build that tools/run.sh makes,
# built here when it is missing.
#
#   --malloc-check     glibc's malloc checker with MALLOC_PERTURB_: a damaged free block
#                      is caught at the next malloc or free, near its cause
#   --no-mesa-threads  LP_NUM_THREADS=0: Mesa draws in the game's own thread
#   --valgrind         under valgrind's memcheck (slow: give it few actions)
#   --vsync            frames wait for the vertical sync, as when players run the game
#   --busy N           N busy loops beside the soak for its whole length
#   --actions N        actions a session (default 14; under 6, no round of the move styles)
#   --seed N           the first session's seed (default: from the clock)
#
# A crashed session keeps its folder and its core dump, and its backtrace is printed; so
# does a session whose game printed a sanitizer report or whose valgrind log holds an
# error. The last line is "N sessions, M moves, K crashes".
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

malloc_check=0 mesa_threads=1 valgrind=0 vsync=0 busy=0 actions=14 seed=$(date +%s)
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --malloc-check) malloc_check=1 ;;
    --no-mesa-threads) mesa_threads=0 ;;
    --valgrind) valgrind=1 ;;
    --vsync) vsync=1 ;;
    --busy) busy=$2; shift ;;
    --actions) actions=$2; shift ;;
    --seed) seed=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if [[ $# -lt 2 ]]; then
  sed -n '4,23p' "$0" >&2
  exit 2
fi
sessions=$1 parallel=$2 game_dir=$(realpath -m "${3:-build}")

bash tools/install-deps.sh test
if [[ ! -x $game_dir/vantorel ]]; then
  [[ -z ${3:-} ]] || { echo "no game in $game_dir" >&2; exit 2; }
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVANTOREL_TESTS=OFF >/dev/null
  cmake --build build -j"$(nproc)" >/dev/null
fi
# The harness of the end-to-end scenarios, from the test build of tools/test.sh.
harness=build-test
cmake -S . -B "$harness" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DVANTOREL_SANITIZE=ON -DVANTOREL_WERROR=ON >/dev/null
cmake --build "$harness" -j"$(nproc)" --target soak_session >/dev/null

# What runs the game: the harness finds its window by the pid, so each wrapper execs it.
environment=()
[[ $vsync = 0 ]] || environment+=(-u VANTOREL_NO_VSYNC)
[[ $malloc_check = 0 ]] || environment+=(LD_PRELOAD=libc_malloc_debug.so.0 MALLOC_CHECK_=3 MALLOC_PERTURB_=165)
[[ $mesa_threads = 1 ]] || environment+=(LP_NUM_THREADS=0)
wrapper=()
[[ ${#environment[@]} -eq 0 ]] || wrapper+=(env "${environment[@]}")
patience=1
if [[ $valgrind = 1 ]]; then
  patience=10
  wrapper+=(valgrind --fair-sched=yes --error-limit=no --num-callers=30 --suppressions="$root/tools/soak-valgrind.supp"
            --log-file=valgrind.log)
fi

results=$(mktemp -d /tmp/vantorel-soak-XXXXXX)
busy_pids=()
stop_busy() { [[ ${#busy_pids[@]} -eq 0 ]] || kill "${busy_pids[@]}" 2>/dev/null || true; }
trap stop_busy EXIT
for ((n = 0; n < busy; ++n)); do
  (while :; do :; done) &
  busy_pids+=("$!")
done
# The harness is built with AddressSanitizer, which would pass on a core size of 0 to the
# games it starts (its disable_coredump, set again in play()).
ulimit -c unlimited

# One session; its output goes to $results/<n>.out.
play() {
  env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 VANTOREL_E2E_GAME_DIR="$game_dir" \
    TSAN_OPTIONS="exitcode=0 ${TSAN_OPTIONS:-}" VANTOREL_E2E_PATIENCE="$patience" \
    ASAN_OPTIONS="disable_coredump=0 ${ASAN_OPTIONS:-}" \
    VANTOREL_E2E_WRAPPER="${wrapper[*]}" VANTOREL_SOAK_SEED=$((seed + $1)) VANTOREL_SOAK_ACTIONS="$actions" \
    "$harness/soak_session" >"$results/$1.out" 2>&1 || true
}

# ThreadSanitizer's reports in a game's output that have an access in the game's own code:
# the first frame of a racing access's stack that is not the sanitizer's own. The others
# lie wholly inside a library that the sanitizer cannot see into (Mesa's rasterizer).
races_in_our_code() {
  awk '/^WARNING: ThreadSanitizer/ { if (ours) n++; ours = 0 }
       /^  (Write|Read|Previous|Atomic)/ { top = 1; next }
       top && /^    #[0-9]/ { if ($0 ~ /libtsan/) next; if ($0 ~ /\(vantorel\+/) ours = 1; top = 0 }
       END { if (ours) n++; print n + 0 }' "$1" 2>/dev/null || echo 0
}

# What a finished session left: counts, and the folder kept or removed.
total_moves=0 crashes=0 reports=0 library_races=0 misses=0 lost=0 unstarted=0 valgrind_sessions=0 valgrind_errors=0
look_at() {
  local out=$results/$1.out line folder moves end
  line=$(grep -m1 '^SOAK ' "$out" || true)
  if [[ -z $line ]]; then
    lost=$((lost + 1))
    echo "session $1 (seed $((seed + $1))) did not get going:"
    tail -5 "$out"
    return
  fi
  [[ $line != *started=no* ]] || unstarted=$((unstarted + 1))
  folder=$(sed 's/.*folder=\([^ ]*\).*/\1/' <<<"$line")
  moves=$(sed 's/.*moves=\([0-9]*\).*/\1/' <<<"$line")
  end=$(sed 's/.*end=\([^ ]*\).*/\1/' <<<"$line")
  total_moves=$((total_moves + moves))
  misses=$((misses + $(sed 's/.*misses=\([0-9]*\).*/\1/' <<<"$line")))
  local kept=0 ending
  ending=$(sed 's/.*ending=\([^ ]*\).*/\1/' <<<"$line")
  # The X server gone, Xlib ends the program with exit code 1, or the write to its socket
  # with SIGPIPE; any other way ends with 0.
  if [[ $end != exit:0 && ! ($ending == display && ($end == exit:1 || $end == signal:13)) ]]; then
    crashes=$((crashes + 1)) kept=1
    echo "session $1 (seed $((seed + $1))): brought to an end by $ending, the game ended with $end; kept in $folder"
    tail -20 "$folder/game.out"
    for core in "$folder"/core*; do
      [[ -f $core ]] && gdb -q -batch -ex 'info threads' -ex 'thread apply all bt 25' "$game_dir/vantorel" "$core" 2>&1 |
        grep -v '^\[New LWP' | head -300
    done
  fi
  if [[ -f $folder/valgrind.log ]]; then
    valgrind_sessions=$((valgrind_sessions + 1))
    valgrind_errors=$((valgrind_errors + $(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$folder/valgrind.log" |
      awk '{ n += $1 } END { print n + 0 }')))
  fi
  local races
  races=$(races_in_our_code "$folder/game.out")
  library_races=$((library_races + $(grep -c 'WARNING: ThreadSanitizer' "$folder/game.out" 2>/dev/null || true) - races))
  if ((races > 0)) || grep -qE 'ERROR: AddressSanitizer|runtime error:' "$folder/game.out" 2>/dev/null ||
     grep -qE 'ERROR SUMMARY: [1-9]' "$folder/valgrind.log" 2>/dev/null; then
    reports=$((reports + 1)) kept=1
    echo "session $1 (seed $((seed + $1))): a tool reported errors; kept in $folder"
  fi
  [[ $kept = 1 ]] || rm -rf "$folder"
}

echo "soak: $sessions sessions, $parallel at a time, seeds from $seed, of $game_dir/vantorel${wrapper:+ under ${wrapper[*]}}"
running=() started=0 done_count=0
while ((done_count < sessions)); do
  while ((started < sessions && ${#running[@]} < parallel)); do
    play "$started" &
    running+=("$!:$started")
    started=$((started + 1))
  done
  wait -n || true
  still=()
  for job in "${running[@]}"; do
    if kill -0 "${job%%:*}" 2>/dev/null; then
      still+=("$job")
    else
      wait "${job%%:*}" || true
      look_at "${job#*:}"
      done_count=$((done_count + 1))
    fi
  done
  running=("${still[@]+"${still[@]}"}")
done
echo "harness misses: $misses; sessions not brought into play: $unstarted; lost: $lost; with tool reports: $reports;" \
  "ThreadSanitizer reports inside libraries only: $library_races; results in $results"
[[ $valgrind_sessions = 0 ]] || echo "valgrind: $valgrind_errors errors in $valgrind_sessions sessions"
echo "$sessions sessions, $total_moves moves, $crashes crashes"
