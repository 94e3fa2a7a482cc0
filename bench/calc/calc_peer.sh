#!/usr/bin/env bash
# The calculation bench's peer: the same task (calc_bench --write-cells) in LibreOffice Calc,
# headless, recalculated in full a few times by a Basic macro. Prints per task length the
# median CPU time of a full recalculation (all of soffice's threads) and how far the resident
# size rose from before the document was loaded (an empty one made and closed first) to the
# largest one read after the load and after each recalculation (the peak resident size of the
# process is its start-up's, and a transient peak inside a step is not seen).
#   calc_peer.sh CALC_BENCH [LENGTH...]      (lengths default to 1 4 16: 10k, 40k, 160k formulas)
# Run it pinned as the bench is (taskset -c N). Skips (exit 0) without soffice; each soffice run
# is cut off after TW_PEER_TIMEOUT seconds (default 300).
set -euo pipefail

bench=${1:?usage: calc_peer.sh CALC_BENCH [LENGTH...]}
shift
lengths=("$@")
[ ${#lengths[@]} -gt 0 ] || lengths=(1 4 16)
soffice=${SOFFICE:-$(command -v soffice || true)}
if [ -z "$soffice" ]; then
  echo "calc_peer: no soffice, skipped"
  exit 0
fi
runs=${TW_PEER_RUNS:-5}
work=$(mktemp -d)
[ -n "${TW_PEER_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

# A profile of its own, made by a first start; the macro replaces its Standard library's
# empty module.
profile=$work/profile
timeout -k 10 "${TW_PEER_TIMEOUT:-300}" "$soffice" --headless --norestore --nologo --terminate_after_init \
  "-env:UserInstallation=file://$profile" >/dev/null 2>&1 || true
module=$profile/user/basic/Standard/Module1.xba
if [ ! -f "$module" ]; then
  echo "calc_peer: soffice made no profile"
  exit 1
fi
# The macro: CPU time as the sum of the threads' run times (ns, /proc/self/task/*/schedstat).
# The ampersands are written as entities in the module file (sed below).
cat >"$work/peer.bas" <<'EOF'
Function ReadFirstField(path As String, key As String) As Double
  Dim f As Integer, line As String
  ReadFirstField = 0
  f = FreeFile
  Open path For Input As #f
  Do While Not EOF(f)
    Line Input #f, line
    If Left(line, Len(key)) = key Then
      Dim fields As Variant
      fields = Split(Trim(Replace(Mid(line, Len(key) + 1), Chr(9), " ")), " ")
      ReadFirstField = CDbl(fields(0))
    End If
  Loop
  Close #f
End Function

Function CpuNs() As Double
  Dim name As String, total As Double
  total = 0
  name = Dir("/proc/self/task/", 16)
  Do While name <> ""
    If name <> "." And name <> ".." Then total = total + ReadFirstField("/proc/self/task/" & name & "/schedstat", "")
    name = Dir()
  Loop
  CpuNs = total
End Function

Function Max(a As Double, b As Double) As Double
  Max = IIf(a > b, a, b)
End Function

Sub Main
  Dim args(0) As New com.sun.star.beans.PropertyValue
  Dim doc As Object, runs As Integer, i As Integer, start As Double, line As String
  Dim before As Double, peak As Double, out As Integer
  ' An error would wait for a dialog nobody sees: it is written out instead, and soffice ends.
  On Error GoTo Failed
  runs = CInt(Environ("TW_PEER_RUNS"))
  args(0).Name = "Hidden"
  args(0).Value = True
  ' The spreadsheet's own start-up (its modules loaded, a first sheet calculated) is not the
  ' task's: an empty document is made and closed before the reading the rise starts from.
  doc = StarDesktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, args())
  doc.calculateAll()
  doc.close(True)
  before = ReadFirstField("/proc/self/status", "VmRSS:")
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(Environ("TW_PEER_DOC")), "_blank", 0, args())
  line = ""
  peak = ReadFirstField("/proc/self/status", "VmRSS:")
  ' The threads' run times move on at the scheduler's ticks (a few ms): a run recalculates
  ' again until 100 ms have passed, and gives the time per recalculation.
  Dim count As Long, spent As Double
  For i = 1 To runs
    start = CpuNs()
    count = 0
    Do
      doc.calculateAll()
      count = count + 1
      spent = CpuNs() - start
    Loop While spent < 100000000
    line = line & " " & Format(spent / count / 1000000, "0.000")
    peak = Max(peak, ReadFirstField("/proc/self/status", "VmRSS:"))
  Next i
  Dim rise As String, check As String
  rise = CStr(CLng(peak - before))
  check = CStr(doc.Sheets.getByName("R1").getCellRangeByName("E1").getValue()) & " " & _
          CStr(doc.Sheets.getByName("R1").getCellRangeByName("G1").getValue())
  out = FreeFile
  Open Environ("TW_PEER_OUT") For Output As #out
  Print #out, "ms" & line
  Print #out, "rise_kb " & rise
  Print #out, "check " & check
  Close #out
  doc.close(True)
  StarDesktop.terminate()
  Exit Sub
Failed:
  Close
  out = FreeFile
  Open Environ("TW_PEER_OUT") For Append As #out
  Print #out, "error " & Err & " at line " & Erl & ": " & Error$
  Close #out
  StarDesktop.terminate()
End Sub
EOF
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">'
  echo '<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">'
  sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' "$work/peer.bas"
  echo '</script:module>'
} >"$module"

# The task as a flat OpenDocument spreadsheet: one sheet per report, formulas without values.
to_fods() {
  python3 - "$1" <<'EOF'
import re, sys
from xml.sax.saxutils import escape
sheets, order = {}, []
for line in open(sys.argv[1], encoding='utf-8'):
    report, cell, content = line.rstrip('\n').split('\t')
    if report not in sheets:
        sheets[report] = {}
        order.append(report)
    m = re.fullmatch(r'([A-Z]+)(\d+)', cell)
    sheets[report].setdefault(int(m.group(2)), []).append((m.group(1), content))
ref = re.compile(r'(?:([A-Za-z]\w*)->)?([A-Z]+\d+)(?::([A-Z]+\d+))?')
def formula(text):
    def one(m):
        sheet = '$' + m.group(1) if m.group(1) else ''
        area = f'{sheet}.{m.group(2)}' + (f':.{m.group(3)}' if m.group(3) else '')
        return f'[{area}]'
    # function names are followed by "(", references are not
    return 'of:=' + re.sub(r'(?<![\w.$])' + ref.pattern + r'(?![\w(])', one, text).replace(',', ';')
out = sys.stdout
out.write('<?xml version="1.0" encoding="UTF-8"?>\n<office:document '
          'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" '
          'office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
          '<office:body><office:spreadsheet>\n')
for report in order:
    out.write(f'<table:table table:name="{report}">')
    for row in sorted(sheets[report]):
        out.write('<table:table-row>')
        for column, content in sorted(sheets[report][row]):
            if content.startswith('='):
                out.write(f'<table:table-cell table:formula="{escape(formula(content[1:]), {chr(34): "&quot;"})}"/>')
            else:
                out.write(f'<table:table-cell office:value-type="float" office:value="{content}"/>')
        out.write('</table:table-row>\n')
    out.write('</table:table>\n')
out.write('</office:spreadsheet></office:body></office:document>\n')
EOF
}

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

printf '%-8s %10s %12s %10s %16s\n' formulas cpu_ms runs_ms rise_mb bytes_per_formula
for length in "${lengths[@]}"; do
  "$bench" --write-cells="$length" >"$work/cells.tsv"
  to_fods "$work/cells.tsv" >"$work/task.fods"
  formulas=$(grep -c $'\t=' "$work/cells.tsv")
  rm -f "$work/out.txt"
  TW_PEER_DOC=$work/task.fods TW_PEER_OUT=$work/out.txt TW_PEER_RUNS=$runs \
    timeout -k 10 "${TW_PEER_TIMEOUT:-300}" "$soffice" --headless --norestore --nologo --nolockcheck \
    "-env:UserInstallation=file://$profile" "macro:///Standard.Module1.Main" >/dev/null 2>&1 || true
  if [ ! -s "$work/out.txt" ]; then
    echo "calc_peer: soffice gave no figures for length $length"
    exit 1
  fi
  # R1->E1 = 0+13+26+39; R5->E1 = 4+17+30+43, a third of it reaches R1->G1.
  if ! grep -q '^check 78 31.33$' "$work/out.txt"; then
    echo "calc_peer: wrong results: $(grep -v '^ms' "$work/out.txt")"
    exit 1
  fi
  times=$(sed -n 's/^ms //p' "$work/out.txt")
  rise=$(sed -n 's/^rise_kb //p' "$work/out.txt")
  printf '%-8s %10s %12s %10.1f %16.0f\n' "$formulas" "$(echo "$times" | median)" \
    "$(echo "$times" | tr ' ' ',')" "$(echo "$rise / 1024" | bc -l)" \
    "$(echo "$rise * 1024 / $formulas" | bc -l)"
done
