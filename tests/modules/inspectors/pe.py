"""A reader of PE files (32 and 64 bits): the names of the export directory
and, for each DLL of the import directory, the names imported from it."""

import struct


class PeError(Exception):
    pass


class Pe:
    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise PeError("%s is not a PE file: no MZ header" % path)
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise PeError("%s is not a PE file: no PE signature" % path)
        nsections, = struct.unpack_from("<H", d, pe + 6)
        optional_size, = struct.unpack_from("<H", d, pe + 20)
        optional = pe + 24
        magic, = struct.unpack_from("<H", d, optional)
        if magic not in (0x10B, 0x20B):
            raise PeError("%s: optional header magic 0x%x" % (path, magic))
        self.pe32plus = magic == 0x20B
        directories = optional + (112 if self.pe32plus else 96)
        self.directories = [struct.unpack_from("<II", d, directories + 8 * i)
                            for i in range(16)]
        self.sections = []  # (virtual address, virtual size, raw offset, raw size)
        table = optional + optional_size
        for i in range(nsections):
            vsize, vaddr, rsize, roff = struct.unpack_from("<IIII", d, table + 40 * i + 8)
            self.sections.append((vaddr, max(vsize, rsize), roff, rsize))

    def offset(self, rva):
        for vaddr, size, roff, _ in self.sections:
            if vaddr <= rva < vaddr + size:
                return roff + rva - vaddr
        raise PeError("%s: address 0x%x is in no section" % (self.path, rva))

    def string(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("latin-1")

    def exports(self):
        rva, size = self.directories[0]
        if not size:
            return []
        at = self.offset(rva)
        count = struct.unpack_from("<I", self.data, at + 24)[0]  # NumberOfNames
        names = struct.unpack_from("<I", self.data, at + 32)[0]  # AddressOfNames
        return [self.string(struct.unpack_from("<I", self.data, self.offset(names) + 4 * i)[0])
                for i in range(count)]

    def imports(self):
        """[(DLL name, [imported names; #ordinal for one by ordinal])]"""
        rva, size = self.directories[1]
        out = []
        if not size:
            return out
        at = self.offset(rva)
        entry_format, ordinal_flag = ("<Q", 1 << 63) if self.pe32plus else ("<I", 1 << 31)
        entry_size = struct.calcsize(entry_format)
        while True:
            lookup, _stamp, _chain, name, thunks = struct.unpack_from("<IIIII", self.data, at)
            if not (lookup or name or thunks):
                return out
            names, table = [], self.offset(lookup or thunks)
            while True:
                entry = struct.unpack_from(entry_format, self.data, table)[0]
                if not entry:
                    break
                if entry & ordinal_flag:
                    names.append("#%d" % (entry & 0xFFFF))
                else:
                    names.append(self.string((entry & 0x7FFFFFFF) + 2))
                table += entry_size
            out.append((self.string(name), names))
            at += 20
