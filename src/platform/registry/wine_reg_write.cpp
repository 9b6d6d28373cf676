/*
 * Turns a registry tree into the text of a Wine registry file, built up in one string. Header
 * lines come first, then the keys depth first, with a key line, option lines and values for those
 * that have a section. The type and data of a value decide whether it goes out as a string, a
 * dword or hex bytes. On request the byte range of each section is noted along the way, which
 * WineRegStore::save passes to its new index together with the text.
 */
#include "platform/registry/wine_reg_write.h"

#include "platform/registry/wine_reg_escape.h"

namespace qorda::winereg {
namespace {

constexpr uint32_t kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4, kRegMultiSz = 7;

// count tracks the width of the line being written; only the hex form uses it, to decide where to
// break.
void dumpValue(std::string& out, const Value& v) {
    size_t count;
    if (!v.name.empty()) {
        out += '"';
        count = 1 + dumpEscaped(out, v.name, "\"\"", false);
        out += "\"=";
        count += 2;
    } else {
        out += "@=";
        count = 2;
    }
    const std::string& d = v.data;
    switch (v.type) {
        case kRegSz:
        case kRegExpandSz:
        case kRegMultiSz:
            // Only terminated strings are written as strings; anything else as hex.
            if (d.size() >= 2 && d.size() % 2 == 0 && d[d.size() - 1] == 0 && d[d.size() - 2] == 0) {
                if (v.type != kRegSz) {
                    out += "str(";
                    appendHex(out, v.type, 0);
                    out += "):";
                }
                out += '"';
                dumpEscaped(out, unitsOfBytes(d), "\"\"", true);
                out += "\"\n";
                return;
            }
            break;
        case kRegDword:
            if (d.size() == 4) {
                // Little-endian: bytes 01 02 00 00 give 0x00000201. The uint8_t casts keep bytes
                // from 0x80 up from being sign-extended into the higher ones.
                const uint32_t dw = static_cast<uint8_t>(d[0]) | static_cast<uint8_t>(d[1]) << 8 |
                                    static_cast<uint8_t>(d[2]) << 16 |
                                    static_cast<uint32_t>(static_cast<uint8_t>(d[3])) << 24;
                out += "dword:";
                appendHex(out, dw, 8);
                out += '\n';
                return;
            }
            break;
        default:
            break;
    }
    // Also reached by strings without a terminator and dwords not four bytes long; the type in
    // parentheses keeps them apart from binary, as in hex(4): for a short dword.
    const size_t before = out.size();
    if (v.type == kRegBinary) {
        out += "hex:";
    } else {
        out += "hex(";
        appendHex(out, v.type, 0);
        out += "):";
    }
    count += out.size() - before;
    for (size_t i = 0; i < d.size(); ++i) {
        appendHex(out, static_cast<uint8_t>(d[i]), 2);
        count += 2;
        if (i + 1 < d.size()) {
            out += ',';
            // After "@=hex:" (6) each byte adds 3, so the 24th brings 78 and breaks the line; the
            // last byte has no comma, so no continuation is left open.
            if (++count > 76) {
                out += "\\\n  ";
                count = 2;
            }
        }
    }
    out += '\n';
}

}  // namespace

std::string writeWineRegistry(const Tree& tree, std::vector<Section>* sections) {
    std::string out = "WINE REGISTRY Version 2\n";
    if (tree.relativeTo()) out += ";; All keys relative to " + *tree.relativeTo() + "\n";
    if (tree.arch()) out += "\n#arch=" + *tree.arch() + "\n";
    // Depth first, subkeys in their order; a stack instead of recursion, since a hostile file
    // can nest keys as deep as it is long.
    std::vector<KeyId> todo{kRootKey};
    std::vector<KeyId> chain;
    while (!todo.empty()) {
        const KeyId id = todo.back();
        todo.pop_back();
        const Key& k = tree.key(id);
        if (tree.hasSection(id)) {
            out += '\n';
            // The previous section ends where this key line begins.
            if (sections && !sections->empty()) sections->back().end = static_cast<uint32_t>(out.size());
            out += '[';
            chain.clear();
            // Collected from the key upwards and written backwards: Wine, Software becomes
            // [Software\\Wine].
            for (KeyId p = id; p != kRootKey; p = tree.key(p).parent) chain.push_back(p);
            for (size_t i = chain.size(); i-- > 0;) {
                dumpEscaped(out, tree.key(chain[i]).name, "[]", false);
                if (i) out += "\\\\";
            }
            out += "] " + std::to_string(k.seconds) + "\n";
            // Starts past the key line; the end stays 0 until the next section or the end of the
            // text sets it.
            if (sections) sections->push_back({id, static_cast<uint32_t>(out.size()), 0});
            if (k.hasTime) {
                out += "#time=";
                appendHex(out, k.modif >> 32, 0);
                appendHex(out, k.modif & 0xFFFFFFFFu, 8);
                out += '\n';
            }
            if (k.keyClass) {
                out += "#class=\"";
                dumpEscaped(out, *k.keyClass, "\"\"", false);
                out += "\"\n";
            }
            if (k.link) out += "#link\n";
            for (const Value& v : k.values) dumpValue(out, v);
        }
        // Pushed last to first, so that the first subkey is popped next. Keys without a section
        // still pass on their subkeys.
        for (size_t i = k.subkeys.size(); i-- > 0;) todo.push_back(k.subkeys[i]);
    }
    if (sections && !sections->empty()) sections->back().end = static_cast<uint32_t>(out.size());
    return out;
}

}  // namespace qorda::winereg
