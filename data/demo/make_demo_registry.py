#!/usr/bin/env python3
"""Writes the demo registry: system.reg (HKLM), user.reg (HKCU) and userdef.reg (HKU\\.DEFAULT).

The machine is invented for Gridlane: its products, publishers, files and GUIDs were made up here.
The output depends on nothing but this script (fixed times, a fixed-seed generator), so running
it again reproduces the committed files byte for byte.

    python3 make_demo_registry.py [OUTPUT_FOLDER]    (default: the folder of this script)
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_reg_format as W  # noqa: E402


# --- deterministic helpers ------------------------------------------------------------------

class Rng:
    """splitmix64: the same numbers on every Python version."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def below(self, n):
        return self.next64() % n

    def chance(self, percent):
        return self.below(100) < percent

    def shuffled(self, items):
        items = list(items)
        for i in range(len(items) - 1, 0, -1):
            j = self.below(i + 1)
            items[i], items[j] = items[j], items[i]
        return items


rng = Rng(0x51A7E5EED)
used_guids = set()


def new_guid(lower=False):
    while True:
        a = rng.next64()
        b = rng.next64()
        h = "%016X%016X" % (a, b)
        h = h[:12] + "4" + h[13:16] + "89AB"[int(h[16], 16) & 3] + h[17:]
        g = "{%s-%s-%s-%s-%s}" % (h[0:8], h[8:12], h[12:16], h[16:20], h[20:32])
        if g not in used_guids:
            used_guids.add(g)
            return g.lower() if lower else g


def pack_guid(guid):
    """The Windows Installer's packed form: {AAAABBBB-CCCC-DDDD-EEFF-GGHHIIJJKKLL} becomes
    BBBBAAAA DDDDCCCC ... with the first three groups reversed and the later bytes' digits
    swapped."""
    h = guid.strip("{}").replace("-", "").upper()
    out = h[7::-1] + h[11:7:-1] + h[15:11:-1]
    for i in range(16, 32, 2):
        out += h[i + 1] + h[i]
    return out


def ticks(year, month, day, hour=9, minute=0, second=0):
    """FILETIME ticks of a UTC date."""
    import datetime
    t = datetime.datetime(year, month, day, hour, minute, second, tzinfo=datetime.timezone.utc)
    secs = int(t.timestamp())
    return W.TICKS_1601_TO_1970 + secs * W.TICKS_PER_SEC


class Clock:
    """Key times: every key written gets a time a little after the previous one."""

    def __init__(self, start):
        self.now = start

    def set(self, start):
        self.now = start

    def tick(self):
        self.now += 1 + rng.below(2500000)  # up to a quarter second
        return self.now


BASE_TIME = ticks(2023, 3, 6, 8, 12, 40)
clock = Clock(BASE_TIME)

hklm = W.Key("", BASE_TIME)
hkcu = W.Key("", BASE_TIME)
hkus_default = W.Key("", BASE_TIME)


def K(root, path):
    """The key at path, its time moved to now (as a write to it would)."""
    key = root.key(path, clock.now)
    key.modif = clock.tick()
    return key


UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
WOW_UNINSTALL = r"Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall"
CLSID = r"Software\Classes\CLSID"
TYPELIB = r"Software\Classes\TypeLib"
CATEGORIES = r"Software\Classes\Component Categories"
COMPONENTS = r"Software\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Components"
INSTALLER_PRODUCTS = r"Software\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Products"
SYS32 = r"C:\Windows\system32"
PF = r"C:\Program Files"
PF86 = r"C:\Program Files (x86)"
USERPROFILE = r"C:\users\demo"


# --- component categories -------------------------------------------------------------------

# (label, {value name: description}); a category shows its description through the values 409,
# 800, 400 and 199 in that order, so the set of values differs from one category to the next.
CATEGORY_LIST = [
    ("controls", {"409": "Controls", "199": "Controls (legacy)"}),
    ("safe_script", {"409": "Controls that are safely scriptable"}),
    ("safe_init", {"409": "Controls safely initializable from persistent data"}),
    ("script_engine", {"409": "Active Scripting Engine"}),
    ("script_parse", {"409": "Active Scripting Engine with Parsing", "400": "Scripting engine (parse)"}),
    ("wren_lang", {"199": "Wren Script Language Engines"}),
    ("tessera_renderers", {"409": "Tessera Chart Renderers", "800": "Tessera Chart Renderers (neutral)"}),
    ("orrery_addins", {"800": "Orrery Planner Add-ins"}),
    ("lumen_addins", {"409": "Lumen Office Add-ins", "400": "Lumen Office Erweiterungen"}),
    ("cobalt_filters", {"800": "Cobalt Media Filters"}),
    ("cobalt_renderers", {"400": "Cobalt Renderer Filters"}),
    ("sable_engines", {"409": "Sable Antivirus Scan Engines"}),
    ("brindle_reports", {"409": "Brindle Report Providers", "199": "Report providers"}),
    ("fathom_providers", {"409": "Fathom Data Providers", "800": "Fathom Datenanbieter"}),
    ("basalt_providers", {"800": "Basalt OLE DB Providers", "199": "OLE DB providers"}),
    ("desk_band", {"409": "Desk Band"}),
    ("shell_browsable", {"409": "Browsable Shell Extension"}),
    ("insertable", {"400": "Insertable Objects", "199": "Insertable"}),
    ("print_filters", {"199": "Print Processor Filters"}),
    ("unnamed", {}),  # a category without any description
    ("vireo_symbologies", {"409": "Vireo Barcode Symbologies"}),
]
CATEGORY = {}


def write_categories():
    clock.set(BASE_TIME + 3 * W.TICKS_PER_SEC)
    for label, texts in CATEGORY_LIST:
        guid = new_guid()
        CATEGORY[label] = guid
        key = K(hklm, CATEGORIES + "\\" + guid)
        for name, text in texts.items():
            key.sz(name, text)


# --- products -------------------------------------------------------------------------------

class Product:
    def __init__(self, key_name, name, version, publisher, folder, date, msi=False,
                 wow=False, flags=(), no_display_name=False, source=None, comments=None):
        self.key_name = key_name  # None: a product code is generated
        self.name = name
        self.version = version
        self.publisher = publisher
        self.folder = folder
        self.date = date  # (year, month, day)
        self.msi = msi
        self.wow = wow
        self.flags = flags
        self.no_display_name = no_display_name
        self.source = source
        self.comments = comments
        self.code = None

    @property
    def install_date(self):
        return "%04d%02d%02d" % self.date

    def time(self):
        y, m, d = self.date
        return ticks(y, m, d, 8 + rng.below(10), rng.below(60), rng.below(60))


def P(*args, **kw):
    return Product(*args, **kw)


PRODUCTS = [
    P(None, "Tessera Charting 3.2", "3.2.1187", "Tessera Software", PF + r"\Tessera\Charting",
      (2023, 4, 11), msi=True, flags=("NoModify",), source=r"D:\Setup\Tessera"),
    P(None, "Tessera Charting Redistributable", "3.2.1187", "Tessera Software",
      PF + r"\Tessera\Redist", (2023, 4, 11), msi=True, flags=("NoModify", "NoRemove"),
      no_display_name=True),
    P(None, "Orrery Shared Runtime 1.4", "1.4.220", "Orrery Systems",
      PF + r"\Common Files\Orrery Shared", (2023, 5, 2), msi=True, flags=("NoModify", "NoRemove")),
    P(None, "Orrery Shared Runtime 1.4 Update 2", "1.4.236", "Orrery Systems",
      PF + r"\Common Files\Orrery Shared", (2024, 1, 17), msi=True, flags=("NoModify", "NoRepair"),
      no_display_name=True),
    P(None, "Orrery Planner 5.0", "5.0.3310", "Orrery Systems", PF + r"\Orrery\Planner",
      (2023, 5, 2), msi=True, source=r"\\fileserver\deploy\orrery\planner50"),
    P("NimbusZip", "NimbusZip 9.1", "9.10", "Nimbus Labs", PF + r"\NimbusZip", (2023, 3, 20),
      source=USERPROFILE + r"\Downloads"),
    P(None, "Kestrel Mail 2.8", "2.8.4", "Kestrel Communications", PF + r"\Kestrel Mail",
      (2023, 6, 8), msi=True),
    P(None, "Lumen Writer 3", "3.0.5120", "Lumen Office Works", PF + r"\Lumen Office",
      (2023, 7, 14), msi=True, source="E:"),
    P(None, "Lumen Sheet 3", "3.0.5120", "Lumen Office Works", PF + r"\Lumen Office",
      (2023, 7, 14), msi=True, source="E:"),
    P(None, "Lumen Proofing Tools", "3.0.5120", "Lumen Office Works", PF + r"\Lumen Office\Proof",
      (2023, 7, 14), msi=True, no_display_name=True, flags=("NoModify",)),
    P("Pellucid Viewer_is1", "Pellucid Viewer 1.6", "1.6.2", "Pellucid Imaging",
      PF + r"\Pellucid Viewer", (2023, 8, 1)),
    P(None, "Brindle Accounting 2024", "24.1.0", "Brindle & Hart", PF + r"\Brindle\Accounting",
      (2024, 1, 9), msi=True, flags=("NoRepair",)),
    P(None, "Fathom SQL Client 12.0", "12.0.2000.8", "Fathom Data", PF + r"\Fathom\Client",
      (2023, 9, 5), msi=True),
    P("CobaltPlayer", "Cobalt Media Player 4.2", "4.2.0.77", "Cobalt Digital",
      PF + r"\Cobalt Media Player", (2023, 9, 30)),
    P(None, "Wren Script Host 5.6", "5.6.0.8831", "Wren Scripting", SYS32, (2023, 3, 6), msi=True,
      flags=("NoModify", "NoRemove", "NoRepair")),
    P(None, "Halcyon PDF Reader 11", "11.0.23", "Halcyon Docs", PF + r"\Halcyon\Reader",
      (2024, 2, 27), msi=True),
    P("JuniperTerm", "Juniper Terminal 0.78", "0.78", "Juniper Terminal Project",
      PF + r"\Juniper Terminal", (2023, 10, 3), comments="SSH and serial terminal",
      source=r"\\fileserver\deploy\tools"),
    P(None, "Marlin Backup Agent 7.3", "7.3.118", "Marlin Storage", PF + r"\Marlin\Backup",
      (2024, 3, 12), msi=True, flags=("NoModify",)),
    P("QuartzlineFonts", "Quartzline Font Pack 2", "2.0", "Quartzline Type Foundry",
      PF + r"\Quartzline Fonts", (2023, 11, 21)),
    P("Sable Antivirus", "Sable Antivirus 15", "15.2.4410", "Sable Security", PF + r"\Sable\Antivirus",
      (2023, 3, 7), flags=("NoModify", "NoRepair")),
    P(None, "Ember Remote Desktop 2.1", "2.1.900", "Ember Networks", PF + r"\Ember\Remote Desktop",
      (2024, 4, 2), msi=True),
    P(None, "Vireo Barcode ActiveX 4.0", "4.0.12", "Vireo Labeling", PF + r"\Vireo\Barcode",
      (2024, 5, 16), msi=True),
    P("Gridlane", "Gridlane 1.1.3", "1.1.3", "Pellam", PF + r"\Gridlane", (2026, 11, 30),
      comments="Registry, INI and installer tables"),
    P(None, "Thistle C++ Runtime 2015 (x64)", "14.0.24215", "Thistle Tools", SYS32,
      (2023, 3, 6), msi=True, flags=("NoModify", "NoRepair")),
    P("Cinder Framework 4.8", "Cinder Framework 4.8", "4.8.3761", "Cinder Foundation",
      r"C:\Windows\Cinder\Framework64\v4.8", (2023, 3, 6), flags=("NoModify", "NoRemove")),
    P(None, "Larkspur Photo Studio 6", "6.0.1", "Larkspur Imaging", PF + r"\Larkspur\Photo Studio 6",
      (2024, 6, 21), msi=True),
    P("HeronFTP_is1", "Heron FTP 3.4", "3.4.0", "Heron Software", PF + r"\Heron FTP", (2024, 7, 8),
      source=USERPROFILE + r"\Downloads"),
    P("Q815021", "Windows XP Hotfix - Q815021", "", "", "", (2023, 3, 6),
      flags=("NoModify", "NoRepair")),
    P("Q329115", "Windows XP Hotfix - Q329115", "", "", "", (2023, 3, 6),
      flags=("NoModify", "NoRepair")),
    P("AsterScan", "Aster Scanner Driver 2.2", "2.2.0.4", "Aster Peripherals", PF + r"\Aster\Scan",
      (2024, 8, 19)),
    P(None, "Basalt Database Engine 8", "8.0.1902", "Basalt Data", PF + r"\Basalt\Engine 8",
      (2024, 9, 3), msi=True),
    P("Corvid Password Safe", "Corvid Password Safe 1.9", "1.9.4", "Corvid Security",
      PF + r"\Corvid Password Safe", (2024, 10, 14)),
    P(None, "Dunlin Music Notation 4", "4.0.2", "Dunlin Music", PF + r"\Dunlin\Notation 4",
      (2024, 11, 5), msi=True),
    P("FinchCapture", "Finch Screen Capture 2.0", "2.0.17", "Finch Utilities", PF + r"\Finch Capture",
      (2025, 1, 22)),
    P(None, "Garnet Help Viewer 1.1", "1.1.60", "Garnet Documentation", PF + r"\Garnet Help",
      (2025, 2, 11), msi=True),
    P(None, "Ibis Calendar Control 6.0", "6.0.300", "Ibis Components", PF + r"\Ibis\Calendar",
      (2025, 3, 4), msi=True),
    P("JackdawCleanup", "Jackdaw Installer Cleanup", "1.0", "Jackdaw", PF + r"\Jackdaw",
      (2025, 4, 28), no_display_name=True),
    P("MeridianClock", "Meridian Clock", "3.1", "Meridian Desktop", PF + r"\Meridian Clock",
      (2025, 6, 9), no_display_name=True),
    P("Skylark Browser 48.0 (x64 en-US)", "Skylark Browser 48.0 (x64 en-US)", "48.0.2",
      "Skylark Web Foundation", PF + r"\Skylark Browser", (2025, 9, 15)),
    P(None, "Nimbus Cloud Connector 1.2", "1.2.75", "Nimbus Labs", PF + r"\NimbusZip\Cloud",
      (2025, 10, 1), msi=True),
    # 32-bit products, under Wow6432Node
    P(None, "Thistle C++ Runtime 2015 (x86)", "14.0.24215", "Thistle Tools", r"C:\Windows\SysWOW64",
      (2023, 3, 6), msi=True, wow=True, flags=("NoModify", "NoRepair")),
    P(None, "Tundra Maps 2.0", "2.0.311", "Tundra Geo", PF86 + r"\Tundra Maps", (2024, 2, 6),
      msi=True, wow=True),
    P("PoplarTax2025", "Poplar Tax 2025", "25.3", "Poplar Finance", PF86 + r"\Poplar Tax 2025",
      (2026, 2, 2), wow=True),
    P(None, "Plover Label Printer 3.1", "3.1.8", "Plover Devices", PF86 + r"\Plover\Label Printer",
      (2025, 5, 13), msi=True, wow=True, flags=("NoModify",)),
]
# Products by display name, and by key name where the key is a plain name.
BY_NAME = {p.name: p for p in PRODUCTS}
BY_NAME.update({p.key_name: p for p in PRODUCTS if p.key_name})


def write_products():
    for p in PRODUCTS:
        if p.key_name is None:
            p.code = new_guid()
            p.key_name = p.code
    for p in PRODUCTS:
        clock.set(p.time())
        base = WOW_UNINSTALL if p.wow else UNINSTALL
        key = K(hklm, base + "\\" + p.key_name)
        if not p.no_display_name:
            key.sz("DisplayName", p.name)
        if p.version:
            key.sz("DisplayVersion", p.version)
        if p.publisher:
            key.sz("Publisher", p.publisher)
        if p.folder and not p.key_name.startswith("Q"):
            key.sz("InstallLocation", p.folder + "\\")
        key.sz("InstallDate", p.install_date)
        if p.comments:
            key.sz("Comments", p.comments)
        for flag in p.flags:
            key.dword(flag, 1)
        if p.msi:
            src = p.source or r"C:\Windows\Installer\Sources" + "\\" + p.code[1:9]
            key.sz("InstallSource", src + "\\")
            key.expand_sz("UninstallString", "MsiExec.exe /X" + p.code)
            if "NoModify" not in p.flags:
                key.expand_sz("ModifyPath", "MsiExec.exe /I" + p.code)
            major, minor = (int(x) for x in p.version.split(".")[:2])
            key.dword("VersionMajor", major)
            key.dword("VersionMinor", minor)
            key.dword("Version", (major << 24) | (minor << 16) | (int(p.version.split(".")[2]) & 0xFFFF))
            key.dword("WindowsInstaller", 1)
            key.dword("Language", 1033)
            key.dword("EstimatedSize", 1000 + rng.below(90000))
            write_install_properties(p)
        elif p.key_name.startswith("Q"):
            key.sz("UninstallString", r"C:\Windows\$NtUninstall%s$\spuninst\spuninst.exe" % p.key_name)
            key.sz("ParentKeyName", "OperatingSystem")
            key.sz("ParentDisplayName", "Windows XP - Software Updates")
            key.sz("ReleaseType", "Update")
        else:
            exe = p.folder + "\\" + ("uninst.exe" if not p.key_name.endswith("_is1") else "unins000.exe")
            key.sz("UninstallString", '"%s"' % exe)
            key.sz("DisplayIcon", exe + ",0")
            if p.source:
                key.sz("InstallSource", p.source + "\\")
            if p.version and "." in p.version:
                major, minor = p.version.split(".")[:2]
                if p.key_name.endswith("_is1"):
                    key.dword("MajorVersion", int(major))
                    key.dword("MinorVersion", int(minor))
            key.dword("EstimatedSize", 200 + rng.below(40000))


def write_install_properties(p):
    packed = pack_guid(p.code)
    key = K(hklm, INSTALLER_PRODUCTS + "\\" + packed + "\\InstallProperties")
    if not p.no_display_name:
        key.sz("DisplayName", p.name)
    key.sz("DisplayVersion", p.version)
    key.sz("InstallDate", p.install_date)
    key.sz("InstallLocation", p.folder + "\\")
    key.sz("LocalPackage", r"C:\Windows\Installer\%x.msi" % (0x10000 + rng.below(0xEFFFF)))
    key.sz("Publisher", p.publisher)
    key.dword("WindowsInstaller", 1)


# --- COM classes ----------------------------------------------------------------------------

SUBJECTS = ["Task", "Resource", "Calendar", "Document", "Image", "Stream", "Font", "Layout",
            "Print", "Session", "Account", "Query", "Schema", "Index", "Cache", "Link",
            "Thumbnail", "Archive", "Folder", "Column", "Style", "Theme", "Color", "Toolbar",
            "Status", "Search", "Sync", "Log", "Update", "Clipboard", "Profile", "Preview",
            "Property", "Record", "Table", "Filter", "Binding", "Event", "Storage", "Security"]
ROLES = ["Manager", "Enumerator", "Collection", "Provider", "Factory", "Handler", "Renderer",
         "Formatter", "Serializer", "Extension", "Broker", "Monitor", "Parser", "Builder",
         "Inspector", "Object", "Service", "Host", "Adapter", "Cache"]


class Server:
    """One server file and the classes it serves.

    kind: "inproc" (InprocServer32), "local" (LocalServer32), "both" (a local server with an
    in-process handler), "none" (leftover registrations without any server).
    controls: names of the controls it serves (each with a Control subkey).
    n: how many further classes it serves; pages: how many property pages (no type library,
    no ProgID) follow them. lib: (name, version) of the type library shared by its first
    lib_count classes (all but the pages by default).
    progids: "both" (ProgID and VersionIndependentProgID, some classes only the first),
    "some" (every third class none), "progid" (only ProgIDs), "none".
    prefix: the vendor word of descriptions and ProgIDs; no_desc: how many of the last classes
    have no description; expand: the path as REG_EXPAND_SZ under %SystemRoot%; quoted: the
    path registered in double quotes."""

    def __init__(self, product, path, kind="inproc", controls=(), n=0, lib=None, lib_count=None,
                 progids="both", prefix=None, no_desc=0, threading="Apartment", expand=False,
                 categories=(), quoted=False, pages=0):
        self.product = product
        self.path = path
        self.kind = kind
        self.controls = list(controls)
        self.n = n
        self.lib = lib
        self.lib_count = lib_count
        self.progids = progids
        self.prefix = prefix
        self.no_desc = no_desc
        self.threading = threading
        self.expand = expand
        self.categories = categories
        self.quoted = quoted
        self.pages = pages


S = Server
SYSTEM = None  # classes that come with the operating system

SERVERS = [
    S(SYSTEM, SYS32 + r"\shell32.dll", n=21, controls=["Shell Folder View"],
      lib=("Shell Controls and Automation", "1.0"), lib_count=3, progids="some", no_desc=3,
      expand=True, categories=("shell_browsable",)),
    S(SYSTEM, SYS32 + r"\ole32.dll", n=14, progids="none", no_desc=4, threading="Both",
      expand=True),
    S(SYSTEM, SYS32 + r"\oleaut32.dll", n=6, lib=("OLE Automation", "2.0"), lib_count=2,
      progids="none", threading="Both", expand=True),
    S(SYSTEM, SYS32 + r"\xmlcore3.dll", n=12, lib=("XML Core Services 3.0 Type Library", "3.0"),
      prefix="XmlCore", threading="Both"),
    S(SYSTEM, SYS32 + r"\quartz.dll", n=16, progids="none", threading="Both",
      categories=("cobalt_renderers",)),
    S(SYSTEM, SYS32 + r"\htmlview.dll", n=10, controls=["HTML View Control", "HTML Frame Control"],
      lib=("HTML View Object Library", "1.1"), lib_count=8, prefix="HtmlView"),
    S(SYSTEM, SYS32 + r"\wbemcore.dll", n=8, progids="none", threading="Both", no_desc=1),
    S(SYSTEM, SYS32 + r"\scrctl.ocx", controls=["Script Control"],
      lib=("Script Control 1.0", "1.0"), prefix="ScriptCtl", categories=("safe_script",)),
    S(SYSTEM, SYS32 + r"\comctl.ocx",
      controls=["TreeView Control", "ListView Control", "ProgressBar Control", "Slider Control",
                "StatusBar Control", "Toolbar Control", "ImageList Control", "TabStrip Control"],
      pages=8, lib=("Common Controls 6.0", "2.0"), prefix="CommonCtl"),
    S(SYSTEM, SYS32 + r"\dlgctl.ocx", controls=["Common Dialog Control"], pages=1,
      lib=("Common Dialog Control 6.0", "1.2"), prefix="DialogCtl"),
    S(SYSTEM, r"C:\Windows\explorer.exe", kind="local", n=3,
      lib=("Explorer Automation", "1.0"), lib_count=1, progids="none"),
    S(SYSTEM, SYS32 + r"\wscript.exe", kind="local", n=2, progids="some", prefix="WScript"),
    S(SYSTEM, SYS32 + r"\mmc.exe", kind="both", n=2, lib=("Console Automation 2.0", "1.0"),
      prefix="Console"),
    S("Tessera Charting 3.2", PF + r"\Tessera\Charting\tschart.ocx",
      controls=["Chart Control", "Legend Control", "Axis Control", "Gauge Control"], n=4,
      pages=2, lib=("Tessera Chart 3.2 Type Library", "3.2"), lib_count=8, prefix="Tessera",
      categories=("tessera_renderers",)),
    S("Tessera Charting Redistributable", PF + r"\Tessera\Redist\tsdata.dll", n=6, no_desc=1,
      lib=("Tessera Data 3.0 Type Library", "3.0"), prefix="Tessera"),
    S("Orrery Shared Runtime 1.4", PF + r"\Common Files\Orrery Shared\orcore.dll", n=18,
      lib=("Orrery Core 1.4 Type Library", "1.4"), lib_count=12, progids="some", prefix="Orrery",
      threading="Both"),
    S("Orrery Shared Runtime 1.4", PF + r"\Common Files\Orrery Shared\ordb.dll", n=8,
      progids="none", prefix="Orrery", no_desc=2),
    S("Orrery Planner 5.0", PF + r"\Orrery\Planner\planner.exe", kind="local", n=6,
      lib=("Orrery Planner 5.0 Object Library", "5.0"), prefix="Orrery.Planner",
      categories=("orrery_addins",)),
    S("NimbusZip", PF + r"\NimbusZip\nzshell.dll", n=4, progids="none", prefix="NimbusZip",
      no_desc=1),
    S("Kestrel Mail 2.8", PF + r"\Kestrel Mail\kmail.exe", kind="local", n=5,
      lib=("Kestrel Mail 2.8 Object Library", "2.8"), prefix="Kestrel"),
    S("Kestrel Mail 2.8", PF + r"\Kestrel Mail\kmapi.dll", n=4, progids="none", prefix="Kestrel"),
    S("Lumen Writer 3", PF + r"\Lumen Office\lwriter.exe", kind="local", n=8,
      lib=("Lumen Writer 3.0 Object Library", "3.0"), prefix="Lumen.Writer",
      categories=("lumen_addins", "insertable")),
    S("Lumen Writer 3", PF + r"\Lumen Office\lumenui.dll", n=10, progids="none", prefix="Lumen"),
    S("Lumen Sheet 3", PF + r"\Lumen Office\lsheet.exe", kind="local", n=6,
      lib=("Lumen Sheet 3.0 Object Library", "3.0"), prefix="Lumen.Sheet",
      categories=("lumen_addins", "insertable")),
    S("Lumen Proofing Tools", PF + r"\Lumen Office\Proof\lproof.dll", n=3, progids="none",
      prefix="Lumen"),
    S("Pellucid Viewer 1.6", PF + r"\Pellucid Viewer\pviewctl.ocx",
      controls=["Image View Control", "Thumbnail Strip Control"], n=1,
      lib=("Pellucid Viewer Controls", "1.6"), prefix="Pellucid"),
    S("Pellucid Viewer 1.6", PF + r"\Pellucid Viewer\pviewer.exe", kind="local", n=1,
      progids="some", prefix="Pellucid"),
    S("Brindle Accounting 2024", PF + r"\Brindle\Accounting\bgrid.ocx",
      controls=["Ledger Grid Control", "Account Picker Control", "Amount Edit Control",
                "Report Preview Control"], pages=3, lib=("Brindle Grid 2.0", "2.0"),
      prefix="Brindle", categories=("brindle_reports",)),
    S("Brindle Accounting 2024", PF + r"\Brindle\Accounting\bcal.ocx",
      controls=["Fiscal Calendar Control", "Period Selector Control"], pages=1,
      lib=("Brindle Calendar 1.0", "1.0"), prefix="Brindle"),
    S("Brindle Accounting 2024", PF + r"\Brindle\Accounting\brindle.exe", kind="local", n=3,
      lib=("Brindle Ledger Application", "24.1"), prefix="Brindle.Ledger"),
    S("Fathom SQL Client 12.0", PF + r"\Fathom\Client\fathomcli.dll", n=8,
      lib=("Fathom Client 12.0 Type Library", "c.0"), prefix="Fathom", threading="Both",
      categories=("fathom_providers",)),
    S("Fathom SQL Client 12.0", PF + r"\Fathom\Client\fathomagent.exe", kind="local", n=2,
      progids="none", prefix="Fathom"),
    S("CobaltPlayer", PF + r"\Cobalt Media Player\cobaltax.dll",
      controls=["Cobalt Player Control", "Playlist Control", "Visualizer Control"],
      lib=("Cobalt Player 4.2 Type Library", "4.2"), prefix="Cobalt"),
    S("CobaltPlayer", PF + r"\Cobalt Media Player\cobaltfx.ax", n=10, progids="none",
      prefix="Cobalt", threading="Both", categories=("cobalt_filters",)),
    S("Wren Script Host 5.6", SYS32 + r"\wrenscript.dll", n=6,
      lib=("Wren Script 5.6 Type Library", "5.6"), prefix="WrenScript", threading="Both",
      categories=("script_engine", "script_parse", "wren_lang")),
    S("Halcyon PDF Reader 11", PF + r"\Halcyon\Reader\halpdfax.dll",
      controls=["Halcyon PDF Browser Control", "Halcyon PDF Thumbnail Control"],
      lib=("Halcyon PDF Browser Control Type Library", "1.0"), prefix="Halcyon",
      categories=("safe_script", "safe_init")),
    # A control served only by a local server, its path registered in quotes and upper case.
    S("Halcyon PDF Reader 11", PF.upper() + r"\HALCYON\READER\HALCYON.EXE", kind="local",
      controls=["Halcyon PDF Embedded Viewer"], n=1, lib=("Halcyon Reader Automation", "11.0"),
      prefix="Halcyon", quoted=True),
    S("Marlin Backup Agent 7.3", PF + r"\Marlin\Backup\marlinsvc.exe", kind="local", n=4,
      lib=("Marlin Backup Agent Type Library", "7.3"), lib_count=1, progids="some",
      prefix="Marlin"),
    S("Sable Antivirus", PF + r"\Sable\Antivirus\sableshx.dll", n=3, progids="none",
      prefix="Sable Antivirus", categories=("sable_engines",)),
    S("Sable Antivirus", PF + r"\Sable\Antivirus\sable.exe", kind="local", n=2,
      lib=("Sable Antivirus Automation", "15.0"), prefix="Sable Antivirus"),
    S("Ember Remote Desktop 2.1", PF + r"\Ember\Remote Desktop\emberax.dll",
      controls=["Ember Remote Desktop Client Control", "Ember Connection Bar"],
      lib=("Ember Remote Desktop Client Control Library", "2.1"), prefix="Ember"),
    S("Vireo Barcode ActiveX 4.0", PF + r"\Vireo\Barcode\vbarcode.ocx",
      controls=["Vireo Barcode Control", "Vireo QR Code Control", "Vireo Label Designer"],
      pages=2, lib=("Vireo Barcode 4.0 Type Library", "4.0"), prefix="Vireo",
      categories=("vireo_symbologies", "safe_init")),
    S("Cinder Framework 4.8", r"C:\Windows\system32\cinderee.dll", n=10,
      lib=("Cinder Runtime Hosting Library", "2.4"), lib_count=4, prefix="Cinder",
      threading="Both"),
    S("Larkspur Photo Studio 6", PF + r"\Larkspur\Photo Studio 6\lkfilters.dll", n=6,
      progids="none", prefix="Larkspur", threading="Both"),
    S("Larkspur Photo Studio 6", PF + r"\Larkspur\Photo Studio 6\lkstudio.exe", kind="local", n=2,
      lib=("Larkspur Photo Studio 6 Automation", "6.0"), prefix="Larkspur.Studio"),
    S("Larkspur Photo Studio 6", PF + r"\Larkspur\Photo Studio 6\lkcanvas.ocx",
      controls=["Larkspur Canvas Control"], lib=("Larkspur Canvas", "1.0"), prefix="Larkspur"),
    S("Basalt Database Engine 8", PF + r"\Basalt\Engine 8\basaltoledb.dll", n=8,
      lib=("Basalt OLE DB Provider 8.0", "8.0"), lib_count=2, prefix="Basalt", threading="Both",
      categories=("basalt_providers",)),
    S("Dunlin Music Notation 4", PF + r"\Dunlin\Notation 4\dunlinctl.ocx",
      controls=["Score View Control", "Keyboard Input Control"],
      lib=("Dunlin Notation Controls", "4.0"), prefix="Dunlin"),
    S("FinchCapture", PF + r"\Finch Capture\finchcap.exe", kind="local", n=1, progids="none",
      prefix="Finch"),
    S("Garnet Help Viewer 1.1", PF + r"\Garnet Help\garnethv.dll", n=3,
      lib=("Garnet Help Viewer Library", "1.1"), lib_count=1, prefix="Garnet"),
    S("Ibis Calendar Control 6.0", PF + r"\Ibis\Calendar\ibiscal.ocx",
      controls=["Ibis Month View", "Ibis Date Picker", "Ibis Day Planner"], pages=2,
      lib=("Ibis Calendar Control 6.0", "6.0"), prefix="Ibis"),
    S("AsterScan", PF + r"\Aster\Scan\asterscan.dll", n=2, progids="none", no_desc=2),
    S("Skylark Browser 48.0 (x64 en-US)", PF + r"\Skylark Browser\skylarkax.dll",
      controls=["Skylark Embedded Browser"], lib=("Skylark Embedding", "1.0"), prefix="Skylark"),
    S("Corvid Password Safe", PF + r"\Corvid Password Safe\corvidshx.dll", n=1, progids="none",
      prefix="Corvid Password Safe"),
    # Registrations left behind by an uninstalled product: no server at all.
    S("JackdawCleanup", "", kind="none", n=3, progids="progid", prefix="Jackdaw"),
]

used_progids = set()


def description_nouns(count):
    pairs = rng.shuffled([(s, r) for s in SUBJECTS for r in ROLES])
    return ["%s %s" % pair for pair in pairs[:count]]


def vendor_word(prefix):
    return prefix.split(".")[0] if prefix else None


def write_typelib(lib_guid, lib, path, folder):
    name, version = lib
    key = K(hklm, TYPELIB + "\\" + lib_guid + "\\" + version)
    key.sz("", name)
    win = "win64" if not path.lower().startswith(PF86.lower()) else "win32"
    K(hklm, TYPELIB + "\\" + lib_guid + "\\" + version + "\\0\\" + win).sz("", path)
    K(hklm, TYPELIB + "\\" + lib_guid + "\\" + version + "\\FLAGS").sz("", "0")
    K(hklm, TYPELIB + "\\" + lib_guid + "\\" + version + "\\HELPDIR").sz("", folder)


CLASSES = []  # (clsid, server) in the order written


def write_server(server, lowercase_some):
    product = BY_NAME.get(server.product) if server.product else None
    if product is not None:
        clock.set(product.time() + 60 * W.TICKS_PER_SEC)
    else:
        clock.set(BASE_TIME + 20 * W.TICKS_PER_SEC + rng.below(600) * W.TICKS_PER_SEC)
    lib_guid = new_guid() if server.lib else None
    folder = server.path.rsplit("\\", 1)[0] if server.path else ""
    if server.lib:
        write_typelib(lib_guid, server.lib, server.path, folder)
    vendor = vendor_word(server.prefix)
    entries = [(name, "control") for name in server.controls]
    entries += [(name, "plain") for name in description_nouns(server.n)]
    pages = ["%s Property Page" % c.replace(" Control", "") for c in server.controls][:server.pages]
    entries += [(name, "page") for name in pages]
    lib_count = len(entries) - len(pages) if server.lib_count is None else server.lib_count
    no_desc_from = len(entries) - server.no_desc
    for index, (noun, role) in enumerate(entries):
        lower = lowercase_some and rng.chance(8)
        clsid = new_guid(lower=lower)
        CLASSES.append((clsid, server))
        if product is None or not vendor or noun.startswith(vendor):
            desc = noun
        else:
            desc = "%s %s" % (server.prefix.replace(".", " "), noun)
        if role == "page" or (role == "plain" and rng.chance(15)):
            desc = desc if role == "page" else desc + " Class"
        base = CLSID + "\\" + clsid
        key = K(hklm, base)
        if index < no_desc_from:
            key.sz("", desc)
        write_class_server(base, server)
        if role == "control":
            K(hklm, base + "\\Control")
            K(hklm, base + "\\MiscStatus").sz("", "0")
            K(hklm, base + "\\MiscStatus\\1").sz("", "131473")
            K(hklm, base + "\\ToolboxBitmap32").sz("", "%s, %d" % (server.path, 1 + index))
            K(hklm, base + "\\Version").sz("", server.lib[1] if server.lib else "1.0")
        if server.lib and index < lib_count and role != "page":
            K(hklm, base + "\\TypeLib").sz("", lib_guid)
        write_progids(base, clsid, server, noun, desc, role, index)
        cats = []
        if role == "control":
            cats = ["controls"] + list(c for c in server.categories if c.startswith("safe"))
        elif role == "plain":
            cats = [c for c in server.categories if not c.startswith("safe")][:1 + index % 2]
        for cat in cats:
            K(hklm, base + "\\Implemented Categories\\" + CATEGORY[cat])


def write_class_server(base, server):
    if server.kind == "none":
        return
    path = '"%s"' % server.path if server.quoted else server.path
    if server.kind in ("inproc",):
        key = K(hklm, base + "\\InprocServer32")
        text = path
        if server.expand and path.startswith(SYS32):
            key.expand_sz("", "%SystemRoot%" + path[len(r"C:\Windows"):])
        else:
            key.sz("", text)
        key.sz("ThreadingModel", server.threading)
    else:
        K(hklm, base + "\\LocalServer32").sz("", path)
        if server.kind == "both":
            key = K(hklm, base + "\\InprocServer32")
            key.sz("", SYS32 + r"\ole32.dll")
            key.sz("ThreadingModel", "Both")
        elif rng.chance(50):
            K(hklm, base + "\\InprocHandler32").sz("", "ole32.dll")


def write_progids(base, clsid, server, noun, desc, role, index):
    mode = server.progids
    if not server.prefix or mode == "none" or role == "page":
        return
    if mode == "some" and index % 3 == 2:
        return
    word = "".join(w for w in noun.replace("-", " ").split() if w not in ("Control",)) or "Object"
    word = word.replace(server.prefix.replace(".", ""), "") or "Object"
    major = (server.lib[1].split(".")[0] if server.lib else "1")
    if not major.isdigit():
        major = str(int(major, 16))
    progid = "%s.%s.%s" % (server.prefix.replace(" ", ""), word, major)
    while progid.lower() in used_progids:
        word += "2"
        progid = "%s.%s.%s" % (server.prefix.replace(" ", ""), word, major)
    used_progids.add(progid.lower())
    K(hklm, base + "\\ProgID").sz("", progid)
    viprogid = None
    only_progid = mode == "progid" or (mode == "some" and index % 3 == 1) or index % 5 == 4
    if not only_progid:
        viprogid = progid.rsplit(".", 1)[0]
        K(hklm, base + "\\VersionIndependentProgID").sz("", viprogid)
    write_progid_keys(progid, clsid, desc, viprogid)


def write_progid_keys(progid, clsid, desc, viprogid):
    """The ProgID keys under the classes root that point back to the class."""
    key = K(hklm, r"Software\Classes" + "\\" + progid)
    key.sz("", desc)
    K(hklm, r"Software\Classes" + "\\" + progid + r"\CLSID").sz("", clsid)
    if viprogid:
        vkey = K(hklm, r"Software\Classes" + "\\" + viprogid)
        vkey.sz("", desc)
        K(hklm, r"Software\Classes" + "\\" + viprogid + r"\CLSID").sz("", clsid)
        K(hklm, r"Software\Classes" + "\\" + viprogid + r"\CurVer").sz("", progid)


def write_wow_classes():
    """A few 32-bit classes of the 32-bit products, in the 32-bit view of the classes."""
    for product, path, names in [
        ("Tundra Maps 2.0", PF86 + r"\Tundra Maps\tundramap.ocx", ["Tundra Map Control", "Tundra Route Planner"]),
        ("Plover Label Printer 3.1", PF86 + r"\Plover\Label Printer\plover.dll", ["Plover Label Layout"]),
    ]:
        clock.set(BY_NAME[product].time() + 90 * W.TICKS_PER_SEC)
        lib_guid = new_guid()
        write_typelib(lib_guid, (product.rsplit(" ", 1)[0] + " Type Library", "1.0"), path,
                      path.rsplit("\\", 1)[0])
        for name in names:
            clsid = new_guid()
            base = r"Software\Classes\Wow6432Node\CLSID" + "\\" + clsid
            K(hklm, base).sz("", name)
            key = K(hklm, base + "\\InprocServer32")
            key.sz("", path)
            key.sz("ThreadingModel", "Apartment")
            if name.endswith("Control"):
                K(hklm, base + "\\Control")
            K(hklm, base + "\\TypeLib").sz("", lib_guid)


# --- installer components -------------------------------------------------------------------

def write_components():
    """Components keyed by packed GUIDs; each value is named by the packed product code of a
    product that installed the component, its data the component's key path."""
    plan = []  # (key path, [products])
    servers_by_product = {}
    for s in SERVERS:
        if s.product and s.path:
            servers_by_product.setdefault(s.product, []).append(s.path)
    msi_products = [p for p in PRODUCTS if p.msi]
    for p in msi_products:
        paths = servers_by_product.get(p.name) or servers_by_product.get(p.key_name) or []
        main = paths[0] if paths else p.folder + "\\" + p.name.split()[0].lower() + ".exe"
        if p.name.startswith("Thistle"):
            main = p.folder + r"\thistlert140.dll"
        plan.append((main, [p]))
    # Components that several products share, and a few of a product's further files.
    shared = [
        (PF + r"\Common Files\Orrery Shared\orcore.dll",
         ["Orrery Shared Runtime 1.4 Update 2", "Orrery Planner 5.0"]),
        (PF + r"\Lumen Office\lumenui.dll", ["Lumen Writer 3", "Lumen Sheet 3", "Lumen Proofing Tools"]),
        (PF + r"\Lumen Office\Shared\lumenres.dll", ["Lumen Writer 3", "Lumen Sheet 3", "Lumen Proofing Tools"]),
        (SYS32 + r"\thistlecore.dll", ["Thistle C++ Runtime 2015 (x64)", "Basalt Database Engine 8"]),
        (r"C:\Windows\SysWOW64\thistlecore.dll", ["Thistle C++ Runtime 2015 (x86)", "Tundra Maps 2.0",
                                                    "Plover Label Printer 3.1"]),
        (PF + r"\Kestrel Mail\kmapi.dll", ["Kestrel Mail 2.8"]),
        (PF + r"\Fathom\Client\fathomagent.exe", ["Fathom SQL Client 12.0"]),
        (r"02:\Software\Orrery Systems\Planner\5.0\InstallPath", ["Orrery Planner 5.0"]),
        (r"01:\Software\Brindle & Hart\Accounting\Settings" + "\\", ["Brindle Accounting 2024"]),
    ]
    for path, names in shared:
        owners = [BY_NAME[n] for n in names]
        merged = False
        for i, (existing, who) in enumerate(plan):
            if existing == path:
                plan[i] = (existing, who + [o for o in owners if o not in who])
                merged = True
        if not merged:
            plan.append((path, owners))
    for path, owners in plan:
        comp = new_guid()
        clock.set(owners[0].time() + 30 * W.TICKS_PER_SEC)
        key = K(hklm, COMPONENTS + "\\" + pack_guid(comp))
        for owner in owners:
            key.sz(pack_guid(owner.code), path)
    # A component whose feature is advertised for one product: the value is there but empty.
    comp = new_guid()
    clock.set(BY_NAME["Garnet Help Viewer 1.1"].time() + 40 * W.TICKS_PER_SEC)
    K(hklm, COMPONENTS + "\\" + pack_guid(comp)).sz(
        pack_guid(BY_NAME["Garnet Help Viewer 1.1"].code), "")


# --- file types -----------------------------------------------------------------------------

NOTEPAD = r"%SystemRoot%\system32\NOTEPAD.EXE"


def file_type(root, ext, progid, content_type=None, perceived=None, open_with_progids=()):
    key = K(root, r"Software\Classes" + "\\" + ext)
    key.sz("", progid)
    if content_type:
        key.sz("Content Type", content_type)
    if perceived:
        key.sz("PerceivedType", perceived)
    for other in open_with_progids:
        K(root, r"Software\Classes" + "\\" + ext + r"\OpenWithProgids").none(other)


def verbs(root, progid, description, icon, commands, default=None, expand=True, curver=None):
    base = r"Software\Classes" + "\\" + progid
    key = K(root, base)
    key.sz("", description)
    if icon:
        icon_key = K(root, base + r"\DefaultIcon")
        if "%SystemRoot%" in icon:
            icon_key.expand_sz("", icon)
        else:
            icon_key.sz("", icon)
    if curver:
        K(root, base + r"\CurVer").sz("", curver)
    if default is not None:
        K(root, base + r"\shell").sz("", default)
    for verb, label, command in commands:
        vkey = K(root, base + r"\shell" + "\\" + verb)
        if label:
            vkey.sz("", label)
        ckey = K(root, base + r"\shell" + "\\" + verb + r"\command")
        if expand and "%SystemRoot%" in command:
            ckey.expand_sz("", command)
        else:
            ckey.sz("", command)


def write_file_types():
    clock.set(BASE_TIME + 40 * W.TICKS_PER_SEC)
    file_type(hklm, ".txt", "txtfile", "text/plain", "text", ["Lumen.Document.3"])
    file_type(hklm, ".log", "txtfile", "text/plain", "text")
    file_type(hklm, ".ini", "inifile")
    file_type(hklm, ".inf", "inffile")
    file_type(hklm, ".reg", "regfile")
    file_type(hklm, ".exe", "exefile", "application/x-msdownload")
    file_type(hklm, ".dll", "dllfile", "application/x-msdownload")
    file_type(hklm, ".ocx", "ocxfile")
    file_type(hklm, ".msi", "Msi.Package")
    verbs(hklm, "txtfile", "Text Document", r"%SystemRoot%\system32\imageres.dll,-102", [
        ("open", None, NOTEPAD + " %1"),
        ("print", None, NOTEPAD + " /p %1"),
        ("printto", None, NOTEPAD + ' /pt "%1" "%2" "%3" "%4"'),
    ])
    verbs(hklm, "inifile", "Configuration Settings", r"%SystemRoot%\system32\imageres.dll,-69", [
        ("open", None, NOTEPAD + " %1"),
        ("print", None, NOTEPAD + " /p %1"),
    ])
    verbs(hklm, "inffile", "Setup Information", r"%SystemRoot%\system32\imageres.dll,-69", [
        ("Install", "&Install", r'%SystemRoot%\System32\InfDefaultInstall.exe "%1"'),
        ("open", None, NOTEPAD + " %1"),
        ("print", None, NOTEPAD + " /p %1"),
    ], default="open")
    verbs(hklm, "regfile", "Registration Entries", r"%SystemRoot%\regedit.exe,1", [
        ("edit", "&Edit", NOTEPAD + ' "%1"'),
        ("open", "Mer&ge", 'regedit.exe "%1"'),
        ("print", None, NOTEPAD + ' /p "%1"'),
    ])
    verbs(hklm, "exefile", "Application", "%1", [
        ("open", None, '"%1" %*'),
        ("runas", None, '"%1" %*'),
    ])
    verbs(hklm, "dllfile", "Application Extension", r"%SystemRoot%\system32\imageres.dll,-67", [])
    verbs(hklm, "ocxfile", "ActiveX Control", r"%SystemRoot%\system32\imageres.dll,-67", [
        ("register", "&Register", r'%SystemRoot%\system32\regsvr32.exe "%1"'),
    ])
    verbs(hklm, "Msi.Package", "Windows Installer Package", r"%SystemRoot%\System32\msiexec.exe,0", [
        ("Open", "&Install", r'"%SystemRoot%\System32\msiexec.exe" /i "%1" %*'),
        ("Repair", "Re&pair", r'"%SystemRoot%\System32\msiexec.exe" /f "%1" %*'),
        ("runas", None, r'"%SystemRoot%\System32\msiexec.exe" /i "%1" %*'),
        ("Uninstall", "&Uninstall", r'"%SystemRoot%\System32\msiexec.exe" /x "%1" %*'),
    ])
    verbs(hklm, "Folder", "Folder", r"%SystemRoot%\System32\shell32.dll,3", [
        ("explore", "E&xplore", r"%SystemRoot%\Explorer.exe /e,/idlist,%I,%L"),
        ("open", "&Open", r"%SystemRoot%\Explorer.exe /idlist,%I,%L"),
    ], default="explore,open")

    # Types of the installed products.
    def product_time(name):
        clock.set(BY_NAME[name].time() + 120 * W.TICKS_PER_SEC)

    product_time("Lumen Writer 3")
    file_type(hklm, ".doc", "Lumen.Document", "application/msword")
    file_type(hklm, ".csv", "Lumen.Sheet.CSV", "text/csv", "text", ["txtfile"])
    writer = PF + r"\Lumen Office\lwriter.exe"
    verbs(hklm, "Lumen.Document", "Lumen Writer Document", writer + ",1", [], curver="Lumen.Document.3")
    verbs(hklm, "Lumen.Document.3", "Lumen Writer 3 Document", writer + ",1", [
        ("edit", "&Edit", '"%s" /edit "%%1"' % writer),
        ("new", "&New", '"%s" /n "%%1"' % writer),
        ("open", "&Open", '"%s" "%%1"' % writer),
        ("print", "&Print", '"%s" /p "%%1"' % writer),
        ("printto", None, '"%s" /pt "%%1" "%%2" "%%3" "%%4"' % writer),
    ], default="open,print")
    sheet = PF + r"\Lumen Office\lsheet.exe"
    verbs(hklm, "Lumen.Sheet.CSV", "Lumen Sheet Comma Separated Values", sheet + ",2", [
        ("open", "&Open", '"%s" "%%1"' % sheet),
        ("print", None, '"%s" /p "%%1"' % sheet),
    ])
    product_time("NimbusZip")
    file_type(hklm, ".zip", "NimbusZip.zip", "application/zip", "compressed")
    file_type(hklm, ".7z", "NimbusZip.7z")
    nzip = PF + r"\NimbusZip\nzip.exe"
    for progid, label in (("NimbusZip.zip", "NimbusZip ZIP archive"), ("NimbusZip.7z", "NimbusZip 7z archive")):
        verbs(hklm, progid, label, nzip + ",1", [
            ("extract", "E&xtract here", '"%s" x "%%1"' % nzip),
            ("open", None, '"%s" "%%1"' % nzip),
        ])
    product_time("Pellucid Viewer 1.6")
    viewer = PF + r"\Pellucid Viewer\pviewer.exe"
    for ext in (".png", ".jpg", ".gif"):
        file_type(hklm, ext, "Pellucid.Image", "image/" + ext[1:].replace("jpg", "jpeg"), "image")
    verbs(hklm, "Pellucid.Image", "Pellucid Image", viewer + ",0", [
        ("edit", None, r'"%SystemRoot%\system32\mspaint.exe" "%1"'),
        ("open", None, '"%s" "%%1"' % viewer),
        ("print", None, '"%s" /print "%%1"' % viewer),
    ])
    product_time("Halcyon PDF Reader 11")
    reader = PF + r"\Halcyon\Reader\halcyon.exe"
    file_type(hklm, ".pdf", "Halcyon.Document", "application/pdf", "document")
    verbs(hklm, "Halcyon.Document", "PDF Document", reader + ",1", [
        ("open", None, '"%s" "%%1"' % reader),
        ("print", None, '"%s" /p /h "%%1"' % reader),
        ("printto", None, '"%s" /t "%%1" "%%2" "%%3" "%%4"' % reader),
    ])
    product_time("CobaltPlayer")
    player = PF + r"\Cobalt Media Player\cobalt.exe"
    file_type(hklm, ".mp3", "Cobalt.Media", "audio/mpeg", "audio")
    verbs(hklm, "Cobalt.Media", "Cobalt Media File", player + ",3", [
        ("Enqueue", "Add to &playlist", '"%s" /add "%%1"' % player),
        ("open", "&Play", '"%s" "%%1"' % player),
    ], default="open")
    product_time("Skylark Browser 48.0 (x64 en-US)")
    browser = PF + r"\Skylark Browser\skylark.exe"
    for ext in (".htm", ".html"):
        file_type(hklm, ext, "SkylarkHTML", "text/html", "text")
    verbs(hklm, "SkylarkHTML", "Skylark HTML Document", browser + ",1", [
        ("open", None, '"%s" -url "%%1"' % browser),
    ])
    product_time("Gridlane")
    qorda = PF + r"\Gridlane\qorda.exe"
    file_type(hklm, ".qrd", "Gridlane.View")
    verbs(hklm, "Gridlane.View", "Gridlane custom view", qorda + ",0", [
        ("edit", "&Edit", NOTEPAD + " %1"),
        ("open", "&Open", '"%s" "%%1"' % qorda),
    ])
    K(hklm, r"Software\Classes\Folder\shell\Gridlane").sz("", "Show in &Gridlane")
    K(hklm, r"Software\Classes\Folder\shell\Gridlane\command").sz("", '"%s" "%%1"' % qorda)

    # Programs the shell's "Open with" lists can name.
    clock.set(BASE_TIME + 50 * W.TICKS_PER_SEC)
    apps = [
        ("notepad.exe", NOTEPAD + " %1"),
        ("wordpad.exe", r'"%ProgramFiles%\Windows NT\Accessories\WORDPAD.EXE" "%1"'),
        ("mspaint.exe", r'"%SystemRoot%\system32\mspaint.exe" "%1"'),
        ("lwriter.exe", '"%s" "%%1"' % writer),
        ("lsheet.exe", '"%s" "%%1"' % sheet),
        ("nzip.exe", '"%s" "%%1"' % nzip),
        ("pviewer.exe", '"%s" "%%1"' % viewer),
        ("qorda.exe", '"%s" "%%1"' % qorda),
        ("skylark.exe", '"%s" -url "%%1"' % browser),
    ]
    for exe, command in apps:
        key = K(hklm, r"Software\Classes\Applications" + "\\" + exe + r"\shell\open\command")
        if "%SystemRoot%" in command or "%ProgramFiles%" in command:
            key.expand_sz("", command)
        else:
            key.sz("", command)

    clsid_nimbus = [c for c, s in CLASSES if s.product == "NimbusZip"][0]
    clock.set(BY_NAME["NimbusZip"].time() + 130 * W.TICKS_PER_SEC)
    K(hklm, r"Software\Classes\*\shellex\ContextMenuHandlers\NimbusZip").sz("", clsid_nimbus)
    K(hklm, r"Software\Classes\Directory\shellex\ContextMenuHandlers\NimbusZip").sz("", clsid_nimbus)
    clsid_sable = [c for c, s in CLASSES if s.product == "Sable Antivirus"][0]
    clock.set(BY_NAME["Sable Antivirus"].time() + 130 * W.TICKS_PER_SEC)
    K(hklm, r"Software\Classes\*\shellex\ContextMenuHandlers\SableScan").sz("", clsid_sable)


# --- the rest of the machine ----------------------------------------------------------------

def write_machine():
    clock.set(BASE_TIME)
    nt = K(hklm, r"Software\Microsoft\Windows NT\CurrentVersion")
    nt.sz("CurrentVersion", "6.1")
    nt.sz("CurrentBuildNumber", "7601")
    nt.sz("CurrentBuild", "7601")
    nt.sz("CSDVersion", "Service Pack 1")
    nt.sz("CurrentType", "Multiprocessor Free")
    nt.sz("EditionID", "Professional")
    nt.sz("ProductName", "Windows 7 Professional")
    nt.sz("ProductId", "00371-223-4409481-86502")
    nt.sz("RegisteredOrganization", "Gridlane Demo")
    nt.sz("RegisteredOwner", "Demo User")
    nt.sz("SystemRoot", r"C:\Windows")
    nt.sz("PathName", r"C:\Windows")
    nt.sz("SoftwareType", "System")
    nt.dword("InstallDate", (BASE_TIME - W.TICKS_1601_TO_1970) // W.TICKS_PER_SEC)
    cv = K(hklm, r"Software\Microsoft\Windows\CurrentVersion")
    cv.sz("CommonFilesDir", PF + r"\Common Files")
    cv.sz("CommonFilesDir (x86)", PF86 + r"\Common Files")
    cv.expand_sz("DevicePath", r"%SystemRoot%\inf")
    cv.expand_sz("MediaPathUnexpanded", r"%SystemRoot%\Media")
    cv.sz("ProgramFilesDir", PF)
    cv.sz("ProgramFilesDir (x86)", PF86)
    cv.expand_sz("ProgramFilesPath", "%ProgramFiles%")
    cv.sz("ProgramW6432Dir", PF)
    wow = K(hklm, r"Software\Wow6432Node\Microsoft\Windows\CurrentVersion")
    wow.sz("CommonFilesDir", PF86 + r"\Common Files")
    wow.sz("ProgramFilesDir", PF86)
    K(hklm, r"System\CurrentControlSet\Control\ComputerName\ComputerName").sz("ComputerName", "DEMO-PC")
    env = K(hklm, r"System\CurrentControlSet\Control\Session Manager\Environment")
    env.expand_sz("ComSpec", r"%SystemRoot%\system32\cmd.exe")
    env.sz("NUMBER_OF_PROCESSORS", "2")
    env.sz("OS", "Windows_NT")
    env.expand_sz("Path", r"%SystemRoot%\system32;%SystemRoot%;%SystemRoot%\System32\Wbem;"
                  + PF + r"\NimbusZip")
    env.sz("PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS;.JS;.WSF")
    env.sz("PROCESSOR_ARCHITECTURE", "AMD64")
    env.expand_sz("TEMP", r"%SystemRoot%\Temp")
    env.expand_sz("TMP", r"%SystemRoot%\Temp")
    env.sz("windir", r"C:\Windows")
    clock.set(BY_NAME["Sable Antivirus"].time() + 200 * W.TICKS_PER_SEC)
    run = K(hklm, r"Software\Microsoft\Windows\CurrentVersion\Run")
    run.sz("Sable Antivirus", '"%s\\Sable\\Antivirus\\sabletray.exe" /startup' % PF)
    clock.set(BY_NAME["Marlin Backup Agent 7.3"].time() + 200 * W.TICKS_PER_SEC)
    run.sz("MarlinMonitor", PF + r"\Marlin\Backup\marlinmon.exe")
    for product, exe in (("Lumen Writer 3", "lwriter.exe"), ("Lumen Sheet 3", "lsheet.exe"),
                         ("Pellucid Viewer 1.6", "pviewer.exe"), ("Gridlane", "qorda.exe")):
        p = BY_NAME[product]
        clock.set(p.time() + 150 * W.TICKS_PER_SEC)
        key = K(hklm, r"Software\Microsoft\Windows\CurrentVersion\App Paths" + "\\" + exe)
        key.sz("", p.folder + "\\" + exe)
        key.sz("Path", p.folder)
    p = BY_NAME["Orrery Planner 5.0"]
    clock.set(p.time() + 160 * W.TICKS_PER_SEC)
    K(hklm, r"Software\Orrery Systems\Planner\5.0").sz("InstallPath", p.folder + "\\")
    p = BY_NAME["Gridlane"]
    clock.set(p.time() + 160 * W.TICKS_PER_SEC)
    K(hklm, r"Software\Pellam\Qorda").sz("InstallDir", p.folder)


def write_user():
    clock.set(ticks(2023, 3, 6, 8, 30))
    K(hkcu, r"Control Panel\Desktop").sz("Wallpaper", "").sz("WheelScrollLines", "3") \
        .sz("ScreenSaveActive", "1").sz("MenuShowDelay", "400")
    intl = K(hkcu, r"Control Panel\International")
    intl.sz("Locale", "00000409").sz("sCountry", "United States").sz("sDecimal", ".") \
        .sz("sShortDate", "M/d/yyyy").sz("sTimeFormat", "h:mm:ss tt")
    env = K(hkcu, "Environment")
    env.expand_sz("TEMP", r"%USERPROFILE%\AppData\Local\Temp")
    env.expand_sz("TMP", r"%USERPROFILE%\AppData\Local\Temp")

    # The per-user file-type choices of the shell: programs used to open each extension, most
    # recent first in MRUList. Some lists name letters that have no value, some hold values the
    # MRUList does not name, as real ones do after programs are removed.
    explorer = r"Software\Microsoft\Windows\CurrentVersion\Explorer"
    open_with = [
        (".txt", [("a", "notepad.exe"), ("b", "lwriter.exe"), ("c", "wordpad.exe"), ("d", "skylark.exe")], "bac"),
        (".log", [("a", "notepad.exe")], "a"),
        (".ini", [("a", "notepad.exe")], "ab"),
        (".csv", [("a", "lsheet.exe"), ("b", "notepad.exe")], "ab"),
        (".png", [("a", "pviewer.exe"), ("b", "mspaint.exe")], "ba"),
        (".jpg", [("a", "pviewer.exe")], "a"),
        (".zip", [("a", "nzip.exe")], "a"),
        (".doc", [("a", "wordpad.exe"), ("b", "lwriter.exe")], "ba"),
        (".qrd", [("a", "qorda.exe"), ("b", "notepad.exe")], "ab"),
        (".reg", [("a", "notepad.exe")], "a"),
    ]
    clock.set(ticks(2025, 11, 3, 14, 5))
    for ext, programs, mru in open_with:
        key = K(hkcu, explorer + r"\FileExts" + "\\" + ext + r"\OpenWithList")
        for letter, exe in programs:
            key.sz(letter, exe)
        key.sz("MRUList", mru)
    K(hkcu, explorer + r"\FileExts\.txt\OpenWithProgids").none("txtfile").none("Lumen.Document.3")
    K(hkcu, explorer + r"\FileExts\.csv\OpenWithProgids").none("Lumen.Sheet.CSV")

    # Recent files of the common file dialogs. LastVisitedMRU entries hold a program name and
    # a folder in two-byte characters; the OpenSaveMRU lists hold paths.
    comdlg = explorer + r"\ComDlg32"
    clock.set(ticks(2026, 10, 20, 10, 0))
    visited = [
        ("a", "lwriter.exe", USERPROFILE + r"\Documents\Letters"),
        ("b", "notepad.exe", r"C:\Notes"),
        ("c", "qorda.exe", USERPROFILE + r"\Documents\Gridlane views"),
        ("d", "lsheet.exe", r"D:\Finance\2026"),
        ("e", "nzip.exe", USERPROFILE + r"\Downloads"),
    ]
    key = K(hkcu, comdlg + r"\LastVisitedMRU")
    for letter, exe, folder in visited:
        key.binary(letter, (exe + "\0" + folder + "\0").encode("utf-16-le"))
    key.sz("MRUList", "cbdae")
    mru_lists = [
        ("", [USERPROFILE + r"\Documents\Letters\to the bank.doc", r"C:\Tools\app.ini",
              r"C:\tools\readme.txt", r"D:\Finance\2026\march.csv"]),
        ("*", [r"C:\Tools\app.ini", r"C:\tools\readme.txt", USERPROFILE + r"\Downloads\nimbus-cloud-1.2.msi",
               r"C:\Notes\todo.txt"]),
        ("exe", [USERPROFILE + r"\Downloads\heron-ftp-3.4-setup.exe", r"\\fileserver\deploy\tools\sync.exe"]),
        ("msi", [USERPROFILE + r"\Downloads\nimbus-cloud-1.2.msi", r"\\fileserver\deploy\orrery\planner50\planner.msi",
                 r"D:\Builds\Installers\garnet-help-1.1.msi"]),
        ("dll", [PF + r"\Tessera\Charting\tschart.ocx"]),
        ("doc", [USERPROFILE + r"\Documents\Letters\to the bank.doc",
                 USERPROFILE + r"\Documents\Letters\Landlord.doc"]),
        ("zip", [USERPROFILE + r"\Downloads\fonts.zip"]),
        ("qrd", [USERPROFILE + r"\Documents\Gridlane views\controls.qrd",
                 USERPROFILE + r"\Documents\Gridlane views\builds.qrd", r"D:\Builds\Installers\msi.qrd"]),
        ("txt", [r"C:\Notes\todo.txt"]),
    ]
    for sub, paths in mru_lists:
        key = K(hkcu, comdlg + r"\OpenSaveMRU" + ("\\" + sub if sub else ""))
        letters = "abcdefghij"[:len(paths)]
        for letter, path in zip(letters, paths):
            key.sz(letter, path)
        key.sz("MRUList", letters[::-1])

    # The registry editor: where it was last, and the user's favorites.
    clock.set(ticks(2026, 11, 2, 16, 45))
    applets = r"Software\Microsoft\Windows\CurrentVersion\Applets\Regedit"
    K(hkcu, applets).sz("LastKey", r"My Computer\HKEY_LOCAL_MACHINE\SOFTWARE\Classes\CLSID") \
        .dword("View", 0)
    fav = K(hkcu, applets + r"\Favorites")
    fav.sz("Installed software", r"My Computer\HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall")
    fav.sz("Class IDs", r"My Computer\HKEY_CLASSES_ROOT\CLSID")
    fav.sz("Components", r"My Computer\HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion"
           r"\Installer\UserData\S-1-5-18\Components")
    fav.sz("Type libraries", r"My Computer\HKEY_CLASSES_ROOT\TypeLib")
    fav.sz("32-bit software", r"My Computer\HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows"
           r"\CurrentVersion\Uninstall")
    fav.sz("Run at logon", r"My Computer\HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run")

    # A product installed for this user only, with its own classes and autostart entry.
    clock.set(ticks(2025, 12, 8, 11, 20))
    egret = USERPROFILE + r"\AppData\Local\Egret Sync"
    key = K(hkcu, UNINSTALL + r"\EgretSync")
    key.sz("DisplayName", "Egret Sync Client 3.3").sz("DisplayVersion", "3.3.0").sz("Publisher", "Egret Cloud") \
        .sz("InstallLocation", egret + "\\").sz("InstallDate", "20251208") \
        .sz("UninstallString", '"%s\\egretsync.exe" --uninstall' % egret).dword("NoModify", 1)
    K(hkcu, r"Software\Microsoft\Windows\CurrentVersion\Run").sz("Egret Sync", '"%s\\egretsync.exe" /background' % egret)
    for name in ("Egret Sync Overlay Handler", "Egret Sync Context Menu"):
        clsid = new_guid()
        base = r"Software\Classes\CLSID" + "\\" + clsid
        K(hkcu, base).sz("", name)
        ikey = K(hkcu, base + r"\InprocServer32")
        ikey.sz("", egret + r"\egretshell.dll")
        ikey.sz("ThreadingModel", "Apartment")
    K(hkcu, r"Software\Classes\.egret").sz("", "Egret.SyncLink")
    verbs(hkcu, "Egret.SyncLink", "Egret Sync Link", egret + r"\egretsync.exe,1", [
        ("open", None, '"%s\\egretsync.exe" --open "%%1"' % egret),
    ])


def write_default_user():
    clock.set(ticks(2023, 3, 6, 8, 10))
    intl = K(hkus_default, r"Control Panel\International")
    intl.sz("Locale", "00000409").sz("sCountry", "United States").sz("sShortDate", "M/d/yyyy")
    env = K(hkus_default, "Environment")
    env.expand_sz("TEMP", r"%USERPROFILE%\AppData\Local\Temp")
    env.expand_sz("TMP", r"%USERPROFILE%\AppData\Local\Temp")
    shell = r"Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"
    key = K(hkus_default, shell)
    for name, rel in (("AppData", r"AppData\Roaming"), ("Desktop", "Desktop"), ("Favorites", "Favorites"),
                      ("Local AppData", r"AppData\Local"), ("Personal", "Documents"),
                      ("Recent", r"AppData\Roaming\Microsoft\Windows\Recent"),
                      ("Templates", r"AppData\Roaming\Microsoft\Windows\Templates")):
        key.expand_sz(name, "%USERPROFILE%\\" + rel)


def build():
    write_categories()
    write_machine()
    write_products()
    for server in SERVERS:
        write_server(server, lowercase_some=server.product is None)
    write_wow_classes()
    write_components()
    write_file_types()
    write_user()
    write_default_user()


def main(argv):
    out_dir = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    build()
    files = {
        "system.reg": W.save(hklm, r"REGISTRY\\Machine"),
        "user.reg": W.save(hkcu, r"REGISTRY\\User\\S-1-5-21-0-0-0-1000"),
        "userdef.reg": W.save(hkus_default, r"REGISTRY\\User\\.Default"),
    }
    for name, text in files.items():
        path = os.path.join(out_dir, name)
        tmp = path + ".tmp"
        with open(tmp, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        os.replace(tmp, path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
