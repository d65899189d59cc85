#!/usr/bin/env bash
# Runs every benchmark on a private X display, prints the table and writes docs/benchmarks.md.
# Speed never fails the run: a figure that misses its target says so in the table.
# Usage: bench/run.sh [BUILD_DIR]
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
BENCH=$BUILD/bench/kivo-bench
WORK=$(mktemp -d)
XVFB_PID=
BUSY=()

cleanup() {
    for pid in "${BUSY[@]}" $XVFB_PID; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$WORK"
}
trap cleanup EXIT

source "$ROOT/scripts/xvfb.sh"
start_xvfb "$WORK" || { echo "bench: Xvfb did not start" >&2; exit 1; }
mkdir -m 700 "$WORK/runtime"
# The editor's recent files stay in the run's own settings.
export LANG=C.UTF-8 XDG_RUNTIME_DIR=$WORK/runtime XDG_CONFIG_HOME=$WORK/config

# A program folder: the program beside a database of ROWS questions and ROWS answers.
program_with_rows() {
    local name=$1 rows=$2
    mkdir -p "$WORK/$name"
    cp "$BUILD/kivo" "$WORK/$name/kivo"
    cat >"$WORK/$name.sql" <<SQL
DELETE FROM Pergs;
DELETE FROM Resps;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
INSERT INTO Pergs(Perg) SELECT 'Pergunta ' || i || ': o que o oráculo sabe de mim?' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
INSERT INTO Resps(Resp) SELECT 'Resposta ' || i || ': os astros já sabiam.' FROM n;
SQL
    "$BUILD/kivo-mkdb" "$WORK/$name/Kivo.mdb" "$ROOT/assets/db/schema.sql" "$ROOT/assets/db/phrases.sql" \
        "$WORK/$name.sql"
}

echo "bench: building the databases" >&2
mkdir -p "$WORK/shipped"
cp "$BUILD/kivo" "$BUILD/Kivo.mdb" "$WORK/shipped/"
program_with_rows ten 10
program_with_rows thousand 1000
program_with_rows million 1000000

# Offset 48 of the header holds the page cache the file suggests, in pages: here the largest there is.
suggest_largest_cache() {
    printf '\177\377\377\377' | dd of="$1" bs=1 seek=48 conv=notrunc status=none
}

# The shipped file, and a copy of it grown by blobs to about GB gigabytes, both asking for the
# largest page cache.
programs_asking_for_cache() {
    local gb=$1
    mkdir -p "$WORK/asking" "$WORK/asking-large"
    cp "$BUILD/kivo" "$BUILD/Kivo.mdb" "$WORK/asking/"
    cp "$BUILD/kivo" "$WORK/asking-large/"
    cat >"$WORK/asking-large.sql" <<SQL
CREATE TABLE Lixo(x);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $((gb * 1000)))
INSERT INTO Lixo SELECT zeroblob(1000000) FROM n;
SQL
    "$BUILD/kivo-mkdb" "$WORK/asking-large/Kivo.mdb" "$ROOT/assets/db/schema.sql" "$ROOT/assets/db/phrases.sql" \
        "$WORK/asking-large.sql" || return 1
    suggest_largest_cache "$WORK/asking/Kivo.mdb"
    suggest_largest_cache "$WORK/asking-large/Kivo.mdb"
}

ROWS=()
figure() {
    echo "bench: $1" >&2
    shift
    local out
    out=$("$BENCH" "$@") || true
    ROWS+=("$out")
    echo "$out"
}

# Two processes that spin, each keeping one core busy.
busy_cores() {
    for _ in 1 2; do
        (while :; do :; done) &
        BUSY+=($!)
    done
}

quiet_cores() {
    for pid in "${BUSY[@]}"; do kill "$pid" 2>/dev/null || true; done
    BUSY=()
}

PROBE=$BUILD/bench/libkivo-firstpaint.so
figure "start-up, instructions" startup-instructions \
    "start-up by instructions, against a plain Qt window with the same widgets" 1.05 "$PROBE" \
    "$BUILD/bench/kivo-bare" bare "$WORK/shipped/kivo" Form1
figure "start-up" startup "start-up by the clock under Xvfb, against the same window" - "$PROBE" \
    "$BUILD/bench/kivo-bare" bare "$WORK/shipped/kivo" Form1
figure "start-up steps" startup-steps "$WORK/shipped/Kivo.mdb"
figure "start-up, large database" startup "start-up, 1,000,000 questions and answers against 10" 1.1 "$PROBE" \
    "$WORK/ten/kivo" Form1 "$WORK/million/kivo" Form1
figure "cursor move" cursor "$WORK/thousand/Kivo.mdb" "$WORK/million/Kivo.mdb"
busy_cores
figure "reveal timing, two cores busy" reveal
quiet_cores
figure "memory over 1,000 reveals" memory
# 2 GB of blobs, or 1 GB when the disk has less than 6 GB free; removed once measured.
LARGE_GB=2
LARGE_NOTE=
if (($(df -Pk "$WORK" | awk 'NR == 2 { print $4 }') < 6 * 1024 * 1024)); then
    LARGE_GB=1
    LARGE_NOTE=", 1 GB only, as the disk had less than 6 GB free"
fi
CHECK_FIGURE="oracle's peak memory over its file's check, $LARGE_GB GB against the shipped file, both asking for the largest page cache$LARGE_NOTE"
echo "bench: building a $LARGE_GB GB phrase file" >&2
if programs_asking_for_cache "$LARGE_GB"; then
    figure "memory over the file's check" check-memory "$CHECK_FIGURE" "$WORK/asking/kivo" "$WORK/asking-large/kivo"
else
    ROWS+=("| $CHECK_FIGURE | — | not measured: the large file could not be written | **no** |")
fi
rm -rf "$WORK/asking-large"
figure "wizard activation" wizard
# Last, since its saves reorder the questions of both files.
figure "phrase editor" editor "$WORK/thousand/Kivo.mdb" "$WORK/million/Kivo.mdb"

# The page's size and first frame in headless Chromium, where `make web` has built it.
WEB=${KIVO_WEB:-$ROOT/build-web}
if [ -f "$WEB/index.html" ]; then
    echo "bench: the page in headless Chromium" >&2
    while IFS= read -r row; do ROWS+=("$row"); done < <(node "$ROOT/bench/web.mjs" "$WEB" || true)
fi

mkdir -p "$ROOT/docs"
CORES=$(nproc)
CPU=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
{
    cat <<MD
# Benchmarks

Written by \`make bench\` on $(date -u +%Y-%m-%d), on a machine with $CORES cores ($CPU) under Xvfb.
Each ratio compares two measurements taken in turns within the same run, because absolute times on
a shared machine are noise; the absolute figures are the medians of that run. CI never fails on a
speed figure.

| figure | target | measured | met |
|---|---|---|---|
MD
    printf '%s\n' "${ROWS[@]}"
    cat <<'MD'

## How each figure is measured

- **Start-up by instructions**, the start-up figure that is judged. The program as shipped and
  the baseline below are each started 3 times, in turns, under `valgrind --tool=callgrind`, with
  the probe below preloaded, which ends each at the first paint of its window on the display. The
  count is every instruction the process ran to that point, all its threads together; the ratio is
  that of the two medians. Counted, a start comes out the same within a few tenths of a percent,
  however busy the machine is, where its time swings by tens of percent. Every Qt program reads the
  configuration and the list of the installed fonts as it starts, so both counts grow with the
  fonts installed: the row tells how many font families there were.
- **Start-up** by the clock, beside the instructions. The program is started as shipped, and a
  small library preloaded into it (`bench/firstpaint.cpp`) watches for the first paint of the
  window named `Form1`. The oracle window's Activate, which applies the stored look, runs before
  the event loop starts, so that first paint already shows the look. Once the whole window has painted, the probe makes a round trip to
  the X server, so the picture has reached the display, then writes the time and ends the process.
  The time counts from just before the harness spawns the process. The baseline, `bench/bare.cpp`,
  is a plain Qt program showing one window of the oracle window's size with the oracle window's
  widgets in their places, the same background picture, a label, a line edit and a button, timed by
  the same probe. After 5 warm-up starts of
  each, the two are started in turns, each first every other time, 41 times each; that is one
  round, whose ratio is that of the two medians. Of 3 rounds the middle one is told, with the range
  of all three beside it, since the machine's speed drifts over seconds. Each start waits until
  what the one before it started has gone too: with no session bus, a Qt program starts
  `dbus-launch` to find one, and it outlives the program by some milliseconds.
- **Start-up, phases.** The same probe also notes when each phase of that middle round's starts
  ended, as a median in milliseconds from the spawn: the libraries loaded (just before `main`), the
  application object made, the window shown (its Show event), its first paint, and the paint on
  screen. Read against the baseline's, they tell in which phase a gap opens.
- **Start-up steps.** The steps of the oracle's start-up that are the program's own, each timed
  alone in the harness, 31 times, on the shipped database: Qt's Portuguese catalogue loaded, the
  look applied, the phrase file accepted on its untouched view and opened with its protections, its
  tables checked and first rows read as the oracle's Load does, and the background check's thread
  started (and stopped at once).
- **Start-up, large database.** The same, comparing the program beside a database of 1,000,000
  questions and 1,000,000 answers with the same program beside one of 10 of each.
- **Cursor move.** Advance with wrap, then read the current question into text, as the question
  button does, timed one move at a time: 3 passes of 100,001 moves over a table of 1,000
  questions and 3 of 1,000,001 over one of 1,000,000, in turns, so that every pass wraps. The
  median move is judged; the 99.9th percentile and the slowest move are shown beside it.
- **Reveal timing.** The oracle window on the display, the hidden answer typed as key presses and
  the button clicked; the real 100 ms timer drives the 49 ticks while two other processes spin on
  two cores. The total runs from the click to the last tick; a tick's lateness is its time after
  the click less its number times 100 ms. 5 reveals.
- **Memory.** The oracle window at rest, then 1,000 reveals with every tick run at once and
  painted; the process's peak resident size (VmHWM) before and after.
- **Memory over the file's check.** The program is started as shipped beside a phrase file whose
  header (its offset 48) asks for the largest page cache there is: the shipped file, then the same
  file with a table of 1 MB blobs added to about 2 GB (1 GB when the disk has less than 6 GB free;
  it is removed once measured). Each is left for at least 2 s and until it has read as many bytes
  as its file holds (`rchar`) and then used no processor time for a second: by then its background
  check, started once the window has painted, has gone through the whole file. Its peak resident
  size (VmHWM) is read just before it is closed. 3 runs of each, in turns; the large file's median
  is judged against the small one's. A check that has not read the whole file within 30 s is told
  as not finished, and the figure is not met.
- **Wizard activation.** The loading window shown, the wizard loaded, then the wizard shown with
  1,000, 5,000 and 10,000 names in a scripted screen font list; the time is that of showing the
  wizard, whose activation fills both font lists while the gauge steps through every font and
  the loading window repaints at once, without the event loop, whenever the activation asks it
  to. 7 runs of each size, in turns.
- **Phrase editor.** `kivo-frases`'s window made, its file opened and shown until the questions
  have painted, 7 times for each file in turns. Memory at rest is the resident size (VmRSS) of a
  process of its own that opens the file and idles for half a second. A move is one question moved
  down or up by one row, as Ctrl+Down does, 1,000 times with one page read; a save writes one such
  move, 15 times. The check of the whole file that the store makes before a save runs in the
  background as the file opens, and a save into the file as it was checked does not check it again.
  Scrolling is 300 scrolls to the bottom of what is read, each of which reads the
  next page, painted; the slowest is judged, and a move is timed again with all those rows read.
  Ctrl+End is the key sent to the questions of the file just opened, timed until the view has
  painted the last row of the file, 5 times. The search is Ctrl+F answered with a phrase of the
  990th thousand in the file just opened, timed until its row is selected, 3 times; its progress
  dialog must not show before 0.4 s, and shows from then on while the search lasts.
  An insert at the top and its save, 7 times, is timed in a fresh window with the first page read,
  then in one where Ctrl+End has placed every row without reading its phrase, then again once every
  row is read, followed by 15 saves of one move; memory over those saves is the peak resident size
  (VmHWM, started afresh through `/proc/self/clear_refs`) against the resident size with every row
  read. The first 500,000 questions are removed after Ctrl+End and saved, 3 times, each in a fresh
  window on a fresh copy of the file. Last, "Salvar como..." of the whole file with one question
  inserted, timed from the menu entry to the window going on with the new file, watched for its
  progress dialog.
- **The page** (`bench/web.mjs`), once `make web` has built it. Its transfer size is that of the
  files a first visit loads, each compressed with gzip at level 9, as a static host that compresses
  sends them. Its first frame is timed in headless Chromium from the navigation to the first
  browser frame drawn after the oracle window's first paint, with the folder served from
  127.0.0.1 without compression; each of 7 starts is a first visit in a browser context of its
  own, with no cache and no stored phrase file. On the phone's screen (390 by 844 at 3 device
  pixels a point, with touch) Chromium slows its processor 4 times.
MD
} >"$ROOT/docs/benchmarks.md"
echo
sed -n '/^| figure/,/^$/p' "$ROOT/docs/benchmarks.md"
echo "bench: written to docs/benchmarks.md" >&2
