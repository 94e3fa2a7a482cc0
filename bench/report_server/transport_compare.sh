#!/usr/bin/env bash
# The report server's transport, builds side by side in one run (interleaved rounds, medians):
# small requests on kept and on fresh connections from 8, 32 and 128 clients, over HTTP and over
# TLS (each server started a second time with a certificate), with the cores the server used and
# its CPU a request in microseconds: a skin file of 272 bytes (GET, answered from memory; wrk with
# 4 threads), and the task list (POST client/listtask.jsp, the request the program makes before
# each submission, answered by a thread) of eight accounts, each of wrk's eight threads one
# account; one download of 4 MB and one of 64 MB; uploads of a 1 MB package from 1, 8 and 32
# clients. With nginx installed, it serves the same small file with one worker and with four
# (keeping a connection for its default of 1000 requests, as the server does) for a yardstick.
# The servers and nginx run on the cores TW_SERVER_CPUS (0-3), wrk on TW_LOAD_CPUS (4-7). Needs
# wrk, curl and openssl; loopback only, each run bounded in time. TW_PARTS chooses what is
# measured (small,list,download,upload: all; small: the skin alone; list: the task list alone).
#
#   bench/report_server/transport_compare.sh NAME=SERVER [NAME=SERVER...]
#   e.g. new=build/apps/report-server/tallyweir-server old=/path/to/other/tallyweir-server
# TW_ROUNDS (3) rounds, TW_SECONDS (3) per wrk run of small requests (three times as long for uploads);
# TW_PORT (18600) the first of the ports it listens on. nginx speaks the TLS versions the servers do
# (TW_NGINX_TLS, "TLSv1.2 TLSv1.3"): an nginx older than 1.23.4 left alone offers no TLS 1.3, and
# a TLS 1.2 session is resumed without the key exchange a TLS 1.3 one still makes.
set -euo pipefail
rounds=${TW_ROUNDS:-3}
seconds=${TW_SECONDS:-3}
parts=${TW_PARTS:-small,list,download,upload}
servercpus=${TW_SERVER_CPUS:-0-3}
loadcpus=${TW_LOAD_CPUS:-4-7}
work=$(mktemp -d /tmp/tw-transport-XXXXXX)
# nginx's worker may run as another user than the one who starts it: it reads the skin there.
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One root per server: the account u1, the task t1, its unit U1 and the skin files.
python3 - "$work/package.ndt" <<'EOF'
import sys
lines = ("f" * 62 + "\r\n") * 16900
open(sys.argv[1], "w", newline="").write(
    "<head>\r\nuserid=U1\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=U1>\r\n" + lines + "</user>\r\n</data>\r\n")
EOF
mkdir -p "$work/skins/blue"
head -c 204 /dev/urandom | base64 -w 0 > "$work/skins/blue/small.cfg"
head -c $((4 << 20)) /dev/urandom > "$work/skins/blue/4m.bin"
head -c $((64 << 20)) /dev/urandom > "$work/skins/blue/64m.bin"
openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 2 \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2> /dev/null

names=()
declare -A port pid tlsport tlspid
next=${TW_PORT:-18600}
for arg in "$@"; do
  name=${arg%%=*}
  server=${arg#*=}
  root="$work/root-$name"
  mkdir -p "$root/tasks/t1" "$root/units/t1"
  cp -r "$work/skins" "$root/skins"
  printf 'caption=Monthly\r\nguid=G-1\r\nmajorVersion=2\r\n' > "$root/tasks/t1/task.txt"
  printf 'U1\tU1\t0\t\r\n' > "$root/units/t1/u1.txt"
  "$server" --root "$root" --add-user u1 --password secret > /dev/null
  # Eight accounts ask for the task list.
  for k in 2 3 4 5 6 7 8; do
    printf 'U%s\tU%s\t0\t\r\n' "$k" "$k" > "$root/units/t1/u$k.txt"
    "$server" --root "$root" --add-user "u$k" --password secret > /dev/null
  done
  # A copy of the root served over TLS: one root is one server's.
  cp -r "$root" "$root-tls"
  taskset -c "$servercpus" "$server" --root "$root" --port "$next" > "$work/$name.out" 2> "$work/$name.log" &
  pids+=($!)
  pid[$name]=$!
  port[$name]=$next
  taskset -c "$servercpus" "$server" --root "$root-tls" --port "$((next + 1))" --cert "$work/cert.pem" \
    --key "$work/key.pem" > "$work/$name-tls.out" 2> "$work/$name-tls.log" &
  pids+=($!)
  tlspid[$name]=$!
  tlsport[$name]=$((next + 1))
  names+=("$name")
  next=$((next + 2))
done
yardsticks=()
if command -v nginx > /dev/null; then
  for workers in 1 4; do
    name=nginx$workers
    mkdir -p "$work/$name"
    cat > "$work/$name/nginx.conf" <<EOF
worker_processes $workers;
daemon off;
pid $work/$name/nginx.pid;
error_log $work/$name/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work/$name;
  server { listen 127.0.0.1:$next; root $work; }
  server {
    listen 127.0.0.1:$((next + 1)) ssl;
    ssl_protocols ${TW_NGINX_TLS:-TLSv1.2 TLSv1.3};
    ssl_certificate $work/cert.pem;
    ssl_certificate_key $work/key.pem;
    root $work;
  }
}
EOF
    taskset -c "$servercpus" nginx -c "$work/$name/nginx.conf" -p "$work/$name" &
    pids+=($!)
    pid[$name]=$!
    port[$name]=$next
    tlsport[$name]=$((next + 1))
    yardsticks+=("$name")
    next=$((next + 2))
  done
fi
# Every server listening before anything is measured (a loaded machine starts them slowly).
for out in "$work"/*.out; do
  for _ in $(seq 200); do grep -q '^listening on' "$out" && break; sleep 0.05; done
done
sleep 1
# nginx's cores are its workers'.
for name in "${yardsticks[@]}"; do
  pid[$name]=$(pgrep -P "${pid[$name]}" | tr '\n' ' ')
  tlspid[$name]=${pid[$name]}
done

# The CPU time of the processes, in ticks.
cpu() { local total=0 p; for p in $1; do total=$((total + $(awk '{print $14 + $15}' "/proc/$p/stat"))); done; echo "$total"; }
ticks=$(getconf CLK_TCK)
declare -A results
record() { results[$1]+="$2 "; }
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
# wrk's rate, and the server's cores over the run.
small() {  # name connections fresh tls [list]
  local name=$1 connections=$2 fresh=$3 tls=$4 what=${5:-small} threads=4 header=() url serving kind script=() p
  [ "$fresh" = 1 ] && header=(-H "Connection: close")
  if [ "$tls" = 1 ]; then
    p=${tlsport[$name]} url="https://127.0.0.1:${tlsport[$name]}" serving=${tlspid[$name]}
  else
    p=${port[$name]} url="http://127.0.0.1:${port[$name]}" serving=${pid[$name]}
  fi
  kind="$([ "$tls" = 1 ] && echo tls- || true)$connections-$([ "$fresh" = 1 ] && echo fresh || echo kept)"
  if [ "$what" = list ]; then
    threads=8 script=(-s "$work/list.lua") url="$url/client/listtask.jsp"
    export TW_COOKIES="${cookies[$name-$p]}"
  else
    url="$url/skins/blue/small.cfg"
  fi
  local before rate after
  before=$(cpu "$serving")
  rate=$(taskset -c "$loadcpus" wrk -t$threads -c"$connections" -d"${seconds}s" "${header[@]}" "${script[@]}" "$url" |
    awk '/Requests\/sec/ {print $2}')
  after=$(cpu "$serving")
  record "$name $what-$kind" "$rate"
  record "$name cores-$what-$kind" "$(echo "($after - $before) / $ticks / $seconds" | bc -l | cut -c1-5)"
  record "$name us-$what-$kind" "$(echo "($after - $before) * 1000000 / $ticks / ($rate * $seconds)" | bc -l | cut -c1-6)"
}
download() {  # name file
  local seconds
  seconds=$(curl -s -o /dev/null -w '%{time_total}' "http://127.0.0.1:${port[$1]}/skins/blue/$2")
  record "$1 download-$2-MB/s" "$(echo "$(stat -c %s "$work/skins/blue/$2") / 1048576 / $seconds" | bc -l | cut -c1-6)"
}
upload() {  # name clients
  local cookie
  cookie=$(curl -s -c - -d "id=u1&pw=secret&taskid=t1" "http://127.0.0.1:${port[$1]}/client/logintask.jsp" |
    awk '$6 == "TWSESSIONID" {print $6 "=" $7}')
  # Long enough for a few uploads of each client.
  TW_PKG="$work/package.ndt" TW_COOKIE="$cookie" wrk -t1 -c"$2" -d"$((seconds * 3))s" --timeout 30s -s "$work/upload.lua" \
    "http://127.0.0.1:${port[$1]}/client/uploaddata.jsp" > "$work/upload.txt"
  record "$1 upload-$2/s" "$(awk '/Requests\/sec/ {print $2}' "$work/upload.txt")"
}
# Each of wrk's threads one account: its cookie, of those given in TW_COOKIES.
cat > "$work/list.lua" <<'EOF'
local cookies, count = {}, 0
for c in string.gmatch(os.getenv("TW_COOKIES") or "", "%S+") do cookies[#cookies + 1] = c end
function setup(thread)
  count = count + 1
  thread:set("cookie", cookies[(count - 1) % #cookies + 1])
end
function init(args)
  wrk.method = "POST"
  wrk.body = "taskid=t1"
  wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
  wrk.headers["Cookie"] = cookie
end
EOF
cat > "$work/upload.lua" <<'EOF'
local f = io.open(os.getenv("TW_PKG"), "rb")
local pkg = f:read("*a")
f:close()
local b = "twbenchboundary"
wrk.method = "POST"
wrk.body = "--" .. b .. "\r\nContent-Disposition: form-data; name=\"taskid\"\r\n\r\nt1\r\n--" .. b ..
  "\r\nContent-Disposition: form-data; name=\"pkg\"; filename=\"U1.NDT\"\r\n\r\n" .. pkg .. "\r\n--" .. b .. "--\r\n"
wrk.headers["Content-Type"] = "multipart/form-data; boundary=" .. b
wrk.headers["Cookie"] = os.getenv("TW_COOKIE")
EOF

# The eight accounts log in on each server, plain and TLS (each its own sessions).
declare -A cookies
for name in "${names[@]}"; do
  for p in "${port[$name]}" "${tlsport[$name]}"; do
    scheme=http
    [ "$p" = "${tlsport[$name]}" ] && scheme=https
    for k in 1 2 3 4 5 6 7 8; do
      c=$(curl -sk -c - -d "id=u$k&pw=secret&taskid=t1" "$scheme://127.0.0.1:$p/client/logintask.jsp" |
        awk '$6 == "TWSESSIONID" {print $6 "=" $7}')
      [ -n "$c" ] || { echo "$name: u$k not logged in on port $p" >&2; exit 1; }
      cookies[$name-$p]+="$c "
    done
  done
done
# Each upload is answered OK by every server before any is measured.
for name in "${names[@]}"; do
  cookie=$(curl -s -c - -d "id=u1&pw=secret&taskid=t1" "http://127.0.0.1:${port[$name]}/client/logintask.jsp" |
    awk '$6 == "TWSESSIONID" {print $6 "=" $7}')
  answer=$(curl -s -b "$cookie" -F taskid=t1 -F "pkg=@$work/package.ndt;filename=U1.NDT" \
    "http://127.0.0.1:${port[$name]}/client/uploaddata.jsp" | tr -d '\r\n')
  case "$answer" in *"<result>OK</result>"*) ;; *) echo "$name: upload not answered OK: $answer" >&2; exit 1 ;; esac
done

loads=()
for round in $(seq "$rounds"); do
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  # Each round in another order of the servers.
  order=("${names[@]:$((round % ${#names[@]}))}" "${names[@]:0:$((round % ${#names[@]}))}")
  for tls in 0 1; do
    for connections in 8 32 128; do
      for fresh in 0 1; do
        if [[ $parts == *small* ]]; then
          for name in "${order[@]}" "${yardsticks[@]}"; do small "$name" "$connections" "$fresh" "$tls"; done
        fi
        if [[ $parts == *list* ]]; then
          for name in "${order[@]}"; do small "$name" "$connections" "$fresh" "$tls" list; done
        fi
      done
    done
  done
  for file in 4m.bin 64m.bin; do
    [[ $parts == *download* ]] || break
    for name in "${order[@]}"; do download "$name" "$file"; done
  done
  for clients in 1 8 32; do
    [[ $parts == *upload* ]] || break
    for name in "${order[@]}"; do upload "$name" "$clients"; done
  done
done

echo "load average at each round's start: ${loads[*]} ($(nproc) cores)"
all=("${names[@]}" "${yardsticks[@]}")
printf '%-26s' measure
for name in "${all[@]}"; do printf '%12s' "$name"; done
echo
measures=()
for what in small list; do
  for tls in "" tls-; do
    for fresh in kept fresh; do
      for connections in 8 32 128; do
        kind=$tls$connections-$fresh
        measures+=("$what-$kind" "cores-$what-$kind" "us-$what-$kind")
      done
    done
  done
done
for measure in "${measures[@]}" download-4m.bin-MB/s download-64m.bin-MB/s upload-1/s upload-8/s upload-32/s; do
  printf '%-26s' "$measure"
  for name in "${all[@]}"; do
    values=${results["$name $measure"]:-}
    printf '%12s' "$( [ -n "$values" ] && echo "$values" | median || echo -)"
  done
  echo
done
