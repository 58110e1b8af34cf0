#!/usr/bin/env python3
"""The file checks of the modules, each a subcommand that reads the files
with the readers beside it (macho.py, pe.py, elf.py) and fails, listing every
rule broken, unless the file follows the rules. Only the checks of machine
code read a disassembly, llvm-objdump's (--objdump), for the instructions.

Lists (--host-operations <library>:<name>..., --dylibs, --needed) may be
given as separate arguments or as one argument separated by semicolons."""

import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from elf import Elf  # noqa: E402
from macho import (LC_CODE_SIGNATURE, LC_LOAD_WEAK_DYLIB, LC_REEXPORT_DYLIB,  # noqa: E402
                   LC_RPATH, MH_BUNDLE, MH_OBJECT, S_NON_LAZY_SYMBOL_POINTERS, Macho)
from pe import Pe  # noqa: E402


class Failures(list):
    """The rules a file breaks, one line each."""

    def finish(self, what, summary):
        if self:
            sys.stderr.write("%s:\n%s\n" % (what, "\n".join(self)))
            sys.exit(1)
        print(summary)


def split_list(values):
    out = []
    for v in values or []:
        out.extend(x for x in v.split(";") if x)
    return out


def host_names(operations):
    """_name for each <library>:<name>, sorted: the symbols a Mach-O module imports."""
    return sorted("_" + op.split(":", 1)[1] for op in operations)


def disassemble(objdump, path, *options):
    return subprocess.run([objdump, *options, "-d", "--no-show-raw-insn", path], check=True,
                          capture_output=True, text=True).stdout


# -- ELF and PE


def elf_module(args):
    elf = Elf(args.module)
    failures = Failures()
    exports = elf.defined_dynamic_symbols()
    if exports != ["mexFunction"]:
        failures.append("exports: %s; expected mexFunction alone" % ", ".join(exports))
    needed = sorted(n for n in elf.needed() if n != "libc.so.6")
    expected = sorted(split_list(args.needed))
    if needed != expected:
        failures.append("needed libraries: %s; expected libc.so.6 and %s"
                        % (", ".join(needed), ", ".join(expected)))
    failures.finish(args.module, "exports: %s; needs: %s" % (", ".join(exports), ", ".join(needed)))


def pe_module(args):
    pe = Pe(args.module)
    operations = split_list(args.host_operations)
    host_dlls = {op.split(":")[0] + ".dll" for op in operations}
    expected = sorted(op.replace(":", ".dll:", 1) for op in operations)
    system_dlls = {"kernel32.dll", "msvcrt.dll"}
    failures = Failures()
    exports = pe.exports()
    if exports != ["mexFunction"]:
        failures.append("exports: %s; expected mexFunction alone" % ", ".join(exports))
    host_imports, other = [], []
    for dll, names in pe.imports():
        lower = dll.lower()
        if lower in host_dlls:
            host_imports.extend("%s:%s" % (lower, n) for n in names)
        elif lower not in system_dlls:
            other.append(dll)
    host_imports.sort()
    if host_imports != expected:
        failures.append("host imports: %s; expected %s"
                        % (", ".join(host_imports), ", ".join(expected)))
    if other:
        failures.append("imports from other DLLs than the host's and the system's: %s"
                        % ", ".join(other))
    failures.finish(args.module, "exports: %s; host imports: %s"
                    % (", ".join(exports), ", ".join(host_imports)))


# -- machine code


def function_mnemonics(text, name, failures):
    """The mnemonics of function name in an llvm-objdump disassembly."""
    start = text.find("<%s>:\n" % name)
    if start < 0:
        failures.append("no function %s in the code" % name)
        return []
    body = text[start:]
    end = body.find("\n\n")
    body = body if end < 0 else body[:end]
    return re.findall(r"\n +[0-9a-f]+:[ \t]+([a-z0-9]+)", body)


def i386_code_rules(text, failures):
    """The i386 modules' code: the kernel, _TV1D_denoise, does its double
    arithmetic in SSE2 and has no x87 instruction; _mexFunction compares and
    converts width and lambda in SSE2, and its only x87 instructions take
    mxGetScalar's double out of st(0), where the i386 convention returns it."""
    code = function_mnemonics(text, "_TV1D_denoise", failures)
    for op in ("add", "sub", "div"):
        if op + "sd" not in code and op + "pd" not in code:
            failures.append("kernel: no SSE2 %ssd/%spd" % (op, op))
    x87 = sorted({m for m in code if m.startswith("f")})
    if x87:
        failures.append("kernel: x87 instructions %s" % " ".join(x87))
    code = function_mnemonics(text, "_mexFunction", failures)
    if "ucomisd" not in code or "cvttsd2si" not in code:
        failures.append("gateway: width and lambda not compared and converted in SSE2")
    x87 = sorted({m for m in code if m.startswith("f") and not re.fullmatch(r"(fld|fstp)[lst]?", m)})
    if x87:
        failures.append("gateway: x87 arithmetic %s" % " ".join(x87))


def fused(args):
    """arm64 fused multiply-adds (fmadd, fmsub, fnmadd, fnmsub, and the vector
    fmla, fmls): none in each file (with --fused, some in each, which shows
    that the check sees them)."""
    files = list(args.files)
    if args.objects_list:
        with open(args.objects_list) as f:
            files += split_list([f.read().strip()])
    failures = Failures()
    lines = []
    for path in files:
        text = disassemble(args.objdump, path)
        found = re.findall(r"[\t ](?:fn?m(?:add|sub)|fml[as])[\t ][^\n]*", text)
        total = len(re.findall(r"\n[ \t]*[0-9a-f]+:[ \t]+[a-z]", text))
        name = os.path.basename(path)
        if total == 0:
            failures.append("%s: no instructions disassembled" % path)
        elif args.fused and not found:
            failures.append("%s: no fused multiply-add among %d instructions" % (path, total))
        elif not args.fused and found:
            failures.append("%s: %d fused multiply-adds:\n%s" % (path, len(found), "\n".join(found)))
        lines.append("%s: %d fused multiply-adds among %d instructions" % (name, len(found), total))
    failures.finish("fused multiply-adds", "\n".join(lines))


# -- Mach-O


def macho_bundle(args):
    """A bundle for the processor --cpu that exports _mexFunction alone,
    loads exactly --dylibs, gives --minos in its one minimum-version command
    --version-command, and imports exactly the host operations and the
    loader's binder. An arm64 bundle also leaves x18 alone (Apple's platform
    register) and carries a code signature; an i386 bundle's code follows
    i386_code_rules."""
    m = Macho(args.module)
    failures = Failures()
    if m.cpu != args.cpu or m.filetype != MH_BUNDLE:
        failures.append("not an %s bundle: %s, file type %d" % (args.cpu, m.cpu, m.filetype))
        failures.finish(args.module, "")  # nothing else is worth reading
    exports = m.exports()
    if exports != ["_mexFunction"]:
        failures.append("exports: %s; expected _mexFunction alone" % ", ".join(exports))
    dylibs = sorted(m.dylibs)
    if dylibs != sorted(split_list(args.dylibs)):
        failures.append("dylibs: %s; expected %s" % (", ".join(dylibs),
                                                     ", ".join(split_list(args.dylibs))))
    imports = sorted(m.undefined_names())
    expected = sorted(host_names(split_list(args.host_operations)) + ["dyld_stub_binder"])
    if imports != expected:
        failures.append("imports: %s; expected %s" % (", ".join(imports), ", ".join(expected)))
    if len(m.versions) != 1:
        failures.append("%d minimum-version commands; expected %s alone"
                        % (len(m.versions), args.version_command))
    for command, platform, minos in m.versions:
        if command != args.version_command or minos != args.minos or platform not in (None, 1):
            failures.append("%s for %s %s; expected %s for macOS %s"
                            % (command, "macOS" if platform in (None, 1) else platform, minos,
                               args.version_command, args.minos))
    if args.cpu == "ARM64":
        if not m.has_command(LC_CODE_SIGNATURE):
            failures.append("no LC_CODE_SIGNATURE: macOS does not run unsigned arm64 code")
        code = disassemble(args.objdump, args.module, "--macho")
        for line in re.findall(r"\n([^\n]*[^a-z0-9_][wx]18[^0-9][^\n]*)", code):
            failures.append("the code uses x18, which Apple reserves: %s" % line.strip())
    if args.cpu == "I386":
        i386_code_rules(disassemble(args.objdump, args.module), failures)
    failures.finish(args.module, "exports: %s; dylibs: %s; %d imports; minimum macOS %s"
                    % (", ".join(exports), ", ".join(dylibs), len(imports), args.minos))


def macho_i386_objects(args):
    """The i386 objects of the list (the gateway's and the kernel's) follow
    i386_code_rules, leave only the host operations undefined, define
    _mexFunction as their only global symbol, and call the host only through
    pointers that the gateway defines: no __IMPORT,__pointers section
    (addresses that the old linker would leave unbound) and no branch
    relocation to a host operation (a call that the linker would make a stub
    for). The objects are told apart by their file names alone."""
    with open(args.objects_list) as f:
        objects = [o for o in split_list([f.read().strip()]) if o.endswith(".o")]
    kernel = [o for o in objects if os.path.basename(o) == "TV1D_denoise.cpp.o"]
    gateway = [o for o in objects if os.path.basename(o) != "TV1D_denoise.cpp.o"]
    if len(kernel) != 1 or len(gateway) != 1:
        sys.exit("expected one kernel and one gateway object in: %s" % ", ".join(objects))
    failures = Failures()
    code = ""
    files = [Macho(o) for o in kernel + gateway]
    for m in files:
        if m.cpu != "I386" or m.filetype != MH_OBJECT:
            sys.exit("%s is not a 32-bit i386 Mach-O object" % m.path)
        code += disassemble(args.objdump, m.path) + "\n"
    i386_code_rules(code, failures)

    symbols = [s for m in files for s in m.symbols if s.external]
    defined = {s.name for s in symbols if not s.undefined}
    undefined = sorted({s.name for s in symbols if s.undefined} - defined)
    globals_ = sorted(s.name for s in symbols if not s.undefined and not s.private_external)
    hidden = sorted(s.name for s in symbols if not s.undefined and s.private_external)
    host = host_names(split_list(args.host_operations))
    if undefined != host:
        failures.append("undefined: %s; expected the host operations %s"
                        % (", ".join(undefined), ", ".join(host)))
    if globals_ != ["_mexFunction"]:
        failures.append("global definitions: %s; expected _mexFunction alone" % ", ".join(globals_))

    for m in files:
        name = os.path.basename(m.path)
        if any(s.sectname == "__pointers" for s in m.sections):
            failures.append("%s: section __IMPORT,__pointers" % name)
        calls = set()
        for s in m.sections:
            for _, symbol, pcrel, _, external, type_ in m.relocations(s):
                if pcrel and external and type_ == 0:  # GENERIC_RELOC_VANILLA: a call
                    calls.add(m.symbols[symbol].name)
        for callee in sorted(calls & set(host)):
            failures.append("%s: a direct call of %s" % (name, callee))
    failures.finish("the i386 objects break the rules",
                    "undefined: host operations only; global: %s; hidden: %s; "
                    "host called through the gateway's pointers"
                    % (", ".join(globals_), ", ".join(hidden)))


def unwind_rules(m, tiled, failures):
    """The unwind tables describe the bundle's own functions: every frame
    description of __eh_frame begins at a function of LC_FUNCTION_STARTS and
    ends within it, every function (_mexFunction first) has one, and every
    entry of __unwind_info names a function and, in DWARF mode, that
    function's frame description. With tiled (the 10.5 unwinder reads
    __eh_frame alone and walks it by its size), the entries also fill the
    section exactly. Returns the number of frame descriptions."""
    functions = m.function_starts()
    if not functions:
        failures.append("no function starts")
        return 0
    text = m.section("__TEXT", "__text")
    if not text:
        failures.append("no __text section")
        return 0
    text_end = text.addr + text.size
    mex_function = m.symbol_address("_mexFunction")
    entries = m.eh_frame()
    covered, fde_offsets = set(), set()
    fdes = [e for e in entries if e[2] == "FDE"]
    for offset, _, _, begin, end in fdes:
        if begin not in functions:
            failures.append("frame description 0x%x..0x%x begins at no function" % (begin, end))
            continue
        index = functions.index(begin)
        limit = functions[index + 1] if index + 1 < len(functions) else text_end
        if end > limit or end <= begin:
            failures.append("frame description 0x%x..0x%x reaches past its function" % (begin, end))
        covered.add(begin)
        fde_offsets.add((offset, begin))
    if tiled:
        eh_frame = m.section("__TEXT", "__eh_frame")
        end = 0
        for offset, length, kind, _, _ in entries:
            if kind == "ZERO":
                continue
            if offset != end:
                failures.append("__eh_frame: a gap or overlap at offset 0x%x" % end)
            end = offset + length + 4
        if not eh_frame:
            failures.append("no __eh_frame section")
        elif end != eh_frame.size:
            failures.append("__eh_frame: its entries end at 0x%x, the section at 0x%x"
                            % (end, eh_frame.size))
    for f in functions:
        if f not in covered:
            failures.append("no frame description covers %s at 0x%x"
                            % ("_mexFunction" if f == mex_function else "the function", f))
    if m.section("__TEXT", "__unwind_info"):
        dwarf_mode = 0x03000000 if m.cpu == "ARM64" else 0x04000000
        listed = set()
        for begin, encoding in m.unwind_info():  # offsets from the image's start, 0 in a bundle
            if begin not in functions:
                failures.append("__unwind_info entry 0x%x names no function" % begin)
                continue
            listed.add(begin)
            if encoding & 0x0F000000 == dwarf_mode and (encoding & 0xFFFFFF, begin) not in fde_offsets:
                failures.append("__unwind_info entry 0x%x points to no frame description of it"
                                % begin)
        for f in functions:
            if f not in listed:
                failures.append("__unwind_info has no entry for the function at 0x%x" % f)
    return len(fdes)


def macho_unwind(args):
    m = Macho(args.module)
    failures = Failures()
    count = unwind_rules(m, args.tiled, failures)
    failures.finish("unwind tables of %s" % args.module,
                    "%d functions, %d frame descriptions, each its own function's"
                    % (len(m.function_starts()), count))


def compressed_information(m):
    return (m.rebases(), m.binds("bind"), m.binds("lazy"), m.binds("weak"), m.exports())


def macho_10_5(args):
    """The rules of the macOS 10.5 loader, which knows none of the compressed
    dynamic-linker information:
    - no load command marked as required (bit 0x80000000) that 10.5 does not
      know;
    - no __stubs, __stub_helper or __la_symbol_ptr: lazy pointers are bound at
      load only under RTLD_NOW, and through dyld_stub_binder, from 10.6 on;
    - every bind is a non-lazy symbol pointer that the indirect symbol table
      gives the same symbol, a host operation of its library; nothing is bound
      lazily;
    - every symbol the bundle imports (but the 10.6 binder, which nothing here
      calls) is bound so, at load: a pointer that no bind and no indirect
      entry names is left as linked, and a call through it jumps to its zero;
    - nothing to rebase, since the 10.5 loader rebases from local relocations
      only and the linkers here write none; nothing in __TEXT in any case;
    - a frame description in __eh_frame for every function, the entries
      filling the section exactly (unwind_rules, tiled).
    With --linked, the file before the post-link step: the compressed
    information is the same in both, and the files differ in one byte."""
    m = Macho(args.module)
    failures = Failures()
    known = (LC_LOAD_WEAK_DYLIB, LC_RPATH, LC_REEXPORT_DYLIB)
    for _, cmd, _ in m.commands:
        if cmd & 0x80000000 and cmd not in known:
            failures.append("load command 0x%x: marked as required, unknown to the 10.5 loader" % cmd)
    for name in ("__stubs", "__stub_helper", "__la_symbol_ptr"):
        if any(s.sectname == name for s in m.sections):
            failures.append("section %s" % name)

    pointers = set(m.pointer_symbols(S_NON_LAZY_SYMBOL_POINTERS))
    operations = set(split_list(args.host_operations))
    binds = m.binds("bind")
    bound = set()
    for _, address, _, library, name in binds:
        if (address, name) not in pointers:
            failures.append("bind of %s at 0x%x: no non-lazy pointer of that symbol" % (name, address))
        else:
            bound.add(name)
        if "%s:%s" % (library, name[1:] if name.startswith("_") else name) not in operations:
            failures.append("%s: %s exports no such symbol on 10.5" % (name, library))
    for name in m.undefined_names():
        if name != "dyld_stub_binder" and name not in bound:
            failures.append("%s: imported, and bound at load through no non-lazy pointer of the "
                            "indirect symbol table" % name)
    lazy = m.binds("lazy")
    if lazy:
        failures.append("%d functions bound lazily" % len(lazy))
    rebases = m.rebases()
    if rebases:
        failures.append("%d pointers to rebase, and no local relocation" % len(rebases))
    if any(segment == "__TEXT" for segment, _, _ in rebases):
        failures.append("rebases in __TEXT")

    unwind_rules(m, True, failures)

    if args.linked:
        linked = Macho(args.linked)
        if compressed_information(linked) != compressed_information(m):
            failures.append("the post-link step changed the compressed information")
        before, after = linked.data, m.data
        differ = abs(len(before) - len(after)) + sum(a != b for a, b in zip(before, after))
        if differ != 1:
            failures.append("the post-link step changed %d bytes, not one" % differ)
    failures.finish("%s breaks the 10.5 loader's rules" % args.module,
                    "10.5 rules: %d non-lazy pointers bound by the indirect symbol table, "
                    "no stubs, nothing to rebase, __eh_frame complete" % len(binds))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    commands = parser.add_subparsers(dest="command", required=True)

    def command(name, function, *arguments):
        p = commands.add_parser(name)
        p.set_defaults(function=function)
        for a in arguments:
            if a.startswith("--") and a in ("--tiled", "--fused"):
                p.add_argument(a, action="store_true")
            elif a in ("--host-operations", "--dylibs", "--needed"):
                p.add_argument(a, nargs="*", default=[])
            elif a == "files":
                p.add_argument(a, nargs="*")
            elif a.startswith("--"):
                p.add_argument(a, required=a in ("--cpu", "--minos", "--version-command"))
            else:
                p.add_argument(a)
        if "--objdump" not in arguments:
            p.add_argument("--objdump", help="not used by this check")

    command("elf-module", elf_module, "module", "--needed")
    command("pe-module", pe_module, "module", "--host-operations")
    command("macho-bundle", macho_bundle, "module", "--cpu", "--dylibs", "--minos",
            "--version-command", "--host-operations", "--objdump")
    command("macho-i386-objects", macho_i386_objects, "objects_list", "--host-operations",
            "--objdump")
    command("macho-unwind", macho_unwind, "module", "--tiled")
    command("macho-10.5", macho_10_5, "module", "--host-operations", "--linked")
    command("fused", fused, "files", "--objects-list", "--objdump", "--fused")
    args = parser.parse_args()
    args.function(args)


if __name__ == "__main__":
    main()
