#!/usr/bin/env bash
# Soak test of the broker, run by hand (not part of CTest):
#   tests/soak/broker_soak.sh [SECONDS] [BINDIR]
# Drives one virodezadu for SECONDS (default 600) with CLIENTS (default 50) clients that connect,
# send, broadcast, start tools, stall (stopped listeners), get killed, stop half way through the
# handshake or a message (over the broker's TCP port, with and without its token) and disconnect
# at random, while a `trellisor -post -nographics` answers `krvmsg send trellisor 3165` throughout.
# Reports the broker's RSS at start and end, the slowest reply, and whether anything crashed.
# Exit status 0 when the broker and Trellisor lived through it and every reply came.
# Everything runs in a private socket directory over the Unix socket; every loop ends at the
# deadline and every command is bounded by `timeout`.
set -u

DURATION=${1:-600}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BIN=${2:-$ROOT/build/bin}
CLIENTS=${CLIENTS:-50}
for p in virodezadu trellisor krvmsg; do
  [[ -x $BIN/$p ]] || { echo "broker_soak: $BIN/$p not found (build first)" >&2; exit 2; }
done
[[ $DURATION =~ ^[0-9]+$ && $DURATION -gt 0 ]] || { echo "usage: $0 [SECONDS] [BINDIR]" >&2; exit 2; }

WORK=$(mktemp -d /tmp/krvsoakXXXXXX)
export krvtmp=$WORK
unset POSTPID krvpostpid POSTPORT POSTHOST POSTTOKEN DISPLAY
export krv_rpctimeout=30
# A configured tool that ends at once: every start is a child for the broker to reap.
echo "sdle 0 true" >"$WORK/tools.cfg"

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo "?"; }
now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }

"$BIN/virodezadu" -config "$WORK/tools.cfg" -port 0 -handshake 5 -verbose >"$WORK/broker.out" 2>"$WORK/broker.err" &
BROKER=$!
for _ in $(seq 100); do
  [[ -s $WORK/broker.out ]] && break
  sleep 0.05
done
if ! read -r _ BROKER_PID PORT _ <"$WORK/broker.out" || [[ $BROKER_PID != "$BROKER" ]]; then
  echo "broker_soak: the broker did not start" >&2
  cat "$WORK/broker.err" >&2
  exit 1
fi
export POSTPID=$BROKER
TOKEN=$(cat "$WORK/.krvtcp$PORT")

"$BIN/trellisor" -post -nographics >"$WORK/trellisor.out" 2>"$WORK/trellisor.err" &
TRELLISOR=$!
for _ in $(seq 100); do
  timeout 10 "$BIN/krvmsg" send trellisor 3165 >/dev/null 2>&1 && break
  sleep 0.1
done

cleanup() {
  kill -TERM "$TRELLISOR" "$BROKER" 2>/dev/null
  wait "$TRELLISOR" "$BROKER" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

RSS_START=$(rss "$BROKER")
START=$(date +%s)
END=$((START + DURATION))
echo "broker_soak: broker $BROKER (RSS ${RSS_START} KiB), trellisor $TRELLISOR, $CLIENTS clients for ${DURATION} s"

# One client: random actions until the deadline. Reply times go to replies.<n>, faults to
# faults.<n>, one line each.
client() {
  local n=$1 replies=$WORK/replies.$1 faults=$WORK/faults.$1
  RANDOM=$((n * 7919 + $$))
  while (($(date +%s) < END)); do
    case $((RANDOM % 12)) in
      0 | 1 | 2)  # the request Trellisor serves; its round trip is the figure that matters
        local t0 out rc
        t0=$(now_ms)
        out=$(timeout 60 "$BIN/krvmsg" send trellisor 3165 2>&1)
        rc=$?
        echo $(($(now_ms) - t0)) >>"$replies"
        # Another client may hold the lock (action 9): that refusal is an answer too.
        [[ ($rc == 0 && $out == "0 Trellisor "*) || $out == '1 "Locked by Extern"' ]] || echo "send trellisor 3165: rc $rc: $out" >>"$faults"
        ;;
      3)  # a broadcast of up to 64 KiB
        local size=$((RANDOM % 65536))
        timeout 30 "$BIN/krvmsg" broadcast 3001 "\"$(head -c "$size" /dev/zero | tr '\0' x)\"" \
          >/dev/null 2>&1 || echo "broadcast of $size bytes failed" >>"$faults"
        ;;
      4)  # a listener that reads a few messages, or gives up
        timeout 3 "$BIN/krvmsg" listen -quiet -n $((RANDOM % 20 + 1)) >/dev/null 2>&1
        ;;
      5)  # a stalled reader: stopped while the broadcasts pile up, then gone
        "$BIN/krvmsg" listen -quiet >/dev/null 2>&1 &
        local l=$!
        sleep 0.2
        kill -STOP "$l" 2>/dev/null
        sleep $((RANDOM % 5 + 1))
        kill -CONT "$l" 2>/dev/null
        kill -TERM "$l" 2>/dev/null
        wait "$l" 2>/dev/null
        ;;
      6)  # a tool killed in the middle of its session
        (timeout -s KILL "0.$((RANDOM % 9 + 1))" "$BIN/krvmsg" session < <(sleep 2) >/dev/null) 2>/dev/null
        ;;
      7)  # a tool started through the broker that ends at once
        local out
        out=$(timeout 30 "$BIN/krvmsg" send virodezadu SESTART 6000 2>&1)
        [[ $out == "0 "* ]] || echo "SESTART: $out" >>"$faults"
        ;;
      8)  # a broker request, connecting and disconnecting
        local out
        out=$(timeout 30 "$BIN/krvmsg" send virodezadu SEGETTOOLPID 5000 2>&1)
        [[ $out == "0 1 $TRELLISOR" ]] || echo "SEGETTOOLPID: $out" >>"$faults"
        ;;
      9)  # a lock taken and given back in one session
        printf 'send trellisor SELOCK\nsend trellisor SEUNLOCK\n' |
          timeout 30 "$BIN/krvmsg" session >/dev/null 2>&1
        ;;
      10)  # over TCP: nothing, a wrong token, or the token alone; then silence past the deadline
        local fd
        if exec {fd}<>"/dev/tcp/127.0.0.1/$PORT"; then
          case $((RANDOM % 3)) in
            1) printf '%032d\n' 0 >&"$fd" ;;
            2) printf '%s\n' "$TOKEN" >&"$fd" ;;
          esac
          sleep $((RANDOM % 8 + 1))
          exec {fd}>&-
        fi 2>/dev/null
        ;;
      11)  # over TCP: the handshake, then 64 KiB of a 1 MiB broadcast, a pause, and gone
        local fd
        if exec {fd}<>"/dev/tcp/127.0.0.1/$PORT"; then
          {
            printf '%s\n' "$TOKEN"
            printf '\x00\x00\x04\x57\x00\x00\x00\x05%012d' 0 | tr 0 '\0'
            printf '2000\0'
            printf '\x00\x00\x0b\xb9\x00\x10\x00\x00%012d' 0 | tr 0 '\0'
            head -c 65536 /dev/zero
          } >&"$fd"
          sleep $((RANDOM % 3 + 1))
          exec {fd}>&-
        fi 2>/dev/null
        ;;
    esac
    sleep 0.$((RANDOM % 5))
  done
}

PIDS=()
for n in $(seq "$CLIENTS"); do
  client "$n" 2>/dev/null &  # the shell's notices of killed jobs are not findings
  PIDS+=($!)
done
MAX_RSS=$RSS_START
while (($(date +%s) < END)); do
  sleep 5
  r=$(rss "$BROKER")
  [[ $r =~ ^[0-9]+$ && $r -gt $MAX_RSS ]] && MAX_RSS=$r
done
wait "${PIDS[@]}" 2>/dev/null

STATUS=0
RSS_END=$(rss "$BROKER")
if ! kill -0 "$BROKER" 2>/dev/null; then
  echo "broker_soak: CRASH: the broker is gone"
  STATUS=1
fi
if ! kill -0 "$TRELLISOR" 2>/dev/null; then
  echo "broker_soak: CRASH: Trellisor is gone"
  tail -5 "$WORK/trellisor.err"
  STATUS=1
fi
FINAL=$(timeout 30 "$BIN/krvmsg" send trellisor 3165 2>&1)
[[ $FINAL == "0 Trellisor "* ]] || { echo "broker_soak: the last request failed: $FINAL"; STATUS=1; }

REPLIES=$(cat "$WORK"/replies.* 2>/dev/null | wc -l)
SLOWEST=$(cat "$WORK"/replies.* 2>/dev/null | sort -n | tail -1)
FAULTS=$(cat "$WORK"/faults.* 2>/dev/null | wc -l)
echo "broker RSS: start ${RSS_START} KiB, end ${RSS_END} KiB, highest sampled ${MAX_RSS} KiB"
echo "trellisor 3165 replies: ${REPLIES}, slowest ${SLOWEST:-?} ms"
echo "faults: ${FAULTS}"
echo "clients the broker dropped, by reason:"
sed -n 's/^virodezadu: dropping client [0-9]*: //p' "$WORK/broker.err" | sort | uniq -c | sort -rn | head -8
if ((FAULTS > 0)); then
  cat "$WORK"/faults.* | sort | uniq -c | sort -rn | head -10
  STATUS=1
fi
((STATUS == 0)) && echo "broker_soak: passed" || echo "broker_soak: FAILED"
exit $STATUS
