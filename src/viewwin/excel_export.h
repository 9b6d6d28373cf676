// The settings of a view's export to a spreadsheet and the run's sheet counter.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qorda {

// Export settings and the sheet counter (never reset during a run).
class ExcelLink {
  public:
    // Where workbooks go; "" = see exportFolders().
    const std::string& folder() const { return folder_; }
    void setFolder(std::string folder) { folder_ = std::move(folder); }
    // Whether each workbook is handed to the desktop's spreadsheet application.
    bool openWithDesktop() const { return openWithDesktop_; }
    void setOpenWithDesktop(bool open) { openWithDesktop_ = open; }
    // The user's own folders, best first (documents, downloads): the desktop program puts its
    // workbooks where the user finds them, never over an earlier one.
    const std::vector<std::string>& userFolders() const { return userFolders_; }
    void setUserFolders(std::vector<std::string> folders) { userFolders_ = std::move(folders); }
    // The number of the next workbook's sheet ("Gridlane1", "Gridlane2", ...); a workbook that
    // could not be written does not use its number up.
    int nextSheet() const { return sheetsWritten_ + 1; }
    void sheetWritten() { ++sheetsWritten_; }

  private:
    std::string folder_;
    bool openWithDesktop_ = true;
    std::vector<std::string> userFolders_;
    int sheetsWritten_ = 0;
};

// The folders a workbook may go to, best first, when no folder is set: "Gridlane exports" in
// each of the user folders that exists, then the folder of besideFile (the file the view shows,
// or a folder view's folder itself) when there are user folders to look for, and last a private
// folder of this run under the temporary folder.
std::vector<std::string> exportFolders(const ExcelLink& link, const std::string& besideFile);

// A path for name.xlsx in folder that names no file yet ("name (2).xlsx" and on when it does).
std::string freshWorkbookPath(const std::string& folder, const std::string& name);

}  // namespace qorda
