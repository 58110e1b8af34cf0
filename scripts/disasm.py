#!/usr/bin/env python3
"""Compares the machine code of the kernel's objects of two builds of one
target (scripts/disasm.sh builds them):

    disasm.py --name NAME --old-label REV --new-label LABEL --out DIR OLD NEW

OLD and NEW are folders holding the kernel's objects, matched by their paths
below the folder. Each object is read with the disassembler of its format
(objdump for ELF x86-64, x86_64-w64-mingw32-objdump for PE/COFF,
llvm-objdump-14 for Mach-O and ELF arm64); its sections, symbols and data
with llvm-objdump-14, which reads every format.

The listing that is compared holds, function by function in the object's
order, each instruction with its operands, and after the functions the
bytes of the data sections (constants, tables). Addresses and encodings are
left out: a branch names the instruction it goes to by its index in its
function (L12), or another function (F2, F2:L12); a relocated operand shows
R and, after ';', the relocation's type and its target: the name of an
external symbol, a function, or a place in a data section ([.rodata+0x10]).
The kernel's own functions are F1, F2... in the new object's order: an old
function is paired with the new one of the same name, and the rest in their
order, so that a function renamed and otherwise unchanged compares the same
and is reported as a rename.

Prints one line, NAME then 'same' or 'differs' with the count of differing
instructions (and data lines), then the renames and unpaired functions; writes
DIR/NAME.old, DIR/NAME.new and, where they differ, DIR/NAME.diff (unified).
Exit status 0 when the same, 1 when different, 2 on an error."""

import argparse
import bisect
import difflib
import os
import re
import struct
import subprocess
import sys

LLVM_OBJDUMP = "llvm-objdump-14"

# Sections that hold no code or data of the kernel's own: unwind tables
# (derived from the code), the compiler's identification, notes, debug
# information, linker hints.
SKIPPED_DATA = re.compile(
    r"^(\.eh_frame|__eh_frame|__compact_unwind|\.xdata|\.pdata|\.gcc_except_table|__gcc_except_tab"
    r"|\.rdata\$zzz|\.comment|\.note.*|\.debug.*|__debug.*|\.llvm.*|__LD)$")


def run(cmd):
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise RuntimeError("%s failed:\n%s" % (" ".join(cmd), result.stderr))
    return result.stdout


def detect(path):
    """The object's format and processor, from its header."""
    with open(path, "rb") as f:
        head = f.read(20)
    if head[:4] == b"\x7fELF":
        machine = struct.unpack_from("<H", head, 18)[0]
        return "elf", {62: "x86_64", 183: "arm64"}.get(machine, "machine %d" % machine)
    magic = struct.unpack_from("<I", head, 0)[0]
    if magic in (0xFEEDFACE, 0xFEEDFACF):
        cpu = struct.unpack_from("<I", head, 4)[0]
        return "macho", {7: "i386", 0x01000007: "x86_64", 0x0100000C: "arm64"}.get(cpu, "cpu %x" % cpu)
    if struct.unpack_from("<H", head, 0)[0] == 0x8664:
        return "coff", "x86_64"
    raise RuntimeError("%s: not an object this script reads" % path)


class Symbol:
    def __init__(self, name, section, value, function):
        self.name, self.section, self.value, self.function = name, section, value, function


class Function:
    def __init__(self, key, name, section, start):
        self.key, self.name, self.section, self.start = key, name, section, start
        self.insns = []   # Insn, in address order
        self.index = {}   # address -> index in insns
        self.lines = []   # the normalised instructions, with function references marked


class Insn:
    def __init__(self, section, addr, text):
        self.section, self.addr, self.text = section, addr, text
        self.next = None
        self.relocs = []  # (offset, type, target expression)


def section_name(name):
    """A Mach-O section without its segment (__TEXT,__text is __text)."""
    return name.split(",")[-1]


def ref(key, suffix=""):
    """A reference to the function key, resolved to its placeholder later."""
    return "\x01%s\x02%s" % (key, suffix)


class Object:
    """One object file: its sections, symbols, instructions and data, read
    from the disassembler's and llvm-objdump's listings."""

    def __init__(self, path, rel):
        self.path, self.rel = path, rel
        self.format, self.arch = detect(path)
        self.read_sections()
        self.read_symbols()
        self.read_code()
        self.read_data()

    # Sections: name -> (index, address, size, type).
    def read_sections(self):
        self.sections = {}
        self.section_list = []
        row = re.compile(r"^\s*(\d+) (\S*)\s+([0-9a-f]+) ([0-9a-f]+)\s*(.*?)\s*$")
        for line in run([LLVM_OBJDUMP, "-h", self.path]).splitlines():
            m = row.match(line)
            if not m:
                continue
            index, name, size, addr, kind = m.groups()
            name = section_name(name)
            self.sections[name] = (int(index), int(addr, 16), int(size, 16), kind)
            self.section_list.append(name)

    def code_section(self, name):
        return name in self.sections and "TEXT" in self.sections[name][3]

    def read_symbols(self):
        self.symbols = {}
        text = run([LLVM_OBJDUMP, "-t", self.path])
        if self.format == "coff":
            row = re.compile(r"^\[\s*\d+\]\(sec\s+(-?\d+)\)\(fl 0x[0-9a-f]+\)\(ty\s+([0-9a-f]+)\)"
                             r"\(scl\s+\d+\) \(nx \d+\) 0x([0-9a-f]+) (.*)$")
            for line in text.splitlines():
                m = row.match(line)
                if not m:
                    continue
                sec, ty, value, name = m.groups()
                sec = int(sec)
                section = self.section_list[sec - 1] if sec > 0 else None
                self.add_symbol(name, section, int(value, 16), int(ty, 16) & 0x30 == 0x20)
            return
        row = re.compile(r"^([0-9a-f]+) (.{7}) (\S+)\s+(.*)$")
        for line in text.splitlines():
            m = row.match(line)
            if not m:
                continue
            value, flags, section, rest = m.groups()
            words = rest.split()
            if self.format == "elf":
                words = words[1:]  # the size
            words = [w for w in words if w not in (".hidden", ".protected", ".internal")]
            if not words:
                continue
            name = words[-1]
            section = None if section == "*UND*" else section_name(section)
            if self.format == "macho":
                # Symbols named l... or L... are the assembler's own labels
                # (ltmp0, lCPI0_0, l_constinit), not functions.
                function = section is not None and self.code_section(section) and name[0] not in "lL"
            else:
                function = flags[6] == "F"
            self.add_symbol(name, section, int(value, 16), function)

    def add_symbol(self, name, section, value, function):
        if section is not None and section not in self.sections:
            return  # absolute, debug or file symbols
        old = self.symbols.get(name)
        if old is not None and old.section is not None:
            return
        self.symbols[name] = Symbol(name, section, value, function)

    def read_code(self):
        if self.format == "elf" and self.arch == "x86_64":
            tool = ["objdump"]
        elif self.format == "coff":
            tool = ["x86_64-w64-mingw32-objdump"]
        else:
            tool = [LLVM_OBJDUMP]
        text = run(tool + ["-d", "-r", "-z", "--no-show-raw-insn", self.path])
        insns = []
        section = None
        header = re.compile(r"^Disassembly of section (.*):$")
        label = re.compile(r"^[0-9a-f]+ <.*>:$")
        reloc = re.compile(r"^\s+([0-9a-f]+):\s+((?:R_|IMAGE_REL_)\w+|\w+_RELOC_\w+)\s+(.*?)\s*$")
        insn = re.compile(r"^\s*([0-9a-f]+):\s+(\S.*?)\s*$")
        # llvm-objdump continues a long comment on a line of its own.
        more = re.compile(r"^\s+(##|//)\s*(.*?)\s*$")
        for line in text.splitlines():
            m = header.match(line)
            if m:
                section = section_name(m.group(1))
                continue
            if label.match(line) or section is None:
                continue
            m = reloc.match(line)
            if m:
                if not insns:
                    raise RuntimeError("%s: a relocation before any instruction" % self.path)
                insns[-1].relocs.append((int(m.group(1), 16), m.group(2), m.group(3)))
                continue
            m = more.match(line)
            if m and insns:
                insns[-1].text += " %s %s" % m.groups()
                continue
            m = insn.match(line)
            if m:
                insns.append(Insn(section, int(m.group(1), 16), m.group(2)))
        for a, b in zip(insns, insns[1:]):
            if a.section == b.section:
                a.next = b.addr
        for a in insns:
            if a.next is None:
                _, start, size, _ = self.sections[a.section]
                a.next = start + size

        # The functions: the function symbols of each code section, in the
        # section's order; a name defined twice (in two objects) keeps its
        # object's path.
        starts = {}
        for sym in self.symbols.values():
            if sym.function and sym.section is not None and self.code_section(sym.section):
                starts.setdefault((sym.section, sym.value), []).append(sym.name)
        self.functions = []
        self.by_section = {}
        for (sec, value), names in sorted(starts.items(), key=lambda kv: (self.sections[kv[0][0]][0], kv[0][1])):
            names.sort(key=lambda n: (n.startswith("."), n))
            f = Function(names[0], names[0], sec, value)
            self.functions.append(f)
            self.by_section.setdefault(sec, []).append(f)
        for i in insns:
            f = self.function_at(i.section, i.addr)
            if f is None:
                f = Function("<%s start>" % i.section, "<%s start>" % i.section, i.section,
                             self.sections[i.section][1])
                self.functions.insert(0, f)
                self.by_section.setdefault(i.section, []).insert(0, f)
            f.index[i.addr] = len(f.insns)
            f.insns.append(i)
        for f in self.functions:
            f.lines = [self.normalise(i) for i in f.insns]

    def function_at(self, section, addr):
        funcs = self.by_section.get(section, [])
        k = bisect.bisect_right([f.start for f in funcs], addr) - 1
        return funcs[k] if k >= 0 else None

    def section_at(self, addr):
        """The section that holds addr, for Mach-O, whose sections share one
        address space."""
        for name, (_, start, size, _) in self.sections.items():
            if start <= addr < start + size and size:
                return name
        for name, (_, start, size, _) in self.sections.items():
            if addr == start + size:
                return name
        return None

    def place(self, section, addr):
        """A place in the object, as the listing shows it."""
        if section is None:
            return "0x%x" % addr
        if self.code_section(section):
            f = self.function_at(section, addr)
            if f is not None:
                if addr == f.start:
                    return ref(f.key)
                if addr in f.index:
                    return ref(f.key, ":L%d" % f.index[addr])
                return ref(f.key, "+0x%x" % (addr - f.start))
        return "[%s+0x%x]" % (section, addr - self.sections[section][1])

    def place_of_address(self, addr, section):
        """addr, shown by the disassembler: within section for ELF and COFF,
        whose sections each start at 0, in the one space of Mach-O."""
        if self.format == "macho":
            section = self.section_at(addr)
        return self.place(section, addr)

    def term(self, name):
        """(section, address) of a symbol or section, or None if external."""
        if name in self.sections:
            return name, self.sections[name][1]
        sym = self.symbols.get(name)
        if sym is None or sym.section is None:
            return None
        return sym.section, sym.value

    def normalise(self, i):
        arm = self.arch == "arm64"
        text = i.text
        comment = ""
        cut = text.find("//") if arm else text.find("#")
        if cut >= 0:
            text, comment = text[:cut], text[cut:].lstrip("#/ ")
        text = " ".join(text.split())
        text = re.sub(r",\s+", ",", text)
        address = re.compile(r"(?:0x)?([0-9a-f]+) <[^>]*>")
        comment_addr = None
        m = re.search(r"(?:^|\s)(?:0x)?([0-9a-f]+) <", comment)
        if m:
            comment_addr = int(m.group(1), 16)
        shown = [int(a, 16) for a in address.findall(text)]
        memory = re.compile(r"(-?(?:0x)?[0-9a-f]*)(\(%[a-z0-9]+)")

        if not i.relocs:
            text = address.sub(lambda m: self.place_of_address(int(m.group(1), 16), i.section), text)
            if not arm and comment_addr is not None and memory.search(text):
                # A PC-relative operand resolved by the assembler.
                text = memory.sub(lambda m: "R" + m.group(2), text, count=1)
                text += " ; %s" % self.place_of_address(comment_addr, i.section)
            return text

        targets = []
        addend = 0
        disp = 0
        m = memory.search(text)
        if not arm and m and m.group(1) not in ("", "-"):
            # objdump writes displacements in hexadecimal, llvm-objdump in decimal.
            disp = int(m.group(1), 16) if "0x" in m.group(1) else int(m.group(1))
        for off, kind, expr in i.relocs:
            if kind.endswith("RELOC_ADDEND"):
                addend = int(expr, 0)
                continue
            targets.append("%s %s" % (kind, self.target(i, off, kind, expr, addend, disp, shown, comment_addr)))
            addend = 0
        if address.search(text):
            text = address.sub("R", text)
        elif not arm and memory.search(text):
            text = memory.sub(lambda m: "R" + m.group(2), text, count=1)
        elif not arm:
            text = re.sub(r"\$-?(?:0x)?[0-9a-f]+", "$R", text, count=1)
        return text + " ; " + " ; ".join(targets)

    def target(self, i, off, kind, expr, addend, disp, shown, comment_addr):
        """The target of one relocation of instruction i: a place in the
        object or an external symbol."""
        macho_sectdiff = self.format == "macho" and "SECTDIFF" in kind
        m = re.match(r"^(.+?)([+-]0x[0-9a-f]+)?$", expr)
        name, offset = m.group(1), int(m.group(2), 16) if m.group(2) else 0
        branch = bool(shown) and not any(k in kind for k in ("PAGE", "ADR", "LO12"))
        if macho_sectdiff:
            # address - pic base: the operand is the target less the pic base.
            base = offset and -offset
            return "%s-%s" % (self.place_of_address(base + disp, None),
                              self.place_of_address(base, None))
        t = (None, int(name, 16)) if name.startswith("0x") else self.term(name)
        if t is None:
            # External: kept by name, with an addend other than the usual
            # PC bias.
            bias = self.pc_bias(i, off, kind)
            extra = offset + addend + bias
            return name + ("%+#x" % extra if extra and not branch else "")
        section, addr = t
        if section is None or (self.format == "macho" and name in self.sections):
            # Mach-O relocations that name a section leave the target in the
            # instruction, which the disassembler shows.
            if branch:
                return self.place_of_address(shown[0], i.section)
            if self.arch == "x86_64" and comment_addr is not None:
                return self.place_of_address(comment_addr, i.section)
            return self.place_of_address(disp, None)
        if branch and self.code_section(section):
            return self.place(section, addr)
        if self.format == "elf":
            addr += offset + addend + self.pc_bias(i, off, kind)
        else:
            addr += disp + addend
        return self.place(section, addr)

    def pc_bias(self, i, off, kind):
        """ELF x86-64: a PC-relative field's distance to the instruction's
        end, which its addend takes back."""
        if self.format == "elf" and self.arch == "x86_64" and ("PC" in kind or "PLT" in kind):
            return i.next - off
        return 0

    def read_data(self):
        """The bytes of the data sections, 8 a line, by offset."""
        self.data = []
        text = run([LLVM_OBJDUMP, "-s", self.path])
        contents = {}
        current = None
        for line in text.splitlines():
            m = re.match(r"^Contents of section (.*):$", line)
            if m:
                current = section_name(m.group(1))
                contents[current] = bytearray()
                continue
            if current is not None and line.startswith(" "):
                hexpart = line[1:].split("  ")[0].split()[1:]
                contents[current] += bytes.fromhex("".join(hexpart))
        for name in self.section_list:
            _, _, size, kind = self.sections[name]
            if "DATA" not in kind or "TEXT" in kind or not size or SKIPPED_DATA.match(name):
                continue
            data = bytes(contents.get(name, b""))
            lines = ["+0x%x: %s" % (k, data[k:k + 8].hex()) for k in range(0, len(data), 8)]
            self.data.append((name, lines))


def read_side(folder):
    objects = []
    for root, _, files in os.walk(folder):
        for f in files:
            path = os.path.join(root, f)
            objects.append(Object(path, os.path.relpath(path, folder)))
    objects.sort(key=lambda o: o.rel)
    if not objects:
        raise RuntimeError("%s: no object" % folder)
    # A name defined in two objects is told apart by its object's path.
    seen = {}
    for o in objects:
        for f in o.functions:
            seen[f.name] = seen.get(f.name, 0) + 1
    for o in objects:
        for f in o.functions:
            if seen[f.name] > 1:
                old = f.key
                f.key = "%s@%s" % (f.name, o.rel)
                f.lines = [l.replace(ref(old), ref(f.key)) for l in f.lines]
    return objects


def pair(old, new):
    """old function keys -> new ones: the same name first, then the rest in order."""
    new_keys = [f.key for o in new for f in o.functions]
    old_keys = [f.key for o in old for f in o.functions]
    pairs = {k: k for k in old_keys if k in new_keys}
    rest_old = [k for k in old_keys if k not in pairs]
    rest_new = [k for k in new_keys if k not in pairs.values()]
    for a, b in zip(rest_old, rest_new):
        pairs[a] = b
    return pairs, new_keys, old_keys


def listing(objects, placeholder):
    """The normalised listing: lines, and for each the kind (head, insn, data)."""
    out = []
    subst = re.compile("\x01(.*?)\x02(:)?")
    for o in objects:
        for f in o.functions:
            me = f.key

            def name(m):
                if m.group(1) == me and m.group(2):
                    return ""
                return placeholder[m.group(1)] + (m.group(2) or "")
            out.append(("head", "%s:" % placeholder[me]))
            for line in f.lines:
                out.append(("insn", "    " + subst.sub(name, line)))
        for section, lines in o.data:
            out.append(("head", "data %s:" % section))
            for line in lines:
                out.append(("data", "    " + line))
    return out


def demangle(names):
    if not names:
        return {}
    plain = [n[1:] if n.startswith("__Z") else n for n in names]
    try:
        out = run_input(["c++filt"], "\n".join(plain) + "\n").splitlines()
    except (OSError, RuntimeError):
        return {n: n for n in names}
    return dict(zip(names, out)) if len(out) == len(names) else {n: n for n in names}


def run_input(cmd, data):
    result = subprocess.run(cmd, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise RuntimeError(result.stderr)
    return result.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--name", required=True)
    parser.add_argument("--old-label", required=True)
    parser.add_argument("--new-label", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("old")
    parser.add_argument("new")
    args = parser.parse_args()
    try:
        old = read_side(args.old)
        new = read_side(args.new)
    except RuntimeError as e:
        sys.stderr.write("%s: %s\n" % (args.name, e))
        return 2

    pairs, new_keys, old_keys = pair(old, new)
    placeholder = {k: "F%d" % (n + 1) for n, k in enumerate(new_keys)}
    new_placeholder = dict(placeholder)
    extra = len(new_keys)
    old_placeholder = {}
    for k in old_keys:
        if k in pairs:
            old_placeholder[k] = placeholder[pairs[k]]
        else:
            extra += 1
            old_placeholder[k] = "F%d" % extra
    a = listing(old, old_placeholder)
    b = listing(new, new_placeholder)

    os.makedirs(args.out, exist_ok=True)
    base = os.path.join(args.out, args.name)
    for suffix, lines in (("old", a), ("new", b)):
        with open(base + "." + suffix, "w") as f:
            f.write("".join(line + "\n" for _, line in lines))
    if os.path.exists(base + ".diff"):
        os.remove(base + ".diff")

    matcher = difflib.SequenceMatcher(None, [l for _, l in a], [l for _, l in b], autojunk=False)
    insns = data = 0
    for op, i1, i2, j1, j2 in matcher.get_opcodes():
        if op == "equal":
            continue
        for kind, counter in (("insn", "i"), ("data", "d")):
            n = max(sum(1 for k, _ in a[i1:i2] if k == kind), sum(1 for k, _ in b[j1:j2] if k == kind))
            if counter == "i":
                insns += n
            else:
                data += n
    differs = any(op != "equal" for op, *_ in matcher.get_opcodes())

    names = demangle(sorted(set(old_keys) | set(new_keys)))
    notes = []
    for k in old_keys:
        if k in pairs and pairs[k] != k:
            notes.append("renamed %s: %s -> %s" % (old_placeholder[k], names[k], names[pairs[k]]))
        elif k not in pairs:
            notes.append("only in %s: %s" % (args.old_label, names[k]))
    for k in new_keys:
        if k not in pairs.values():
            notes.append("only in %s: %s" % (args.new_label, names[k]))

    if differs:
        with open(base + ".diff", "w") as f:
            f.writelines(difflib.unified_diff(
                [l + "\n" for _, l in a], [l + "\n" for _, l in b],
                "%s (%s)" % (args.name, args.old_label), "%s (%s)" % (args.name, args.new_label)))
        parts = []
        if insns:
            parts.append("%d instruction%s" % (insns, "" if insns == 1 else "s"))
        if data:
            parts.append("%d data line%s" % (data, "" if data == 1 else "s"))
        what = ", ".join(parts) or "the order or number of functions or data sections"
        print("%-16s differs: %s" % (args.name, what))
    else:
        print("%-16s same" % args.name)
    for note in notes:
        print("%-16s   %s" % ("", note))
    return 1 if differs else 0


if __name__ == "__main__":
    sys.exit(main())
