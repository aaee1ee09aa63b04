#!/usr/bin/env bash
# Prints the description of a log of 200,000 large records for quillmark-evtgen: 50 event kinds
# of 4,000 records each (one event number and source per kind, every fifth source one with
# message modules in the bundled sample), two insert strings of several lines and 256 data
# bytes per record, about 1 KB a record.
set -euo pipefail
{
  printf 'computer BENCH-HOST-02\ntime 2012-03-01 00:00:00\nstep 13\n'
  data=$(for i in $(seq 0 255); do printf '%02X ' $(((i * 37 + 11) % 256)); done)
  for k in $(seq 1 50); do
    case $((k % 5)) in
    0) source="BackupAgent" ;;
    *) source="Large Service $k" ;;
    esac
    printf 'event\n  repeat 4000\n  type %s\n  source %s\n  id %d\n  category %d\n' \
      "$([ $((k % 3)) = 0 ] && echo warning || echo information)" "$source" $((1000 + k)) $((k % 4))
    printf '  sid S-1-5-21-1004336348-1177238915-682003330-%d\n' $((1000 + k))
    printf '  string Job {n} of kind %d finished: the queue held the following items\n' "$k"
    for l in 1 2; do
      printf '  more   item %d: C:\\Program Files\\Large Service %d\\data\\part-{n}-%d.bin (copied, verified, 1048576 bytes)\n' \
        "$l" "$k" "$l"
    done
    printf '  string Operator note for run {n}: no "action" needed, retry policy in C:\\Policies unchanged\n'
    printf '  data %s\nend\n' "$data"
  done
}
