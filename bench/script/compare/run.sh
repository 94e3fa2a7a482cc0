#!/usr/bin/env bash
# Runs the comparison programs and prints the best of 5 of the time each measures around its
# own work (seconds, start-up excluded). PYTHON names the Python to use (default python3).
cd "$(dirname "$0")"
best() { for _ in 1 2 3 4 5; do "$@"; done | sort -g | head -1; }
for k in fib sort floats strings poscopy recsort lookups plain_recsort plain_lookups plain_smallsearch; do
  py=$k.py; [ -f $py ] && p=$(best ${PYTHON:-python3} $py) || p=-
  printf "%-8s lua %s  python %s\n" "$k" "$(best lua5.4 $k.lua)" "$p"
done
