"""The resources of a Windows executable, read from its PE file's resource
section: a dictionary from (type, name) to the bytes of the resource's first
language. Types and names are numbers, or strings where the file names them.
Resource types used by the tests: 3 icon, 14 icon group, 16 version, 24 manifest.
"""

import struct


def resources(data):
    if data[:2] != b"MZ":
        raise ValueError("not an executable: no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    # Data directory 2 is the resource table.
    table_rva, table_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if table_size == 0:
        return {}
    for index in range(sections):
        header = optional + optional_size + 40 * index
        size, rva, raw_size, raw = struct.unpack_from("<IIII", data, header + 8)
        if rva <= table_rva < rva + max(size, raw_size):
            base = raw + table_rva - rva
            break
    else:
        raise ValueError("no section holds the resource table")

    def at_rva(address):
        return raw + address - rva

    def name_of(entry_name):
        if entry_name & 0x80000000:
            offset = base + (entry_name & 0x7FFFFFFF)
            length = struct.unpack_from("<H", data, offset)[0]
            return data[offset + 2:offset + 2 + 2 * length].decode("utf-16-le")
        return entry_name

    def entries(offset):
        named, numbered = struct.unpack_from("<12xHH", data, base + offset)
        for index in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * index)
            yield name_of(name), target

    found = {}
    for kind, kind_dir in entries(0):
        for name, name_dir in entries(kind_dir & 0x7FFFFFFF):
            language, leaf = next(entries(name_dir & 0x7FFFFFFF))
            address, length = struct.unpack_from("<II", data, base + leaf)
            found[(kind, name)] = data[at_rva(address):at_rva(address) + length]
    return found
