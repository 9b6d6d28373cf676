#include "engine/registered_controls.h"

#include <array>
#include <vector>

#include "engine/view_fill.h"  // kMaxRowKeys
#include "platform/registry/registry_ops.h"
#include "platform/text/text_helpers.h"

namespace qorda {

void ProperPath(std::string& path) {
    for (char& ch : path) ch = toLowerAscii(ch);
    if (!path.empty() && path[0] == '"') path = path.size() >= 2 ? path.substr(1, path.size() - 2) : "";
    bool start = true;
    for (char& ch : path) {
        if (start) ch = toUpperAscii(ch);
        start = ch == '\\';
    }
}

namespace {

// Whether text holds two characters or more (utf8Length(text) > 1), without counting them all.
bool twoOrMoreChars(std::string_view text) {
    return utf8PrefixBytes(text, 1) < text.size();
}

}  // namespace

std::string registeredControlsCaption(const std::string& computer, bool detailed) {
    const std::string suffix = computer.empty() ? "" : " on " + computer;
    return (detailed ? "Registered controls and ActiveX classes" : "Registered controls") + suffix;
}

int FillClasses(Grid& grid, Computers& computers, const std::string& computer, bool detailed,
                const std::function<void()>& shaped) {
    struct Col {
        const char* header;
        int width;
    };
    static constexpr Col kCols[6] = {{"#", 400},       {"Description", 3500}, {"Registered file", 4600},
                                     {"CLS-ID", 3600}, {"ActX", 450},         {"TypeLib", 3600}};
    grid.setCols(detailed ? 6 : 4);
    grid.setRows(1);
    const int cols = grid.Cols();
    for (int c = 0; c < cols; ++c) {
        grid.setColWidth(c, kCols[c].width);
        grid.setTextMatrix(0, c, kCols[c].header);
    }
    shaped();

    std::vector<std::string> classes(1);
    const std::string clsid = "software\\classes\\clsid";
    ListedKey listed(computers, computer, clsid);
    const int keys = listed.subkeys(classes, kMaxRowKeys);
    grid.setRows(keys + 1);
    shaped();

    int n = 0;
    for (int i = 1; i <= keys; ++i) {
        std::string& c = classes[i];
        // The class's key, opened once for the default values of it and of its subkeys.
        RowKey key(listed, c, static_cast<size_t>(i));
        std::string typeLib = key.value("TypeLib\\");
        std::string flag = key.value("Control\\") == "?" ? "Ctl" : "";
        if (flag.empty() && !(detailed && twoOrMoreChars(typeLib))) continue;
        // A missing default value or type library shows as an empty cell, not as the layer's marker.
        std::string description = key.value("");
        if (description == kUnreadableValue || description == kMissingKey) description.clear();
        if (typeLib == kUnreadableValue || typeLib == kMissingKey) typeLib.clear();
        std::string file = key.value("InProcServer32\\");
        if (!twoOrMoreChars(file)) file.clear();
        if (file.empty()) {
            flag = flag.empty() ? " Svr" : "C S";
            file = key.value("LocalServer32\\");
            if (!twoOrMoreChars(file)) file.clear();
        }
        if (file.empty()) continue;
        ++n;
        ProperPath(file);
        std::array<std::string, 6> record = {std::to_string(n), std::move(description), std::move(file),
                                             std::move(c),      std::move(flag),        std::move(typeLib)};
        for (int col = 0; col < cols; ++col) grid.setTextMatrix(n, col, std::move(record[col]));
    }
    grid.setRows(n + 1);
    return n;
}

}  // namespace qorda
