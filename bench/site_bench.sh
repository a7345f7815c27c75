#!/usr/bin/env bash
# The lookup site beside nginx, in one run on loopback: wrk against
# tarnwell-site's /getip and /json?ip=<random address>, and against nginx
# answering `return 200 "$remote_addr\n"` with as many workers as the site
# has threads; keep-alive at 64 and 1000 connections, and Connection: close
# at 64 (what the windows send). Each case runs ROUNDS times, the two servers
# in turn (nginx first in odd rounds, the site first in even ones), so that
# a change in the machine's load falls on both; the table gives the median
# of each server's figures and the ratio of each round. Then the site's
# resident memory with 1000 idle connections open. Prints Markdown for
# docs/benchmarks.md.
#
# Usage: bench/site_bench.sh [SITE_PROGRAM] [SECONDS] [WORKERS] [ROUNDS]
#   defaults: build/site/tarnwell-site, 10, the number of processors, 3
# SITE_BENCH_CPUS=LIST pins both servers to those processors (taskset -c),
# SITE_BENCH_WRK_CPUS=LIST pins wrk; unset, nothing is pinned.
# SITE_BENCH_THREADS=N gives the site N threads instead of WORKERS (nginx
# keeps WORKERS), to try another default beside nginx's.
set -euo pipefail
cd "$(dirname "$0")/.."
site_program=$(realpath "${1:-build/site/tarnwell-site}")
seconds=${2:-10}
workers=${3:-$(nproc)}
rounds=${4:-3}
pin_servers=() pin_wrk=()
[[ -n ${SITE_BENCH_CPUS:-} ]] && pin_servers=(taskset -c "$SITE_BENCH_CPUS")
[[ -n ${SITE_BENCH_WRK_CPUS:-} ]] && pin_wrk=(taskset -c "$SITE_BENCH_WRK_CPUS")
for tool in wrk nginx curl python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
ulimit -n 8192

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The site, with the shipped QQWry.dat and Sixlode.db when the main job
# has built it.
mkdir "$work/data"
cp data/qqwry.dat "$work/data/"
[[ -f out/Sixlode.db ]] && cp out/Sixlode.db "$work/data/"
"${pin_servers[@]}" "$site_program" --listen 127.0.0.1:0 --data "$work/data" --corrections "$work/corrections.sqlite" \
  --threads "${SITE_BENCH_THREADS:-$workers}" --max-connections 4096 --max-connections-per-address 4096 2>"$work/site.err" &
site_pid=$!
pids+=("$site_pid")
for _ in $(seq 100); do grep -q "listening on" "$work/site.err" && break; sleep 0.1; done
site_url=$(sed -n 's/.*listening on //p' "$work/site.err")
site_url=${site_url%/}
[[ -n $site_url ]] || { echo "the site did not start: $(cat "$work/site.err")" >&2; exit 1; }

# nginx on a free port, everything under the work folder.
nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx/logs"
cat >"$work/nginx/nginx.conf" <<EOF_NGINX
worker_processes $workers;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 4096; }
http {
    access_log off;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    server {
        listen 127.0.0.1:$nginx_port backlog=4096;
        location / {
            default_type text/plain;
            return 200 "\$remote_addr\n";
        }
    }
}
EOF_NGINX
"${pin_servers[@]}" nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
pids+=($!)
nginx_url=http://127.0.0.1:$nginx_port
for _ in $(seq 100); do curl -sf "$nginx_url/getip" >/dev/null && break; sleep 0.1; done
curl -sf "$site_url/getip" >/dev/null

# A random IPv4 address for every request.
cat >"$work/random_ip.lua" <<'EOF_LUA'
math.randomseed(os.time())
request = function()
    local ip = math.random(1, 223) .. "." .. math.random(0, 255) .. "." .. math.random(0, 255) .. "." ..
               math.random(0, 255)
    return wrk.format("GET", "/json?ip=" .. ip)
end
EOF_LUA

# wrk's threads: two, or one per processor where there are more; the same
# for both servers.
wrk_threads=$(( $(nproc) > 2 ? $(nproc) : 2 ))
# Prints "requests/s p99-ms errors".
measure() {
  local url=$1 connections=$2; shift 2
  local out
  out=$("${pin_wrk[@]}" wrk -t "$wrk_threads" -c "$connections" -d "${seconds}s" --latency "$@" "$url")
  local rps p99
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us$/, "", v); v /= 1000} else if (v ~ /ms$/) {sub(/ms$/, "", v)} else if (v ~ /s$/) {sub(/s$/, "", v); v *= 1000}; printf "%.2f", v}' <<<"$out")
  local errors
  errors=$(awk '/Non-2xx|Socket errors/ {print}' <<<"$out" | tr -s ' \n' ' ')
  echo "$rps $p99 ${errors:-}"
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

close=(-H "Connection: close")
echo "Load average at the start: $(load); $workers nginx workers, ${SITE_BENCH_THREADS:-$workers} site threads, wrk with $wrk_threads threads, $rounds rounds of ${seconds} s per server and case${SITE_BENCH_CPUS:+, servers on processors $SITE_BENCH_CPUS}${SITE_BENCH_WRK_CPUS:+, wrk on $SITE_BENCH_WRK_CPUS}."
echo
echo "| case | nginx req/s | site req/s | ratio (median) | ratio each round | nginx p99 ms | site p99 ms |"
echo "|---|---:|---:|---:|---|---:|---:|"
row() {
  local name=$1 path=$2 connections=$3; shift 3
  local round n s notes=""
  local -a n_rps=() s_rps=() n_p99=() s_p99=()
  for ((round = 1; round <= rounds; round++)); do
    local order=(nginx site)
    ((round % 2 == 0)) && order=(site nginx)
    for server in "${order[@]}"; do
      if [[ $server == nginx ]]; then
        read -r rps p99 errors <<<"$(measure "$nginx_url$path" "$connections" "$@")"
        n_rps+=("$rps") n_p99+=("$p99")
      else
        read -r rps p99 errors <<<"$(measure "$site_url$path" "$connections" "$@")"
        s_rps+=("$rps") s_p99+=("$p99")
      fi
      [[ -n $errors ]] && notes+=" $server: $errors"
    done
  done
  python3 - "$name" "$notes" "${n_rps[*]}" "${s_rps[*]}" "${n_p99[*]}" "${s_p99[*]}" <<'EOF_ROW'
import statistics, sys
name, notes = sys.argv[1:3]
n_rps, s_rps, n_p99, s_p99 = ([float(v) for v in a.split()] for a in sys.argv[3:7])
ratios = [s / n for s, n in zip(s_rps, n_rps)]
print("| %s | %.0f | %.0f | %.2f | %s | %.2f | %.2f |%s" % (
    name, statistics.median(n_rps), statistics.median(s_rps), statistics.median(ratios),
    " ".join("%.2f" % r for r in ratios), statistics.median(n_p99), statistics.median(s_p99), notes))
EOF_ROW
}
row "/getip, keep-alive, 64" /getip 64
row "/getip, keep-alive, 1000" /getip 1000
row "/getip, Connection: close, 64" /getip 64 "${close[@]}"
row "/json?ip=random, keep-alive, 64" / 64 -s "$work/random_ip.lua"
row "/json?ip=random, keep-alive, 1000" / 1000 -s "$work/random_ip.lua"
row "/json?ip=random, Connection: close, 64" / 64 -s "$work/random_ip.lua" "${close[@]}"
echo
echo "Load average at the end: $(load)."

# Resident memory with 1000 idle connections held open.
python3 - "$site_url" "$site_pid" <<'EOF_IDLE'
import socket, sys, time, urllib.parse
url = urllib.parse.urlsplit(sys.argv[1])
pid = sys.argv[2]
def rss():
    with open("/proc/%s/status" % pid) as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))
before = rss()
held = [socket.create_connection((url.hostname, url.port)) for _ in range(1000)]
time.sleep(1)
during = rss()
print("\nresident memory: %.1f MB before, %.1f MB with 1000 idle connections" % (before / 1024, during / 1024))
for connection in held:
    connection.close()
EOF_IDLE
