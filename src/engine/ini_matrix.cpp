// An INI file as a matrix: one row per section in file order, one column per distinct key (letter
// case ignored, in order of first appearance), %name% references resolved from [Strings].
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/view_fill.h"
#include "platform/ini/ini_file.h"
#include "platform/text/text_helpers.h"

namespace qorda {

void ViewFill::FillIniMatrix(const std::string& path) {
    RunningScope mark(running_);
    flexFilled = kFilling;
    FlxList.beginUpdate();
    ui_.setWaitCursor(true);
    main_.menus.cancelVisible = true;

    const std::vector<std::string> sections = ListIniSections(path);
    FlxList.setCols(2);
    FlxList.setRows(1);
    FlxList.setColWidth(0, 1200);
    int K = 0;
    size_t L = 0;
    const std::string nul(1, '\0');
    // [Strings] entries by lower-case key; the first of equal keys answers.
    std::unordered_map<std::string, std::string> strings;
    for (const std::string& entry : SplitToList(ReadIniSection(path, "Strings"), nul))
        strings.emplace(toLowerAscii(IniLineKey(entry)), IniLineValue(entry));
    // Key columns by lower-case key, so a lookup does not scan the headings.
    std::unordered_map<std::string, int> keyColumns;

    for (size_t i = 0; i < sections.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        if (r % 10 == 0) {
            FlxList.flushUpdates();
            ui_.yield();
            if (closed) {
                FlxList.endUpdate();
                return;
            }
            if (flexFilled != kFilling) break;
        }
        FlxList.setRows(r + 1);
        FlxList.setTextMatrix(r, 0, sections[i]);
        if (toLowerAscii(sections[i]) == "strings") continue;
        for (const std::string& entry : SplitToList(ReadIniSection(path, sections[i]), nul)) {
            const std::string key = IniLineKey(entry);
            const std::string folded = toLowerAscii(key);
            int c;
            auto found = keyColumns.find(folded);
            if (found != keyColumns.end()) {
                c = found->second;
            } else {
                c = K + 1;
                if (c >= FlxList.Cols()) FlxList.setCols(c + 1);
                K = c;
                keyColumns.emplace(folded, c);
                FlxList.setTextMatrix(0, c, key);
                L = utf8Length(key);
            }
            std::string value = IniLineValue(entry);
            L = std::max(L, utf8Length(value));
            FlxList.setColWidth(c, static_cast<int>(64 * L + 420));
            if (value.size() >= 2 && value.front() == '%' && value.back() == '%') {
                auto s = strings.find(toLowerAscii(value.substr(1, value.size() - 2)));
                if (s != strings.end()) value = s->second;
            }
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value.pop_back();
                value.erase(0, 1);
            }
            if (value.empty()) value = "-";
            FlxList.setTextMatrix(r, c, value);
        }
        if (r % 10 == 0) {
            FlexResize();
            repaint();
        }
    }
    FlxList.endUpdate();
    ui_.setWaitCursor(false);
    flexFilled = kFilledAscending;
    main_.menus.cancelVisible = false;
}

}  // namespace qorda
