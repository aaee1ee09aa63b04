#!/usr/bin/env bash
# Compares the descriptions quillmark-dump gives modern events (--root DIR --evt FILE) with the
# message strings evtxexport prints for the same files when given the system's registry files
# (-r) and resource folder (-p). The system is the generated modern sample (manifest providers,
# events in several versions, messages in language files only, %%n parameters) plus a publisher
# whose module is missing; its SOFTWARE and SYSTEM hives are written from the sample's .reg text
# by hivexregedit. Skipped (status 77) where evtxexport or hivexregedit is absent; status 3 when
# evtxexport gives no message string to compare with. evtxexport leaves %%n references as they
# stand, and takes the first definition of an event whatever its version, so texts that differ
# only there are counted apart; it reports events of a publisher whose module is missing as not
# exported, so those records have nothing to compare.
# Usage: bench/dump_vs_evtxexport_texts.sh [BUILD_DIR]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
b=${1:-$top/build}
for tool in evtxexport hivexregedit python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done
sample=$b/sample/modern
[ -f "$sample/System32/winevt/Logs/Application.evtx" ] || { echo "no modern sample in $b"; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-texts-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The system: the sample, a publisher whose module is missing, and a log of its events. It is
# copied to a real folder named Windows, the name evtxexport looks for below its resource path
# (-p) when it resolves C:\Windows\... and %SystemRoot%\... (it does not follow a link there).
root=$work/resources/Windows
mkdir -p "$work/resources"
cp -r "$sample" "$root"
cat >>"$root/System32/config/SOFTWARE.reg" <<'REG'

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\WINEVT\Publishers\{0BADC0DE-0000-4000-8000-000000000001}]
@="Quillmark-Gone"
"ResourceFileName"="C:\\Windows\\System32\\quillgone.dll"
"MessageFileName"="C:\\Windows\\System32\\quillgone.dll"
REG
"$b/tools/quillmark-evtxgen" "$top/bench/data/modern_missing.evtxlog" "$root/missing.evtx"

# Real hive files from the export text: an empty hive, filled by hivexregedit (which needs each
# key's parent declared before it). SOFTWARE gets a second top-level key, as every real one has.
config=$work/config
mkdir -p "$config"
withParents() {
  python3 - "$1" <<'PY'
import re, sys
seen, out = set(), []
for line in open(sys.argv[1], encoding="utf-8-sig").read().split("\n"):
    m = re.match(r"^\[(.*)\]$", line)
    if m:
        parts = m.group(1).split("\\")
        for i in range(3, len(parts)):
            key = "\\".join(parts[:i])
            if key.upper() not in seen:
                seen.add(key.upper())
                out += ["[" + key + "]", ""]
        seen.add(m.group(1).upper())
    out.append(line)
print("\n".join(out))
PY
}
for hive in SOFTWARE SYSTEM; do
  python3 "$top/tests/tools/empty_hive.py" "$config/$hive"
  {
    withParents "$root/System32/config/$hive.reg"
    [ "$hive" = SOFTWARE ] && printf '\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes]\n'
  } >"$work/$hive.reg"
  hivexregedit --merge "$config/$hive" --prefix "HKEY_LOCAL_MACHINE\\$hive" "$work/$hive.reg"
done

# One line per record, oldest first: "number<TAB>description" with CR LF and LF as \n and the
# text trimmed, from each tool.
compare() {
  local log=$1 name=$2
  "$b/tools/quillmark-dump" --root "$root" --evt "$log" --oldest-first --utc |
    python3 -c '
import json, sys
for n, line in enumerate(sys.stdin, 1):
    r = json.loads(line)
    d = r["Description"].replace("\r\n", "\n").strip().replace("\r", "\\r")
    print("%d\t%s/%d\t%s" % (n, r["Source"], r["EventID"], d.replace("\n", "\\n")))' >"$work/$name.ours"
  evtxexport -r "$config" -p "$work/resources" "$log" 2>&1 | python3 -c '
import re, sys
record, text, failed = None, None, set()
def flush():
    if record is not None and text is not None:
        print("%d\t%s" % (record, text.replace("\r\n", "\n").strip().replace("\n", "\\n")))
lines = sys.stdin.read().split("\n")
i = 0
while i < len(lines):
    line = lines[i]
    m = re.match(r"^Event number\s*:\s*(\d+)", line)
    if m:
        flush(); record, text = int(m.group(1)), None
    # A field is its name, tabs, ": " and its value; a message string goes on over the lines
    # that are no field, up to the empty line that ends the record.
    m = re.match(r"^Message string\t+: (.*)", line)
    if m:
        text = m.group(1)
        while i + 1 < len(lines) and lines[i + 1] != "" and not re.match(r"^[^\t]+\t+: ", lines[i + 1]):
            i += 1
            text += "\n" + lines[i]
    m = re.match(r"^Unable to export record: (\d+)", line)
    if m:
        failed.add(int(m.group(1)) + 1)
    i += 1
flush()
for f in sorted(failed):
    print("%d\t<not exported>" % f)' >"$work/$name.theirs"
  python3 - "$work/$name.ours" "$work/$name.theirs" "$name" <<'PY'
import re, sys
ours, events = {}, {}
for l in open(sys.argv[1], newline="\n"):
    n, event, text = l.rstrip("\n").split("\t", 2)
    ours[n] = text
    events.setdefault(event, set()).add(text)
eventOf = {l.split("\t", 2)[0]: l.split("\t", 2)[1] for l in open(sys.argv[1], newline="\n")}
theirs = dict(l.rstrip("\n").split("\t", 1) for l in open(sys.argv[2], newline="\n")
              if "\t" in l)
same = different = failed = parameters = versions = 0
for n, text in theirs.items():
    if text == "<not exported>":
        failed += 1
        continue
    if ours.get(n) == text:
        same += 1
        continue
    # evtxexport leaves %%n parameter references as they stand; the dump resolves them. Such a
    # text equals ours where each reference stands for some text.
    if re.search(r"%%[0-9]+", text):
        pattern = "".join(".+" if re.fullmatch(r"%%[0-9]+", part) else re.escape(part)
                          for part in re.split(r"(%%[0-9]+)", text))
        if ours.get(n) is not None and re.fullmatch(pattern, ours[n]):
            parameters += 1
            continue
    # evtxexport takes an event's first definition whatever its version; the dump takes the
    # version's own message. Such a text is one the dump gives another version of the event.
    if n in eventOf and text in events[eventOf[n]]:
        versions += 1
        continue
    different += 1
    if different <= 5:
        print("  record %s: ours %r, evtxexport %r" % (n, ours.get(n), text))
print("%s: %d records; evtxexport gives %d message strings: %d equal, %d equal but for %%%%n "
      "references evtxexport leaves unresolved, %d the text of another version of the event "
      "(evtxexport ignores versions), %d different; %d records evtxexport could not export"
      % (sys.argv[3], len(ours), same + parameters + versions + different, same, parameters,
         versions, different, failed))
with open(sys.argv[1] + ".sum", "w") as f:
    f.write("%d %d\n" % (same + parameters + versions, different))
PY
}
compare "$root/System32/winevt/Logs/Application.evtx" Application
compare "$root/missing.evtx" missing
read -r s1 d1 <"$work/Application.ours.sum"
read -r s2 d2 <"$work/missing.ours.sum"
if [ $((d1 + d2)) -gt 0 ]; then exit 1; fi
if [ $((s1 + s2)) -eq 0 ]; then
  echo "INCONCLUSIVE: evtxexport gave no message string to compare with"
  exit 3
fi
echo "OK: every message string evtxexport gives equals the dump's description"
