// Generated registries for bench/compare: for each N given, a Wine prefix (wine-N) and a folder of
// hives (hive-N/SOFTWARE) whose Uninstall key holds N products and whose class list holds N
// classes, half of them controls. The same N always gives the same bytes: no clock, no randomness.
// The Wine file is written by the program's own writer, so it is laid out as Wine lays it out.
// "siblings-N" is a Wine prefix whose Software\Big holds N keys of one value each (78 bytes a
// key), the file of the one-value figure.
//
//     make_registries OUT N... [--siblings N]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/regf/hive_builder.h"
#include "platform/registry/wine_reg_escape.h"
#include "platform/registry/wine_reg_format.h"
#include "platform/registry/wine_reg_write.h"

namespace {

namespace fs = std::filesystem;
using qorda::regf::BuildKey;
using qorda::regf::BuildValue;

constexpr uint32_t kSz = 1, kDword = 4;
constexpr uint32_t kSeconds = 1797896619;          // a fixed key time
constexpr uint64_t kTicks = 0x1dd91a51af8082eULL;  // the same in 100 ns units since 1601

std::string guid(unsigned kind, unsigned i) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-4%03X-8%03X-%012llX}", i * 2654435761u, kind, i % 4096,
                  (i >> 12) % 4096, static_cast<unsigned long long>(i) * 40503u);
    return buf;
}

std::string format(const char* f, unsigned a, unsigned b = 0, unsigned c = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

BuildValue sz(std::string name, const std::string& text) {
    std::u16string units = qorda::winereg::utf8ToUtf16(text);
    units += u'\0';
    return {std::move(name), kSz, qorda::winereg::bytesOfUnits(units)};
}

BuildValue dword(std::string name, uint32_t v) {
    return {std::move(name), kDword,
            std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                        static_cast<char>(v >> 24)}};
}

std::vector<BuildValue> product(unsigned i) {
    return {sz("DisplayName", format("Product %05u by Vendor %02u", i, i % 37)),
            sz("DisplayVersion", format("%u.%u.%u", i % 9 + 1, i % 13, i)),
            sz("Publisher", format("Vendor %02u Software Ltd.", i % 37)),
            sz("InstallLocation", format("C:\\Program Files\\Vendor %02u\\Product %05u\\", i % 37, i)),
            sz("UninstallString", "MsiExec.exe /X" + guid(1, i)),
            sz("InstallDate", format("2026%02u%02u", i % 12 + 1, i % 28 + 1)),
            dword("Version", (i % 9 + 1) << 24 | (i % 65536))};
}

BuildKey control(unsigned i) {
    BuildKey k{guid(2, i), {sz("", format("Control %05u Class", i))}, {}};
    k.subkeys.push_back(
        {"InprocServer32",
         {sz("", format("C:\\windows\\system32\\ctl%05u.dll", i)), sz("ThreadingModel", "Apartment")},
         {}});
    k.subkeys.push_back({"ProgID", {sz("", format("Vendor.Control%05u.1", i))}, {}});
    if (i % 2 == 0) k.subkeys.push_back({"Control", {}, {}});
    if (i % 3 == 0) k.subkeys.push_back({"TypeLib", {sz("", guid(3, i))}, {}});
    return k;
}

BuildKey& child(BuildKey& parent, const std::string& name) {
    for (BuildKey& k : parent.subkeys)
        if (k.name == name) return k;
    parent.subkeys.push_back({name, {}, {}});
    return parent.subkeys.back();
}

// The SOFTWARE key of a machine with n products and n classes.
BuildKey software(unsigned n) {
    BuildKey root{"SOFTWARE", {}, {}};
    BuildKey& version = child(child(child(root, "Microsoft"), "Windows NT"), "CurrentVersion");
    version.values = {sz("CurrentVersion", "6.1"), sz("CurrentBuildNumber", "7601")};
    BuildKey& uninstall =
        child(child(child(child(root, "Microsoft"), "Windows"), "CurrentVersion"), "Uninstall");
    BuildKey& classes = child(child(root, "Classes"), "CLSID");
    for (unsigned i = 0; i < n; ++i) {
        uninstall.subkeys.push_back({guid(1, i), product(i), {}});
        classes.subkeys.push_back(control(i));
    }
    return root;
}

void addToTree(qorda::winereg::Tree& tree, qorda::winereg::KeyId parent, const BuildKey& k) {
    using namespace qorda::winereg;
    const KeyId id = tree.addSubkey(parent, utf8ToUtf16(k.name), kSeconds, kTicks, true);
    for (const BuildValue& v : k.values) tree.setValue(id, {utf8ToUtf16(v.name), v.type, v.data});
    for (const BuildKey& s : k.subkeys) addToTree(tree, id, s);
}

void write(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
}

std::string wineFile(const std::string& relativeTo, const BuildKey* software) {
    qorda::winereg::Tree tree;
    tree.setRelativeTo(relativeTo);
    tree.setArch("win64");
    const qorda::winereg::KeyId sw =
        tree.addSubkey(qorda::winereg::kRootKey, u"Software", kSeconds, kTicks, true);
    if (software)
        for (const BuildKey& k : software->subkeys) addToTree(tree, sw, k);
    else
        tree.setValue(sw, {u"", kSz, std::string("\0\0", 2)});
    return qorda::winereg::writeWineRegistry(tree);
}

}  // namespace

// A prefix whose Software\Big holds n keys, Key0000000 on, each with the value "Value".
void writeSiblings(const fs::path& wine, unsigned n) {
    using namespace qorda::winereg;
    Tree tree;
    tree.setRelativeTo("\\\\Machine");
    tree.setArch("win64");
    const KeyId big = tree.addSubkey(tree.addSubkey(kRootKey, u"Software", kSeconds, kTicks, true), u"Big",
                                     kSeconds, kTicks, true);
    for (unsigned i = 0; i < n; ++i) {
        const KeyId k = tree.addSubkey(big, utf8ToUtf16(format("Key%07u", i)), kSeconds, kTicks, true);
        const BuildValue v = sz("Value", std::to_string(i));
        tree.setValue(k, {u"Value", v.type, v.data});
    }
    fs::create_directories(wine);
    write(wine / "system.reg", writeWineRegistry(tree));
    write(wine / "user.reg", wineFile("\\\\User\\\\S-1-5-21-0-0-0-1000", nullptr));
    write(wine / "userdef.reg", wineFile("\\\\User\\\\.Default", nullptr));
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_registries OUT N... [--siblings N]\n");
        return 2;
    }
    const fs::path out = argv[1];
    for (int a = 2; a < argc; ++a) {
        if (std::string(argv[a]) == "--siblings" && a + 1 < argc) {
            const unsigned n = static_cast<unsigned>(std::strtoul(argv[++a], nullptr, 10));
            writeSiblings(out / ("siblings-" + std::to_string(n)), n);
            continue;
        }
        const unsigned n = static_cast<unsigned>(std::strtoul(argv[a], nullptr, 10));
        const BuildKey sw = software(n);
        const fs::path wine = out / ("wine-" + std::to_string(n));
        const fs::path hives = out / ("hive-" + std::to_string(n));
        fs::create_directories(wine);
        fs::create_directories(hives);
        write(wine / "system.reg", wineFile("\\\\Machine", &sw));
        write(wine / "user.reg", wineFile("\\\\User\\\\S-1-5-21-0-0-0-1000", nullptr));
        write(wine / "userdef.reg", wineFile("\\\\User\\\\.Default", nullptr));
        write(hives / "SOFTWARE", qorda::regf::buildHive(sw));
    }
    return 0;
}
