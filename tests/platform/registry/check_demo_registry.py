#!/usr/bin/env python3
"""Checks the demo registry in data/demo.

- The generator reproduces the committed files byte for byte (nobody edited them by hand, and
  the generator is deterministic).
- The files are in the form Wine's server writes: header, key and value order, escapes.
- The machine holds what the built-in views need: rows in every view, rows that the conditions of
  the class, component and category views keep and others they drop, fallbacks that show, and
  values that the default match list marks.

Usage: check_demo_registry.py DEMO_FOLDER TESTDATA_FOLDER
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # the generator's module is imported from the source tree

DEMO = None
TESTDATA = None

UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
WOW_UNINSTALL = r"Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall"
CLSID = r"Software\Classes\CLSID"
COMPONENTS = r"Software\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Components"
CATEGORIES = r"Software\Classes\Component Categories"


# --- a reader of Wine's text format, independent of the generator's writer -------------------

def unescape(line, i, end):
    """Reads an escaped text from line[i] up to the unescaped character end."""
    out = []
    simple = {"a": "\a", "b": "\b", "t": "\t", "n": "\n", "v": "\v", "f": "\f", "r": "\r",
              "e": "\x1b"}
    while line[i] != end:
        c = line[i]
        if c == "\\":
            c = line[i + 1]
            i += 2
            if c in simple:
                out.append(simple[c])
            elif c == "x":
                j = i
                while j < len(line) and j - i < 4 and line[j] in "0123456789abcdefABCDEF":
                    j += 1
                out.append(chr(int(line[i:j], 16)))
                i = j
            elif c in "01234567":
                j = i - 1
                while j < len(line) and j - (i - 1) < 3 and line[j] in "01234567":
                    j += 1
                out.append(chr(int(line[i - 1:j], 8)))
                i = j
            else:
                out.append(c)
        else:
            out.append(c)
            i += 1
    return "".join(out), i + 1


class Key:
    def __init__(self, name):
        self.name = name
        self.subkeys = {}
        self.subkey_order = []
        self.values = {}  # lower name -> (name, type, data): str for strings, int, bytes
        self.value_order = []

    def child(self, name, create=False):
        k = self.subkeys.get(name.lower())
        if k is None and create:
            k = Key(name)
            self.subkeys[name.lower()] = k
            self.subkey_order.append(name)
        return k

    def find(self, path):
        k = self
        for part in path.split("\\"):
            if part:
                k = k.child(part)
                if k is None:
                    return None
        return k

    def default(self):
        v = self.values.get("")
        return v[2] if v else None

    def get(self, name):
        v = self.values.get(name.lower())
        return v[2] if v else None


class RegFile:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.raw = f.read()
        text = self.raw.decode("utf-8")
        self.lines = text.split("\n")
        self.root = Key("")
        self.key_paths = []  # component lists of the written keys, in file order
        self.problems = []
        self._parse()

    def _parse(self):
        lines = self.lines
        cur = None
        i = 4
        while i < len(lines):
            line = lines[i]
            if line.startswith("["):
                raw, p = unescape(line, 1, "]")
                parts = raw.split("\\")
                if not line[p:].startswith(" ") or not line[p + 1:].isdigit():
                    self.problems.append("bad key line: " + line)
                cur = self.root
                for part in parts:
                    cur = cur.child(part, create=True)
                self.key_paths.append(parts)
                if not lines[i + 1].startswith("#time="):
                    self.problems.append("no time line after " + line)
            elif line.startswith('"') or line.startswith("@="):
                if line.startswith("@="):
                    name, p = "", 1
                else:
                    name, p = unescape(line, 1, '"')
                rest = line[p + 1:]
                while rest.startswith("hex") and rest.endswith("\\"):
                    i += 1
                    rest = rest[:-1] + lines[i].lstrip()
                if rest.startswith('"'):
                    typ, data = 1, unescape(rest, 1, '"')[0]
                elif rest.startswith("str("):
                    typ = int(rest[4:rest.index(")")], 16)
                    data = unescape(rest, rest.index(":") + 2, '"')[0]
                elif rest.startswith("dword:"):
                    typ, data = 4, int(rest[6:], 16)
                elif rest.startswith("hex"):
                    if rest.startswith("hex:"):
                        typ, h = 3, rest[4:]
                    else:
                        typ, h = int(rest[4:rest.index(")")], 16), rest[rest.index(":") + 1:]
                    data = bytes(int(x, 16) for x in h.split(",")) if h else b""
                else:
                    self.problems.append("bad value line: " + line)
                    typ, data = None, None
                if name.lower() in cur.values:
                    self.problems.append("value written twice: " + line)
                cur.values[name.lower()] = (name, typ, data)
                cur.value_order.append(name)
            elif line and not line.startswith("#"):
                self.problems.append("unexpected line: " + line)
            i += 1


def fold(name):
    return [ord(c) + 32 if "A" <= c <= "Z" else ord(c) for c in name]


def pack_guid(guid):
    h = guid.strip("{}").replace("-", "")
    out = h[7::-1] + h[11:7:-1] + h[15:11:-1]
    for i in range(16, 32, 2):
        out += h[i + 1] + h[i]
    return out


def matches(value, entries):
    """The match mark rule: a common prefix as long as the shorter text, letter case ignored."""
    w = value.lower()
    if w.startswith("windows xp") and "q" in w:
        w = w[w.index("q"):w.index("q") + 7]
    if not w:
        return False
    for e in entries:
        n = min(len(e), len(w))
        if w[:n] == e.lower()[:n]:
            return True
    return False


def subkeys(key):
    return [key.child(n) for n in key.subkey_order] if key else []


def default_of(key, sub):
    k = key.find(sub)
    return k.default() if k else None


# --- the checks -----------------------------------------------------------------------------

class DemoRegistry(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = {n: RegFile(os.path.join(DEMO, n)) for n in ("system.reg", "user.reg", "userdef.reg")}
        cls.hklm = cls.files["system.reg"].root
        cls.hkcu = cls.files["user.reg"].root

    def test_generator_reproduces_the_committed_files(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, os.path.join(DEMO, "make_demo_registry.py"), out], check=True)
            for name in self.files:
                with open(os.path.join(out, name), "rb") as f:
                    self.assertEqual(f.read(), self.files[name].raw, name + " differs from the generator's output")

    def test_files_are_in_wines_format_and_order(self):
        headers = {"system.reg": r"REGISTRY\\Machine", "user.reg": r"REGISTRY\\User\\S-1-5-21-0-0-0-1000",
                   "userdef.reg": r"REGISTRY\\User\\.Default"}
        for name, f in self.files.items():
            with self.subTest(file=name):
                self.assertEqual(f.problems, [])
                self.assertEqual(f.lines[:4], ["WINE REGISTRY Version 2",
                                               ";; All keys relative to " + headers[name], "", "#arch=win64"])
                self.assertTrue(f.raw.endswith(b"\n") and not f.raw.endswith(b"\n\n"))
                # Depth-first, siblings in the server's order: folded names compared unit by unit.
                for a, b in zip(f.key_paths, f.key_paths[1:]):
                    self.assertLess([fold(p) for p in a], [fold(p) for p in b], "\\".join(b))
                stack = [f.root]
                while stack:
                    k = stack.pop()
                    names = [fold(n) for n in k.value_order]
                    self.assertEqual(names, sorted(names), k.name)
                    self.assertEqual(len(set(map(tuple, names))), len(names), k.name)
                    stack.extend(subkeys(k))

    def test_writer_reproduces_files_wine_wrote(self):
        sys.path.insert(0, DEMO)
        import wine_reg_format as W

        def convert(src, dst):
            for name in src.value_order:
                _, typ, data = src.values[name.lower()]
                if isinstance(data, str):
                    data = (data + "\0").encode("utf-16-le", "surrogatepass")
                elif isinstance(data, int):
                    data = data.to_bytes(4, "little")
                dst.set(name, typ, data)
            for sub in subkeys(src):
                convert(sub, dst.key(sub.name))

        for name in ("user.reg", "userdef.reg"):
            with self.subTest(file=name):
                f = RegFile(os.path.join(TESTDATA, "wine", "prefix-a", name))
                root = W.Key("", 0)
                convert(f.root, root)
                times = iter(int(line[6:], 16) for line in f.lines if line.startswith("#time="))
                stack = [root]
                order = []
                while stack:  # the written keys in file order get their times back
                    k = stack.pop()
                    if k is not root and (k.values or not k.subkeys):
                        order.append(k)
                    stack.extend(reversed(k.sorted_subkeys()))
                for k in order:
                    k.modif = next(times)
                relative = f.lines[1][len(";; All keys relative to "):]
                self.assertEqual(W.save(root, relative).encode("utf-8"), f.raw)

    def test_counts(self):
        self.assertEqual(len(subkeys(self.hklm.find(UNINSTALL))), 40)
        self.assertEqual(len(subkeys(self.hklm.find(WOW_UNINSTALL))), 4)
        self.assertEqual(len(subkeys(self.hklm.find(CLSID))), 315)
        self.assertEqual(len(subkeys(self.hklm.find(COMPONENTS))), 35)
        self.assertEqual(len(subkeys(self.hklm.find(CATEGORIES))), 21)

    def test_packing_agrees_with_wine(self):
        # Wine's installer wrote this prefix: its components are named by packed product codes.
        wine = RegFile(os.path.join(TESTDATA, "wine", "prefix-a", "system.reg")).root
        codes = {pack_guid(k.name) for path in (UNINSTALL, WOW_UNINSTALL)
                 for k in subkeys(wine.find(path)) if k.name.startswith("{")}
        names = [n for c in subkeys(wine.find(COMPONENTS)) for n in c.value_order]
        self.assertTrue(names)
        self.assertTrue(set(names) <= codes, names)
        self.assertEqual(pack_guid("{AAAABBBB-CCCC-4DDD-8EEE-FFFF00001111}"), "BBBBAAAACCCCDDD4E8EEFFFF00001111")

    def test_component_values_name_installed_products(self):
        codes = {pack_guid(k.name) for path in (UNINSTALL, WOW_UNINSTALL)
                 for k in subkeys(self.hklm.find(path)) if k.name.startswith("{")}
        for comp in subkeys(self.hklm.find(COMPONENTS)):
            self.assertRegex(comp.name, "^[0-9A-F]{32}$")
            self.assertTrue(comp.value_order)
            for name in comp.value_order:
                self.assertIn(name, codes, comp.name)

    def test_installed_software_view(self):
        rows = subkeys(self.hklm.find(UNINSTALL))
        names = [k.name for k in rows]
        shown = [k.get("DisplayName") or k.name for k in rows]
        self.assertTrue(any(k.get("DisplayName") is None for k in rows))
        self.assertTrue(any(k.get("NoModify") == 1 for k in rows))
        self.assertTrue(all(k.get("InstallDate") is None or len(k.get("InstallDate")) == 8 for k in rows))
        marked = [v for v in shown if matches(v, names)]
        self.assertTrue(marked and len(marked) < len(shown), "some rows marked, some not")
        self.assertIn("Windows XP Hotfix - Q815021", marked)

    def test_class_view_conditions_and_fallbacks(self):
        classes = subkeys(self.hklm.find(CLSID))
        kept = [c for c in classes if c.find("Control") is not None or (default_of(c, "TypeLib") or "") > ""]
        self.assertTrue(0 < len(kept) < len(classes))
        self.assertTrue(any(c.find("InprocServer32") is None and default_of(c, "LocalServer32") for c in kept))
        self.assertTrue(any(c.default() is None for c in kept))
        self.assertTrue(any(c.find("ProgID") and not c.find("VersionIndependentProgID") for c in kept))
        # The registered-controls list: a control served only by a local server, given in quotes.
        self.assertTrue(any(c.find("Control") and c.find("InprocServer32") is None
                            and (default_of(c, "LocalServer32") or "").startswith('"') for c in classes))
        self.assertTrue(any(c.find("InprocServer32") is None and c.find("LocalServer32") is None
                            for c in classes))
        # The default match list marks some descriptions.
        products = [k.name for k in subkeys(self.hklm.find(UNINSTALL))]
        self.assertTrue(any(matches(c.default() or c.name, products) for c in kept))

    def test_same_server_and_type_library_views_show_groups(self):
        classes = subkeys(self.hklm.find(CLSID))
        for sub in ("InprocServer32", "LocalServer32", "TypeLib"):
            with self.subTest(column=sub):
                values = [default_of(c, sub) for c in classes if default_of(c, sub)]
                shared = {v for v in values if values.count(v) > 1}
                # A group to show, and classes with another value that the condition drops.
                self.assertTrue(shared)
                self.assertGreater(len(set(values)), 1)
        libs = {default_of(c, "TypeLib") for c in classes if default_of(c, "TypeLib")}
        for lib in libs:
            self.assertIsNotNone(self.hklm.find(r"Software\Classes\TypeLib" + "\\" + lib), lib)

    def test_components_view_keeps_only_a_products_components(self):
        comps = subkeys(self.hklm.find(COMPONENTS))
        best = max((pack_guid(k.name) for k in subkeys(self.hklm.find(UNINSTALL)) if k.name.startswith("{")),
                   key=lambda p: sum(1 for c in comps if c.get(p)))
        kept = [c for c in comps if (c.get(best) or "") > ""]
        self.assertTrue(1 < len(kept) < len(comps))
        self.assertTrue(any(c.get(v) == "" for c in comps for v in c.value_order))

    def test_category_descriptions_fall_back(self):
        cats = subkeys(self.hklm.find(CATEGORIES))
        for only in ("409", "800", "400", "199"):
            self.assertTrue(any(c.value_order == [only] for c in cats), only)
        self.assertTrue(any(not c.value_order for c in cats))

    def test_shell_types_and_open_with_lists(self):
        classes = self.hklm.find(r"Software\Classes")
        txt = classes.find(default_of(classes, ".txt"))
        self.assertEqual([k.name for k in subkeys(txt.find("shell"))], ["open", "print", "printto"])
        self.assertTrue(default_of(txt, r"shell\open\command"))
        self.assertEqual(classes.find(r"Lumen.Document.3\shell").default(), "open,print")
        self.assertEqual(default_of(classes, r"Lumen.Document\CurVer"), "Lumen.Document.3")
        self.assertIn("/idlist,%I,%L", default_of(classes, r"Folder\shell\open\command"))
        exts = self.hkcu.find(r"Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts")
        for ext in subkeys(exts):
            lst = ext.find("OpenWithList")
            self.assertIsNotNone(lst.get("MRUList"), ext.name)
            for name in lst.value_order:
                if name != "MRUList":
                    self.assertTrue(default_of(classes, "Applications\\" + lst.get(name) + r"\shell\open\command"))

    def test_picker_sources(self):
        fav = self.hkcu.find(r"Software\Microsoft\Windows\CurrentVersion\Applets\Regedit\Favorites")
        data = [fav.get(n) for n in fav.value_order]
        self.assertTrue(any(d.startswith("My Computer\\HKEY_LOCAL_MACHINE\\") for d in data))
        self.assertTrue(any(d.startswith("My Computer\\HKEY_CLASSES_ROOT\\") for d in data))
        self.assertTrue(any(d.startswith("My Computer\\HKEY_CURRENT_USER\\") for d in data))
        comdlg = r"Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32"
        for sub in ("LastVisitedMRU", "OpenSaveMRU", r"OpenSaveMRU\*", r"OpenSaveMRU\exe", r"OpenSaveMRU\msi",
                    r"OpenSaveMRU\dll", r"OpenSaveMRU\doc", r"OpenSaveMRU\zip", r"OpenSaveMRU\qrd"):
            self.assertIsNotNone(self.hkcu.find(comdlg + "\\" + sub), sub)
        visited = self.hkcu.find(comdlg + r"\LastVisitedMRU")
        entry = visited.get("a")
        self.assertIsInstance(entry, bytes)
        self.assertEqual(len(entry.decode("utf-16-le").split("\0")), 3)

    def test_windows_version(self):
        nt = self.hklm.find(r"Software\Microsoft\Windows NT\CurrentVersion")
        self.assertEqual(nt.get("CurrentVersion"), "6.1")
        self.assertTrue(nt.get("CurrentBuildNumber").isdigit())


if __name__ == "__main__":
    DEMO = sys.argv.pop(1)
    TESTDATA = sys.argv.pop(1)
    unittest.main()
