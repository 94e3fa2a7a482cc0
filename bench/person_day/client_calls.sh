#!/usr/bin/env bash
# The file-system calls a person's day costs the client alone (not the report server the bench
# starts, nor that server's threads), per round: syncs (fsync, fdatasync, sync_file_range,
# syncfs), mkdir and rmdir. Two runs under strace, of 300 and of 1000 rounds: their difference
# over 700 rounds, so that the start and the 50 settling rounds drop out. With TW_CALLS=files, every
# call that names a file or folder (opens, looks, listings' opens, renames, removals: strace's
# %file) and those on an open file's name or listing (fstat, getdents64, the syncs, ftruncate,
# flock), by name.
#   [TW_CALLS=files] bench/person_day/client_calls.sh [BENCH] [CPU]
# BENCH: the person_day_bench to run (default build/bench/person_day/person_day_bench); CPU: the
# core it is pinned to (default 5).
set -euo pipefail
bench=${1:-build/bench/person_day/person_day_bench}
cpu=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Calls by name, of the processes and threads that descend from the bench without running
# another program.
calls=fsync,fdatasync,sync_file_range,syncfs,mkdir,mkdirat,rmdir
[ "${TW_CALLS:-}" = files ] && calls=%file,fstat,getdents64,fsync,fdatasync,sync_file_range,syncfs,ftruncate,flock
count() {
  strace -f -qq -o "$work/trace" \
    -e trace=$calls,execve,clone,clone3,fork,vfork \
    taskset -c "$cpu" "$bench" --benchmark_filter="BM_PersonDay/iterations:$1\$" >/dev/null 2>&1
  awk -v bench="$(basename "$bench")" '
    function sideof(p) { return (p in side) ? side[p] : "client" }
    {
      pid = $1; line = $0; sub(/^[0-9]+ +/, "", line)
      if (line ~ /^(---|\+\+\+)/) next
      call = line
      if (line ~ /^<\.\.\. /) { sub(/^<\.\.\. /, "", call); sub(/ resumed.*/, "", call) }
      else sub(/\(.*/, "", call)
      if (call ~ /^(clone|clone3|fork|vfork)$/) {
        if (match(line, /= [0-9]+$/)) side[substr(line, RSTART + 2)] = sideof(pid)
        next
      }
      if (call == "execve") { if (line ~ /= 0$/) side[pid] = index(line, bench) ? "client" : "other"; next }
      if (line ~ /unfinished/ || sideof(pid) != "client") next
      if (call == "mkdirat") call = "mkdir"
      if (call ~ /sync/) call = "sync"
      n[call]++
    }
    END { for (c in n) print c, n[c] }' "$work/trace"
}

count 300 | sort >"$work/300"
count 1000 | sort >"$work/1000"
echo "call  300-round run  1000-round run  per round"
join -a1 -a2 -e 0 -o 0,1.2,2.2 "$work/300" "$work/1000" |
  awk '{ printf "%-6s %14d %15d %10.2f\n", $1, $2, $3, ($3 - $2) / 700 }'
