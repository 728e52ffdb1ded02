#!/bin/sh
# Writes the diagram files of the example system from the readable text below, with our own
# storage writer (krvstore), in the ASCII encoding so that the results are text.
# Usage: examples/demo/make-demo.sh [KRVSTORE] [DIRECTORY]
set -eu
krvstore=${1:-build/bin/krvstore}
dir=${2:-$(dirname "$0")}

# hex of a 32-bit little-endian integer
le32() { printf '%08x' "$1" | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/'; }
point() { echo "$(le32 "$1")$(le32 "$2")"; }

# diagram FILE NAME TYPE VERSION HEADING: creates the file with its heading
diagram() {
  file=$dir/$1
  rm -f "$file"
  "$krvstore" create "$file" "$2" "$3" "$4" --ascii
  printf 'node 56 id=1 extra=0,0 {\n  attr 12 text="%s"\n}\n' "$5" |
    "$krvstore" put-tree "$file" 9 '!%()HeadingText'
}

# pages FILE VERSION PAGE... : the page order (first page kind 1, the others kind 2)
pages() {
  file=$dir/$1 version=$2 id=1 kind=1
  shift 2
  {
    echo "attr 1 int=$version"
    for p in "$@"; do
      printf 'node 33 id=%d extra=0,0 {\n  attr 8 int=%d\n  attr 12 text="%s"\n' $id $kind "$p"
      printf '  attr 29 int=%d\n  attr 50 int=0\n  attr 51 int=0\n}\n' $id
      id=$((id + 1)) kind=2
    done
  } | "$krvstore" put-tree "$file" 9 '!%()PageOrder'
}

# page FILE PAGE SYMBOL... : a page whose symbols are given as KIND:TEXT
page() {
  file=$dir/$1 name=$2 id=10
  shift 2
  {
    echo "attr 13 text=\"$name\""
    echo 'node 31 id=1 extra=0,0 {'
    echo "  attr 7 hex=$(point 2100 2970)"
    echo "  attr 5 hex=$(point 0 0)"
    echo '  attr 40 int=1'
    for s in "$@"; do
      echo "  node ${s%%:*} id=$id extra=0,0 {"
      echo "    attr 54 hex=$(point $((200 + 400 * (id - 10))) 300)"
      echo "    attr 10 hex=$(point 300 150)"
      echo "    attr 12 text=\"${s#*:}\""
      echo '  }'
      id=$((id + 1))
    done
    echo '}'
  } | "$krvstore" put-tree "$file" 9 "$name"
}

# endpoint FILE ID OBJECT TEXT: one SDL link endpoint
endpoint() {
  printf 'node 119 id=0 extra=0,0 {\n  attr 71 text="SDL"\n}\n'"node 120 id=%d extra=0,0 {\n  attr 72 text=\"%s\"\n  attr 12 text=\"%s\"\n  attr 11 int=%d\n}\n" \
    "$2" "$3" "$4" "$2" | "$krvstore" put-tree "$dir/$1" 9 '!%&()LinkEndpoints'
}

# 2 block, 40 process, 36 procedure, 41 process type reference; 57 text, 54 comment
diagram demo.ssy Demo 1 21 "system Demo"
pages demo.ssy 21 Structure Signals
page demo.ssy Structure "2:Ctrl" "2:IO" "54:Ctrl drives the work, IO talks to the outside"
page demo.ssy Signals "57:signal Start, Stop, Sample(Integer), Result(Integer);"
endpoint demo.ssy 1 "symbol 10" "Ctrl block"

diagram ctrl.sbk Ctrl 2 21 "block Ctrl"
pages ctrl.sbk 21 Interaction
page ctrl.sbk Interaction "40:Controller(1, 1)" "36:Compute"

diagram io.sbk IO 2 21 "block IO"
pages io.sbk 21 Interaction
page io.sbk Interaction "40:Reader(1, 4)"

diagram controller.spr Controller 5 21 "process Controller"
pages controller.spr 21 Start Running
page controller.spr Start "57:dcl total Integer := 0;"
page controller.spr Running "54:waits for Sample, answers with Result"

diagram reader.spr Reader 5 21 "process Reader"
pages reader.spr 21 Main
page reader.spr Main "57:dcl count Integer;"

diagram compute.spd Compute 6 21 "procedure Compute"
pages compute.spd 21 Body
page compute.spd Body "57:fpar in value Integer; returns Integer;"

diagram util.sun Util 11 21 "package Util"
pages util.sun 21 Types
page util.sun Types "41:Worker" "57:newtype Level literals Low, High; endnewtype;"

diagram worker.spt Worker 15 21 "process type Worker"
pages worker.spt 21 Main
page worker.spt Main "57:dcl job Integer;"

diagram startup.msc Startup 16 18 "msc Startup"
pages startup.msc 18 Startup

diagram modes.ssc Modes 40 15 "state chart Modes"
pages modes.ssc 15 Modes
