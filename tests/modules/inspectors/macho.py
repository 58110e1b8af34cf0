"""A reader of little-endian Mach-O files (bundles and objects, 32 and 64
bits): the header, the load commands, segments and sections, the symbol and
indirect symbol tables, the libraries loaded, the dynamic-linker information
(rebase, bind, lazy and weak bind, the export trie) decoded, the function
starts, relocations, and the two unwind tables (__eh_frame, __unwind_info).
It reads the file only: nothing is mapped, bound or run."""

import os
import struct

MH_MAGIC, MH_MAGIC_64 = 0xFEEDFACE, 0xFEEDFACF
CPU_NAMES = {7: "I386", 0x01000007: "X86_64", 0x0100000C: "ARM64"}
MH_OBJECT, MH_BUNDLE = 1, 8

LC_REQ_DYLD = 0x80000000
LC_SEGMENT, LC_SEGMENT_64 = 0x1, 0x19
LC_SYMTAB, LC_DYSYMTAB = 0x2, 0xB
LC_LOAD_DYLIB, LC_LOAD_WEAK_DYLIB, LC_REEXPORT_DYLIB = 0xC, 0x80000018, 0x8000001F
LC_LAZY_LOAD_DYLIB, LC_LOAD_UPWARD_DYLIB = 0x20, 0x80000023
LC_RPATH = 0x8000001C
LC_CODE_SIGNATURE, LC_FUNCTION_STARTS = 0x1D, 0x26
LC_DYLD_INFO, LC_DYLD_INFO_ONLY = 0x22, 0x80000022
LC_VERSION_MIN = {0x24: "LC_VERSION_MIN_MACOSX", 0x25: "LC_VERSION_MIN_IPHONEOS",
                  0x2F: "LC_VERSION_MIN_TVOS", 0x30: "LC_VERSION_MIN_WATCHOS"}
LC_BUILD_VERSION = 0x32
DYLIB_COMMANDS = (LC_LOAD_DYLIB, LC_LOAD_WEAK_DYLIB, LC_REEXPORT_DYLIB, LC_LAZY_LOAD_DYLIB,
                  LC_LOAD_UPWARD_DYLIB)

S_NON_LAZY_SYMBOL_POINTERS, S_LAZY_SYMBOL_POINTERS, S_SYMBOL_STUBS = 6, 7, 8
INDIRECT_SYMBOL_LOCAL, INDIRECT_SYMBOL_ABS = 0x80000000, 0x40000000
N_STAB, N_PEXT, N_TYPE, N_EXT, N_UNDF = 0xE0, 0x10, 0x0E, 0x01, 0x0


class MachoError(Exception):
    pass


def uleb(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def sleb(data, at):
    value, end = uleb(data, at)
    bits = 7 * (end - at)
    if data[end - 1] & 0x40:
        value -= 1 << bits
    return value, end


def cstring(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode("latin-1")


def version_text(v):
    text = "%d.%d" % (v >> 16, (v >> 8) & 0xFF)
    return text + (".%d" % (v & 0xFF) if v & 0xFF else "")


def library_short_name(install_name):
    """libmx for @loader_path/libmx.dylib, libSystem for
    /usr/lib/libSystem.B.dylib: the name the host operations list uses."""
    name = os.path.basename(install_name)
    if name.endswith(".dylib"):
        name = name[: -len(".dylib")]
    return name.split(".")[0]


class Section:
    def __init__(self, segname, sectname, addr, size, offset, reloff, nreloc, flags, reserved1,
                 reserved2):
        self.segname, self.sectname = segname, sectname
        self.addr, self.size, self.offset = addr, size, offset
        self.reloff, self.nreloc = reloff, nreloc
        self.flags, self.reserved1, self.reserved2 = flags, reserved1, reserved2

    @property
    def type(self):
        return self.flags & 0xFF


class Symbol:
    def __init__(self, name, type_, sect, desc, value):
        self.name, self.type, self.sect, self.desc, self.value = name, type_, sect, desc, value

    @property
    def undefined(self):
        return not self.type & N_STAB and self.type & N_TYPE == N_UNDF

    @property
    def external(self):
        return not self.type & N_STAB and bool(self.type & N_EXT)

    @property
    def private_external(self):
        return bool(self.type & N_PEXT)


class Macho:
    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = f.read()
        if len(self.data) < 28:
            raise MachoError("%s: too short for a Mach-O file" % path)
        magic = self.u32(0)
        if magic not in (MH_MAGIC, MH_MAGIC_64):
            raise MachoError("%s is not a little-endian Mach-O file" % path)
        self.is64 = magic == MH_MAGIC_64
        self.bits = 64 if self.is64 else 32
        self.pointer_size = self.bits // 8
        (self.cputype, self.cpusubtype, self.filetype, ncmds, _sizeofcmds,
         self.flags) = struct.unpack_from("<IIIIII", self.data, 4)
        self.cpu = CPU_NAMES.get(self.cputype, hex(self.cputype))
        self.commands = []  # (file offset, cmd, cmdsize)
        self.segments = []  # (name, vmaddr, vmsize, fileoff, filesize)
        self.sections = []
        self.dylibs = []  # install names, by ordinal - 1
        self.symbols = []
        self.indirect = []
        self.dyld_info = None  # (rebase, bind, weak, lazy, export): (offset, size) each
        self.function_starts_range = None
        self.versions = []  # (command name, platform or None, minos text)
        at = 32 if self.is64 else 28
        for _ in range(ncmds):
            cmd, cmdsize = struct.unpack_from("<II", self.data, at)
            if cmdsize < 8:
                raise MachoError("%s: load command at %d of size %d" % (path, at, cmdsize))
            self.commands.append((at, cmd, cmdsize))
            self._command(at, cmd)
            at += cmdsize

    def u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def _command(self, at, cmd):
        d = self.data
        if cmd in (LC_SEGMENT, LC_SEGMENT_64):
            if cmd == LC_SEGMENT_64:
                seg = struct.unpack_from("<16sQQQQiiII", d, at + 8)
                at_sect, sect_format, sect_size = at + 72, "<16s16sQQIIIIIIII", 80
            else:
                seg = struct.unpack_from("<16sIIIIiiII", d, at + 8)
                at_sect, sect_format, sect_size = at + 56, "<16s16sIIIIIIIII", 68
            name = seg[0].rstrip(b"\0").decode("latin-1")
            self.segments.append((name,) + tuple(seg[1:5]))
            for i in range(seg[7]):
                s = struct.unpack_from(sect_format, d, at_sect + i * sect_size)
                self.sections.append(Section(
                    s[1].rstrip(b"\0").decode("latin-1"), s[0].rstrip(b"\0").decode("latin-1"),
                    s[2], s[3], s[4], s[6], s[7], s[8], s[9], s[10]))
        elif cmd == LC_SYMTAB:
            symoff, nsyms, stroff, _strsize = struct.unpack_from("<IIII", d, at + 8)
            fmt, size = ("<IBBHQ", 16) if self.is64 else ("<IBBHI", 12)
            for i in range(nsyms):
                strx, type_, sect, desc, value = struct.unpack_from(fmt, d, symoff + i * size)
                self.symbols.append(Symbol(cstring(d, stroff + strx), type_, sect, desc, value))
        elif cmd == LC_DYSYMTAB:
            fields = struct.unpack_from("<18I", d, at + 8)
            indirectsymoff, nindirectsyms = fields[12], fields[13]
            self.indirect = list(struct.unpack_from("<%dI" % nindirectsyms, d, indirectsymoff))
        elif cmd in DYLIB_COMMANDS:
            name_offset = self.u32(at + 8)
            self.dylibs.append(cstring(d, at + name_offset))
        elif cmd in (LC_DYLD_INFO, LC_DYLD_INFO_ONLY):
            f = struct.unpack_from("<10I", d, at + 8)
            self.dyld_info = dict(rebase=f[0:2], bind=f[2:4], weak=f[4:6], lazy=f[6:8],
                                  export=f[8:10])
        elif cmd == LC_FUNCTION_STARTS:
            self.function_starts_range = struct.unpack_from("<II", d, at + 8)
        elif cmd in LC_VERSION_MIN:
            self.versions.append((LC_VERSION_MIN[cmd], None, version_text(self.u32(at + 8))))
        elif cmd == LC_BUILD_VERSION:
            platform, minos = struct.unpack_from("<II", d, at + 8)
            self.versions.append(("LC_BUILD_VERSION", platform, version_text(minos)))

    def has_command(self, cmd):
        return any(c == cmd for _, c, _ in self.commands)

    def section(self, segname, sectname):
        for s in self.sections:
            if s.segname == segname and s.sectname == sectname:
                return s
        return None

    def section_bytes(self, s):
        return self.data[s.offset:s.offset + s.size]

    def segment_address(self, index, offset):
        return self.segments[index][1] + offset

    def section_of(self, address):
        for s in self.sections:
            if s.addr <= address < s.addr + s.size:
                return s
        return None

    def symbol_address(self, name):
        for s in self.symbols:
            if s.name == name and not s.undefined and not s.type & N_STAB:
                return s.value
        return None

    def undefined_names(self):
        return [s.name for s in self.symbols if s.undefined and s.external]

    # -- the indirect symbol table

    def pointer_symbols(self, section_type):
        """(address, symbol name) for each symbol pointer of the sections of
        section_type that the indirect symbol table gives a symbol."""
        found = []
        for s in self.sections:
            if s.type != section_type:
                continue
            for i in range(s.size // self.pointer_size):
                index = self.indirect[s.reserved1 + i]
                if index & (INDIRECT_SYMBOL_LOCAL | INDIRECT_SYMBOL_ABS):
                    continue
                found.append((s.addr + i * self.pointer_size, self.symbols[index].name))
        return found

    # -- the dynamic-linker information

    def _info(self, kind):
        if not self.dyld_info:
            return b""
        offset, size = self.dyld_info[kind]
        return self.data[offset:offset + size]

    def library_of(self, ordinal):
        if ordinal == 0:
            return "this-image"
        if ordinal == -1:
            return "main-executable"
        if ordinal == -2:
            return "flat-namespace"
        if 1 <= ordinal <= len(self.dylibs):
            return library_short_name(self.dylibs[ordinal - 1])
        raise MachoError("%s: bind ordinal %d of %d libraries" % (self.path, ordinal,
                                                                  len(self.dylibs)))

    def rebases(self):
        """(segment name, address, type) for each pointer to rebase."""
        data, at, out = self._info("rebase"), 0, []
        type_ = segment = offset = 0
        while at < len(data):
            byte = data[at]
            at += 1
            op, imm = byte & 0xF0, byte & 0x0F
            if op == 0x00:  # DONE
                break
            elif op == 0x10:  # SET_TYPE_IMM
                type_ = imm
            elif op == 0x20:  # SET_SEGMENT_AND_OFFSET_ULEB
                segment = imm
                offset, at = uleb(data, at)
            elif op == 0x30:  # ADD_ADDR_ULEB
                add, at = uleb(data, at)
                offset += add
            elif op == 0x40:  # ADD_ADDR_IMM_SCALED
                offset += imm * self.pointer_size
            elif op in (0x50, 0x60, 0x70, 0x80):
                count, skip = imm, 0
                if op == 0x60:  # DO_REBASE_ULEB_TIMES
                    count, at = uleb(data, at)
                elif op == 0x70:  # DO_REBASE_ADD_ADDR_ULEB
                    count = 1
                    skip, at = uleb(data, at)
                elif op == 0x80:  # DO_REBASE_ULEB_TIMES_SKIPPING_ULEB
                    count, at = uleb(data, at)
                    skip, at = uleb(data, at)
                for _ in range(count):
                    out.append((self.segments[segment][0],
                                self.segment_address(segment, offset), type_))
                    offset += self.pointer_size + skip
            else:
                raise MachoError("%s: rebase opcode 0x%02x" % (self.path, op))
        return out

    def binds(self, kind="bind"):
        """(segment name, address, type, library, symbol) for each bind of the
        bind, lazy or weak information."""
        data, at, out = self._info(kind), 0, []
        ordinal, name, type_, segment, offset = 0, "", 1, 0, 0
        while at < len(data):
            byte = data[at]
            at += 1
            op, imm = byte & 0xF0, byte & 0x0F
            if op == 0x00:  # DONE: ends one lazy entry, or the stream
                if kind != "lazy":
                    break
            elif op == 0x10:  # SET_DYLIB_ORDINAL_IMM
                ordinal = imm
            elif op == 0x20:  # SET_DYLIB_ORDINAL_ULEB
                ordinal, at = uleb(data, at)
            elif op == 0x30:  # SET_DYLIB_SPECIAL_IMM
                ordinal = (imm | 0xF0) - 0x100 if imm else 0
            elif op == 0x40:  # SET_SYMBOL_TRAILING_FLAGS_IMM
                name = cstring(data, at)
                at += len(name) + 1
            elif op == 0x50:  # SET_TYPE_IMM
                type_ = imm
            elif op == 0x60:  # SET_ADDEND_SLEB
                _, at = sleb(data, at)
            elif op == 0x70:  # SET_SEGMENT_AND_OFFSET_ULEB
                segment = imm
                offset, at = uleb(data, at)
            elif op == 0x80:  # ADD_ADDR_ULEB
                add, at = uleb(data, at)
                offset = (offset + add) & 0xFFFFFFFFFFFFFFFF
            elif op in (0x90, 0xA0, 0xB0, 0xC0):
                count, skip = 1, 0
                if op == 0xA0:  # DO_BIND_ADD_ADDR_ULEB
                    skip, at = uleb(data, at)
                elif op == 0xB0:  # DO_BIND_ADD_ADDR_IMM_SCALED
                    skip = imm * self.pointer_size
                elif op == 0xC0:  # DO_BIND_ULEB_TIMES_SKIPPING_ULEB
                    count, at = uleb(data, at)
                    skip, at = uleb(data, at)
                for _ in range(count):
                    out.append((self.segments[segment][0], self.segment_address(segment, offset),
                                type_, self.library_of(ordinal), name))
                    offset = (offset + self.pointer_size + skip) & 0xFFFFFFFFFFFFFFFF
            else:
                raise MachoError("%s: bind opcode 0x%02x" % (self.path, op))
        return out

    def exports(self):
        """The names of the export trie, in its order."""
        data, out = self._info("export"), []

        def walk(at, prefix):
            info_size, at = uleb(data, at)
            if info_size:
                out.append(prefix)
            at += info_size
            children, at = data[at], at + 1
            for _ in range(children):
                edge = cstring(data, at)
                at += len(edge) + 1
                child, at = uleb(data, at)
                walk(child, prefix + edge)

        if data:
            walk(0, "")
        return out

    def function_starts(self):
        """The addresses of LC_FUNCTION_STARTS, from the __TEXT segment's."""
        if not self.function_starts_range:
            return []
        offset, size = self.function_starts_range
        data, at, out = self.data[offset:offset + size], 0, []
        address = next(s[1] for s in self.segments if s[0] == "__TEXT")
        while at < len(data):
            delta, at = uleb(data, at)
            if delta == 0:
                break
            address += delta
            out.append(address)
        return out

    # -- relocations of an object file

    def relocations(self, s):
        """(address, symbol or section number, pc-relative, length, external,
        type) of each plain relocation of section s; scattered ones are left
        out, as they name no symbol."""
        out = []
        for i in range(s.nreloc):
            address, info = struct.unpack_from("<II", self.data, s.reloff + 8 * i)
            if address & 0x80000000:
                continue  # scattered
            out.append((address, info & 0xFFFFFF, bool(info >> 24 & 1), info >> 25 & 3,
                        bool(info >> 27 & 1), info >> 28))
        return out

    # -- unwind tables

    def eh_frame(self):
        """The entries of __eh_frame: (offset, length field, kind, begin, end),
        kind CIE or FDE, begin..end the range an FDE covers (None for a CIE)."""
        s = self.section("__TEXT", "__eh_frame")
        if not s:
            return []
        data, at, out, cies = self.section_bytes(s), 0, [], {}
        mask = (1 << self.bits) - 1
        while at + 4 <= len(data):
            length = struct.unpack_from("<I", data, at)[0]
            if length == 0:
                out.append((at, 0, "ZERO", None, None))
                at += 4
                continue
            body = at + 4
            cie_pointer = struct.unpack_from("<I", data, body)[0]
            if cie_pointer == 0:
                cies[at] = self._cie_encoding(data, body + 4)
                out.append((at, length, "CIE", None, None))
            else:
                cie = body - cie_pointer
                if cie not in cies:
                    raise MachoError("%s: FDE at 0x%x names no CIE" % (self.path, at))
                encoding = cies[cie]
                begin, next_at = self._encoded(data, body + 4, encoding, s.addr)
                size, _ = self._encoded(data, next_at, encoding & 0x0F, s.addr)
                out.append((at, length, "FDE", begin & mask, (begin + size) & mask))
            at = body + length
        return out

    @staticmethod
    def _cie_encoding(data, at):
        version = data[at]
        augmentation = cstring(data, at + 1)
        at += 2 + len(augmentation)
        _, at = uleb(data, at)  # code alignment
        _, at = sleb(data, at)  # data alignment
        if version == 1:
            at += 1
        else:
            _, at = uleb(data, at)
        encoding = 0  # DW_EH_PE_absptr
        if augmentation.startswith("z"):
            _, at = uleb(data, at)
            for c in augmentation[1:]:
                if c == "R":
                    encoding = data[at]
                    at += 1
                elif c == "L":
                    at += 1
                elif c == "P":
                    personality = data[at]
                    _, at = Macho._encoded_static(data, at + 1, personality, 0, 8)
        return encoding

    def _encoded(self, data, at, encoding, section_address):
        return self._encoded_static(data, at, encoding, section_address, self.pointer_size)

    @staticmethod
    def _encoded_static(data, at, encoding, section_address, pointer_size):
        form = encoding & 0x0F
        formats = {0x0: "<Q" if pointer_size == 8 else "<I", 0x2: "<H", 0x3: "<I", 0x4: "<Q",
                   0xA: "<h", 0xB: "<i", 0xC: "<q"}
        if form == 0x1:
            value, end = uleb(data, at)
        elif form == 0x9:
            value, end = sleb(data, at)
        elif form in formats:
            value = struct.unpack_from(formats[form], data, at)[0]
            end = at + struct.calcsize(formats[form])
        else:
            raise MachoError("pointer encoding 0x%02x" % encoding)
        if encoding & 0x70 == 0x10:  # DW_EH_PE_pcrel
            value += section_address + at
        return value, end

    def unwind_info(self):
        """(function offset from the image's start, encoding) of each entry
        of the second-level pages of __unwind_info."""
        s = self.section("__TEXT", "__unwind_info")
        if not s:
            return []
        data, out = self.section_bytes(s), []
        (_version, common_offset, common_count, _personality_offset, _personality_count,
         index_offset, index_count) = struct.unpack_from("<7I", data, 0)
        common = struct.unpack_from("<%dI" % common_count, data, common_offset)
        for i in range(index_count):
            function, page, _lsda = struct.unpack_from("<3I", data, index_offset + 12 * i)
            if page == 0:
                continue  # the sentinel
            kind = struct.unpack_from("<I", data, page)[0]
            if kind == 2:  # regular
                entry_offset, count = struct.unpack_from("<HH", data, page + 4)
                for k in range(count):
                    out.append(struct.unpack_from("<II", data, page + entry_offset + 8 * k))
            elif kind == 3:  # compressed
                entry_offset, count, enc_offset, enc_count = struct.unpack_from(
                    "<HHHH", data, page + 4)
                local = struct.unpack_from("<%dI" % enc_count, data, page + enc_offset)
                for k in range(count):
                    entry = struct.unpack_from("<I", data, page + entry_offset + 4 * k)[0]
                    index = entry >> 24
                    encoding = common[index] if index < common_count else local[
                        index - common_count]
                    out.append((function + (entry & 0xFFFFFF), encoding))
            else:
                raise MachoError("%s: __unwind_info page kind %d" % (self.path, kind))
        return out
