#!/usr/bin/env bash
# The handheld binary as the handheld's kernel and CPU will take it, read from the file
# itself (the unstripped build, with its mapping symbols):
#   - one static program: ET_EXEC, no PT_INTERP, no dynamic section (so no DT_NEEDED);
#   - every object the link took (the map file names them) built for ARMv4T;
#   - ARM code only, of ARMv4T instructions: no Thumb, nothing of v5 or later (blx, clz,
#     ldrd/strd, pld, smulxy, qadd, ...), by disassembly;
#   - system calls only of the old ABI: every swi 0x9000NN, NN in the 2.4 kernel's table.
# Usage: binary.sh BINARY MAP_FILE CALL_TABLE READELF OBJDUMP
set -u
binary=$1 map=$2 calls=$3 readelf=$4 objdump=$5
. "$(dirname "$0")/../scripts/lib/checks.sh"

# 1. The ELF file: an executable loaded where linked, with nothing to resolve at start.
"$readelf" -h -l -d "$binary" > "$WORK/elf" 2>&1
grep -qE 'Type: +EXEC' "$WORK/elf" && pass "ET_EXEC (not PIE, not shared)" || fail "not ET_EXEC: $(grep 'Type:' "$WORK/elf")"
grep -q 'INTERP' "$WORK/elf" && fail "it asks for an interpreter (PT_INTERP)" || pass "no PT_INTERP"
grep -qE 'DYNAMIC|NEEDED' "$WORK/elf" && fail "it has a dynamic section" || pass "no dynamic section, no DT_NEEDED"
grep -q 'There is no dynamic section' "$WORK/elf" && pass "readelf finds no dynamic section" || fail "readelf -d saw a dynamic section"
# What the 2.4 kernel's ARM loader asks: an entry in ARM code (a word address) and no
# 26-bit APCS flag (0x08) in e_flags. Nor may the program want thread-local storage, which
# 2.4 cannot give, or the kernel's user helpers at 0xffff0fxx, which came with 2.6.
entry=$(awk '/Entry point address:/ {print $4}' "$WORK/elf")
flags=$(awk '/Flags:/ {sub(/,$/, "", $2); print $2; exit}' "$WORK/elf")
[ -n "$entry" ] && [ $((entry & 3)) -eq 0 ] && pass "entry $entry is ARM code" || fail "entry point $entry"
[ -n "$flags" ] && [ $((flags & 0x08)) -eq 0 ] && pass "e_flags $flags: 32-bit APCS" || fail "e_flags $flags"
grep -q ' TLS ' "$WORK/elf" && fail "it has a TLS segment" || pass "no thread-local storage"

# 2. Every object of the link: Tag_CPU_arch v4T. The map lists the archive members taken
# and the object files loaded; archive paths in it are relative to the build folder.
python3 - "$map" "$readelf" <<'PY' && pass "every linked object is ARMv4T" || fail "objects for another architecture (above)"
import os, re, subprocess, sys
map_file, readelf = sys.argv[1:]
base = os.path.dirname(os.path.abspath(map_file))
text = open(map_file).read()
taken = text.split('Discarded input sections')[0]
members = set(re.findall(r'^(\S+\.a)\((\S+?)\)$', taken, re.M))
objects = [p for p in re.findall(r'^LOAD (\S+)$', text, re.M) if not p.endswith('.a')]
arch = {}
def read(path):
    out = subprocess.run([readelf, '-A', path], capture_output=True, text=True, check=True).stdout
    name = path
    for line in out.splitlines():
        m = re.match(r'File: .*\((.*)\)$', line)
        if m:
            name = (path, m.group(1))
            arch.setdefault(name, None)
        m = re.search(r'Tag_CPU_arch: (\S+)', line)
        if m:
            arch[name] = m.group(1)
for archive in sorted({a for a, _ in members}):
    read(os.path.join(base, archive))
for obj in objects:
    arch.setdefault(os.path.join(base, obj), None)
    read(os.path.join(base, obj))
wanted = [(os.path.join(base, a), m) for a, m in members] + [os.path.join(base, o) for o in objects]
bad = [(w, arch.get(w)) for w in wanted if arch.get(w) != 'v4T']
for w, a in bad:
    print('  %s: %s' % (w, a or 'no Tag_CPU_arch'))
print('  %d objects (%d archive members), every one v4T' % (len(wanted), len(members)) if not bad else '')
sys.exit(1 if bad or len(members) < 100 else 0)
PY

# 3. The code: no Thumb anywhere, and only ARMv4T instructions in the ARM code.
# Mapping symbols mark where ARM code ($a), Thumb code ($t) and data ($d) begin.
"$readelf" -sW "$binary" | awk '{print $NF}' > "$WORK/symbols"
grep -qE '^\$a(\.|$)' "$WORK/symbols" && pass "the binary keeps its mapping symbols" || fail "no \$a mapping symbols: is it stripped?"
grep -qE '^\$t(\.|$)' "$WORK/symbols" && fail "Thumb code (\$t mapping symbols)" || pass "no Thumb code"
"$objdump" -d "$binary" > "$WORK/code"
"$readelf" -u "$binary" > "$WORK/unwind"
python3 - "$WORK/code" "$WORK/unwind" <<'PY' && pass "ARMv4T instructions only" || fail "instructions the ARM920T lacks (above)"
import re, sys
code, unwind = sys.argv[1:]
cond = r'(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?'
v4t = re.compile(
    r'((and|eor|sub|rsb|add|adc|sbc|rsc|orr|bic|mov|mvn|lsl|lsr|asr|ror|rrx|mul|mla|umull|umlal|smull|smlal)s?'
    r'|tst|teq|cmp|cmn|(ldr|str)(b|h|sb|sh|t|bt)?|(ldm|stm)(ia|ib|da|db)?|push|pop|swpb?|b|bl|bx'
    r'|mrs|msr|svc|cdp|ldcl?|stcl?|mcr|mrc)' + cond)
# libgcc's unwinder saves and restores VFP and iWMMXt registers for frames whose unwind
# entries say they saved them (checked below: none do), with those units' instructions.
coprocessor_helpers = re.compile(r'__gnu_Unwind_(Save|Restore)_(VFP|WMMX)')
bad, function, count = [], '', 0
for line in open(code):
    m = re.match(r'^[0-9a-f]+ <(.*)>:$', line)
    if m:
        function = m.group(1)
        continue
    parts = line.rstrip('\n').split('\t')
    if len(parts) < 3 or not re.match(r'^ *[0-9a-f]+:$', parts[0]):
        continue
    word, op = parts[1].strip(), parts[2].split()[0] if parts[2].split() else ''
    if op.startswith('.') or op == 'udf':   # data between functions; udf traps on every core
        continue
    count += 1
    if op == 'nop' and word == 'e1a00000':  # mov r0, r0; other nops are v6K hints
        continue
    if v4t.fullmatch(op) or coprocessor_helpers.match(function):
        continue
    bad.append('%s in %s: %s' % (op, function, line.strip()))
for b in bad[:40]:
    print('  ' + b)
# No unwind entry restores coprocessor registers, so those helpers never run.
pops = [l.strip() for l in open(unwind) if re.search(r'pop \{[^}]*\b([Dd]\d|wR|wCGR)', l)]
for p in pops[:10]:
    print('  unwinds coprocessor registers: ' + p)
print('  %d instructions read' % count)
sys.exit(1 if bad or pops or count < 10000 else 0)
PY

grep -qiE '0xffff0f[0-9a-f]{2}\b' "$WORK/code" && fail "it uses the kernel's user helpers (0xffff0fxx)" ||
  pass "no use of the kernel's user helpers"

# 4. The system calls: each swi names its call in the instruction, as the old ABI does
# (swi 0 with the number in r7 is the EABI's), and each is a call the 2.4 kernel has.
python3 - "$WORK/code" "$calls" <<'PY' && pass "every swi is an old-ABI call of Linux 2.4" || fail "system calls 2.4 does not have (above)"
import re, sys
code, table = sys.argv[1:]
known = {}
for line in open(table):
    if line.strip() and not line.startswith('#'):
        number, name = line.split()
        known[int(number)] = name
seen, bad = {}, []
for line in open(code):
    m = re.search(r'\t(svc|swi)[a-z]*\t(0x[0-9a-f]+|#?\d+)', line)
    if not m:
        continue
    value = int(m.group(2).lstrip('#'), 0)
    if value & 0xffff00 != 0x900000 or (value & 0xff) not in known:
        bad.append('  swi 0x%x: %s' % (value, line.strip()))
    else:
        seen[value & 0xff] = known[value & 0xff]
if bad:
    print('\n'.join(bad[:20]))
print('  calls: ' + ' '.join('%d %s' % kv for kv in sorted(seen.items())))
sys.exit(1 if bad or len(seen) < 10 else 0)
PY

finish "handheld binary"
