"""A registry tree and a writer of Wine's text registry format ("WINE REGISTRY Version 2").

The writer produces what Wine's server writes when it saves a hive: keys in depth-first order,
subkeys and values sorted the way the server keeps them (UTF-16 units folded to lower case,
compared unit by unit, a shorter name before a longer one it begins), a key written only when it
has values or no subkeys, string escapes and the wrapping of hex data exactly as the server does.
Python standard library only.
"""

REG_NONE = 0
REG_SZ = 1
REG_EXPAND_SZ = 2
REG_BINARY = 3
REG_DWORD = 4
REG_MULTI_SZ = 7

# Seconds between 1601-01-01 and 1970-01-01, in 100 ns ticks.
TICKS_1601_TO_1970 = 116444736000000000
TICKS_PER_SEC = 10000000


def utf16_units(text):
    data = text.encode("utf-16-le", "surrogatepass")
    return [data[i] | (data[i + 1] << 8) for i in range(0, len(data), 2)]


def sort_key(name):
    """The order of Wine's server: units folded to lower case, then length."""
    return [u + 32 if 0x41 <= u <= 0x5A else u for u in utf16_units(name)]


class Value:
    __slots__ = ("name", "type", "data")

    def __init__(self, name, type_, data):
        self.name = name
        self.type = type_
        self.data = data  # raw bytes as the registry holds them


def sz(text):
    return (text + "\0").encode("utf-16-le")


def multi_sz(strings):
    return ("".join(s + "\0" for s in strings) + "\0").encode("utf-16-le")


def dword(n):
    return (n & 0xFFFFFFFF).to_bytes(4, "little")


class Key:
    __slots__ = ("name", "modif", "subkeys", "values")

    def __init__(self, name, modif):
        self.name = name
        self.modif = modif  # FILETIME ticks of the last change
        self.subkeys = {}  # folded name -> Key
        self.values = {}  # folded name -> Value

    def key(self, path, modif=None):
        """The key at a "\\"-separated path below this one, created where missing."""
        key = self
        for part in path.split("\\"):
            if not part:
                continue
            folded = part.lower()
            child = key.subkeys.get(folded)
            if child is None:
                child = Key(part, key.modif if modif is None else modif)
                key.subkeys[folded] = child
            key = child
        return key

    def find(self, path):
        key = self
        for part in path.split("\\"):
            if part:
                key = key.subkeys.get(part.lower())
                if key is None:
                    return None
        return key

    def set(self, name, type_, data):
        self.values[name.lower()] = Value(name, type_, data)
        return self

    def sz(self, name, text):
        return self.set(name, REG_SZ, sz(text))

    def expand_sz(self, name, text):
        return self.set(name, REG_EXPAND_SZ, sz(text))

    def multi_sz(self, name, strings):
        return self.set(name, REG_MULTI_SZ, multi_sz(strings))

    def dword(self, name, n):
        return self.set(name, REG_DWORD, dword(n))

    def binary(self, name, data):
        return self.set(name, REG_BINARY, bytes(data))

    def none(self, name):
        return self.set(name, REG_NONE, b"")

    def sorted_subkeys(self):
        return sorted(self.subkeys.values(), key=lambda k: sort_key(k.name))

    def sorted_values(self):
        return sorted(self.values.values(), key=lambda v: sort_key(v.name))


_ESCAPES = ".......abtnvfr.............e...."


def dump_str(units, escape):
    """A sequence of UTF-16 units written the way Wine's server writes names and strings."""
    out = []
    n = len(units)
    for i, u in enumerate(units):
        left = n - i
        if u > 127:
            nxt = units[i + 1] if left > 1 else None
            if nxt is not None and nxt < 128 and chr(nxt) in "0123456789abcdefABCDEF":
                out.append("\\x%04x" % u)
            else:
                out.append("\\x%x" % u)
            continue
        if u < 32:
            if u == 0 and left == 1:
                continue  # the terminator is not written
            if _ESCAPES[u] != ".":
                out.append("\\" + _ESCAPES[u])
            elif left > 1 and 0x30 <= units[i + 1] <= 0x37:
                out.append("\\%03o" % u)
            else:
                out.append("\\%o" % u)
            continue
        c = chr(u)
        if c == "\\" or c in escape:
            out.append("\\")
        out.append(c)
    return "".join(out)


def dump_value(value):
    if value.name:
        head = '"' + dump_str(utf16_units(value.name), '""') + '"='
    else:
        head = "@="
    data = value.data
    t = value.type
    if t in (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ):
        if len(data) >= 2 and len(data) % 2 == 0 and data[-2:] == b"\0\0":
            units = [data[i] | (data[i + 1] << 8) for i in range(0, len(data), 2)]
            prefix = "" if t == REG_SZ else "str(%x):" % t
            return head + prefix + '"' + dump_str(units, '""') + '"\n'
    elif t == REG_DWORD and len(data) == 4:
        return head + "dword:%08x\n" % int.from_bytes(data, "little")
    # Everything else as hex bytes, wrapped as the server wraps them.
    prefix = "hex:" if t == REG_BINARY else "hex(%x):" % t
    line = head + prefix
    count = len(line)
    parts = [line]
    for i, b in enumerate(data):
        s = "%02x" % b
        parts.append(s)
        count += len(s)
        if i < len(data) - 1:
            parts.append(",")
            count += 1
            if count > 76:
                parts.append("\\\n  ")
                count = 2
    parts.append("\n")
    return "".join(parts)


def dump_key_path(names):
    return "\\\\".join(dump_str(utf16_units(n), "[]") for n in names)


def _save(key, names, out, is_base):
    if key.values or not key.subkeys:
        out.append("\n[")
        if not is_base:
            out.append(dump_key_path(names))
        secs = (key.modif - TICKS_1601_TO_1970) // TICKS_PER_SEC
        out.append("] %u\n" % secs)
        out.append("#time=%x%08x\n" % (key.modif >> 32, key.modif & 0xFFFFFFFF))
        for value in key.sorted_values():
            out.append(dump_value(value))
    for sub in key.sorted_subkeys():
        _save(sub, names + [sub.name], out, False)


def save(root, relative_to, arch="win64"):
    """The text of a registry file whose keys are relative to relative_to (Wine's own header
    form, such as "REGISTRY\\\\Machine")."""
    out = ["WINE REGISTRY Version 2\n", ";; All keys relative to " + relative_to + "\n"]
    if arch:
        out.append("\n#arch=" + arch + "\n")
    for sub in root.sorted_subkeys():
        _save(sub, [sub.name], out, False)
    return "".join(out)
