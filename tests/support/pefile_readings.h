// Debian's pefile as an independent reader of version resources, for tests that compare ours
// with it.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "support/run_process.h"
#include "support/temp_tree.h"
#include "support/tool_output.h"

namespace qorda::test {

// For every PE file below dir: its path (dir joined with the subfolders and the name), the
// FileDescription and the fixed file version "a.b.c.d" ("" when there is none).
inline std::map<std::string, std::pair<std::string, std::string>> pefileReadings(const std::string& dir) {
    const TempTree scripts("pefile");
    const std::string script = scripts.file("readings.py", R"(import pefile, os, sys
for root, _, files in os.walk(sys.argv[1]):
    for name in sorted(files):
        path = os.path.join(root, name)
        try:
            pe = pefile.PE(path, fast_load=True)
        except pefile.PEFormatError:
            continue
        pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_RESOURCE']])
        desc = b''
        for info in getattr(pe, 'FileInfo', None) or []:
            for entry in info:
                if entry.Key == b'StringFileInfo' and entry.StringTable and not desc:
                    desc = entry.StringTable[0].entries.get(b'FileDescription', b'')
        ver = ''
        if hasattr(pe, 'VS_FIXEDFILEINFO'):
            f = pe.VS_FIXEDFILEINFO[0]
            ver = '%d.%d.%d.%d' % (f.FileVersionMS >> 16, f.FileVersionMS & 0xFFFF, f.FileVersionLS >> 16, f.FileVersionLS & 0xFFFF)
        print(path + '\t' + desc.decode('latin-1') + '\t' + ver)
)");
    std::map<std::string, std::pair<std::string, std::string>> readings;
    for (const std::string& line : textLines(toolOutput({"/usr/bin/python3", script, dir}))) {
        const auto f = tabFields(line);
        if (f.size() == 3) readings[f[0]] = {f[1], f[2]};
    }
    return readings;
}

}  // namespace qorda::test
