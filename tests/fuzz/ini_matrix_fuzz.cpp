// An INI matrix of arbitrary bytes: one row per section, headings that differ without regard to
// case, and cells that are never empty where a key was written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "engine/view_fill.h"
#include "platform/ini/ini_cache.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/computers.h"
#include "platform/scripted_ui_host.h"
#include "platform/text/text_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/qorda_ini_matrix_fuzz_" + std::to_string(::getpid()) + ".inf";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    qorda::forgetIniDocument(path);

    qorda::ScriptedUiHost ui;
    qorda::ViewSettings settings;
    qorda::MatchList matches;
    qorda::Computers computers;
    qorda::Grid g;
    // The fill says it finished as often as it said it started.
    struct Running : qorda::FillObserver {
        int depth = 0;
        void fillStarted() override { ++depth; }
        void fillFinished() override { --depth; }
    } running;
    qorda::ViewFill view(ui, g, matches, computers, settings, &running);
    view.FillIniMatrix(path);
    if (g.Rows() != static_cast<int>(qorda::ListIniSections(path).size()) + 1) std::abort();
    if (view.state().fill != qorda::FillState::Ascending || running.depth != 0) std::abort();
    std::set<std::string> headings;
    for (int c = 1; c < g.Cols(); ++c)
        if (!headings.insert(qorda::toLowerAscii(g.TextMatrix(0, c))).second) std::abort();
    for (int r = 1; r < g.Rows(); ++r)
        if (qorda::toLowerAscii(g.TextMatrix(r, 0)) == "strings")
            for (int c = 1; c < g.Cols(); ++c)
                if (!g.TextMatrix(r, c).empty()) std::abort();
    return 0;
}
