#!/usr/bin/env bash
# The threaded parts under ThreadSanitizer (the "tsan" preset, build-tsan/): the record stream,
# the background worker, the retrieval, the window's Get Events and the .evtx read-ahead, each
# built and run alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
tests=(RecordStreamTest BackgroundWorkerTest EventRetrievalTest frmMainTest EvtxReadAheadTest)
cmake --preset tsan -DQM_WERROR=ON
cmake --build --preset tsan --target "${tests[@]}"
# Qt is not instrumented: accesses made inside Qt's own code are ignored (scripts/tsan.supp).
# The window tests start quillmark-dump through QProcess, a fork of a process that already runs
# threads: the child only executes the dump, so ThreadSanitizer is told to let it go on.
# A gtest program's cases are listed as PROGRAM.CASE.
pattern="^($(IFS='|'; echo "${tests[*]}"))(\\..*)?\$"
TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$top/scripts/tsan.supp" \
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$top/build-tsan" -R "$pattern" --output-on-failure
