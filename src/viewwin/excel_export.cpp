#include "viewwin/excel_export.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace qorda {
namespace {

namespace fs = std::filesystem;

// One private folder per run, made on first use.
std::string runExportFolder() {
    static std::string folder = [] {
        std::error_code ec;
        std::string tmpl = (fs::temp_directory_path(ec) / "qorda-export-XXXXXX").string();
        return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    }();
    return folder;
}

}  // namespace

std::vector<std::string> exportFolders(const ExcelLink& link, const std::string& besideFile) {
    std::vector<std::string> r;
    std::error_code ec;
    for (const std::string& f : link.userFolders())
        if (!f.empty() && fs::is_directory(f, ec)) r.push_back((fs::path(f) / "Gridlane exports").string());
    if (!link.userFolders().empty() && !besideFile.empty() && besideFile[0] == '/') {
        const fs::path p(besideFile);
        r.push_back(fs::is_directory(p, ec) ? p.string() : p.parent_path().string());
    }
    if (std::string run = runExportFolder(); !run.empty()) r.push_back(run);
    return r;
}

std::string freshWorkbookPath(const std::string& folder, const std::string& name) {
    std::error_code ec;
    std::string path = (fs::path(folder) / (name + ".xlsx")).string();
    for (int n = 2; fs::exists(fs::symlink_status(path, ec)) && n < 10000; ++n)
        path = (fs::path(folder) / (name + " (" + std::to_string(n) + ").xlsx")).string();
    return path;
}

}  // namespace qorda
