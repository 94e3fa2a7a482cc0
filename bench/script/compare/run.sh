#!/usr/bin/env bash
# Times the comparison programs (best of 5 runs, seconds, start-up included).
cd "$(dirname "$0")"
best() {
  local b=999
  for _ in 1 2 3 4 5; do
    local s e
    s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N)
    b=$(echo "$e - $s" | bc -l | awk -v b="$b" '{print ($1 < b) ? $1 : b}')
  done
  echo "$b"
}
for k in fib sort floats strings; do
  printf '%-8s lua %6.3f  python %6.3f\n' "$k" "$(best lua5.4 $k.lua)" "$(best ${PYTHON:-python3} $k.py)"
done
printf 'startup  lua %6.3f  python %6.3f\n' "$(best lua5.4 -e '')" "$(best ${PYTHON:-python3} -c '')"
