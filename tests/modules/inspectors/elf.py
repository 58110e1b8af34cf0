"""A reader of little-endian ELF files (32 and 64 bits): the symbols that
the dynamic symbol table defines, and the libraries of DT_NEEDED."""

import struct

SHT_DYNSYM, SHT_DYNAMIC = 11, 6
DT_NULL, DT_NEEDED = 0, 1
SHN_UNDEF = 0


class ElfError(Exception):
    pass


class Elf:
    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:4] != b"\x7fELF":
            raise ElfError("%s is not an ELF file" % path)
        if d[5] != 1:
            raise ElfError("%s: not little-endian" % path)
        self.is64 = d[4] == 2
        if self.is64:
            shoff, = struct.unpack_from("<Q", d, 0x28)
            shentsize, shnum = struct.unpack_from("<HH", d, 0x3A)
        else:
            shoff, = struct.unpack_from("<I", d, 0x20)
            shentsize, shnum = struct.unpack_from("<HH", d, 0x2E)
        fmt = "<IIQQQQIIQQ" if self.is64 else "<IIIIIIIIII"
        # (type, offset, size, link, entry size) of each section
        self.sections = []
        for i in range(shnum):
            s = struct.unpack_from(fmt, d, shoff + i * shentsize)
            self.sections.append((s[1], s[4], s[5], s[6], s[9]))

    def _string(self, table, at):
        offset = self.sections[table][1] + at
        return self.data[offset:self.data.index(b"\0", offset)].decode("latin-1")

    def defined_dynamic_symbols(self):
        out = []
        for type_, offset, size, link, entsize in self.sections:
            if type_ != SHT_DYNSYM:
                continue
            for at in range(offset + entsize, offset + size, entsize):  # entry 0 is null
                if self.is64:
                    name, _info, _other, shndx = struct.unpack_from("<IBBH", self.data, at)
                else:
                    name, shndx = struct.unpack_from("<I", self.data, at)[0], \
                        struct.unpack_from("<H", self.data, at + 14)[0]
                if shndx != SHN_UNDEF:
                    out.append(self._string(link, name))
        return out

    def needed(self):
        out = []
        fmt = "<qQ" if self.is64 else "<iI"
        for type_, offset, size, link, entsize in self.sections:
            if type_ != SHT_DYNAMIC:
                continue
            for at in range(offset, offset + size, entsize):
                tag, value = struct.unpack_from(fmt, self.data, at)
                if tag == DT_NULL:
                    break
                if tag == DT_NEEDED:
                    out.append(self._string(link, value))
        return out
