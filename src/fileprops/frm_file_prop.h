// frmFileProp: the file properties dialog's logic. It shows one file or folder (dates, size,
// attributes), the shell actions of its type and the programs used with its extension, taken from
// the local computer's registry (or, for a native file the registry knows nothing of, the
// desktop's own association), and the command line of the one picked; from there it launches the
// file, or asks the desktop's file manager to show it or its properties. The Qt dialog mirrors
// this state and forwards its events here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fileprops/file_entry.h"
#include "platform/desktop/desktop_apps.h"
#include "platform/ui_host.h"

namespace qorda {

class Computers;

inline constexpr int kAttributeBoxes = 6;

// Where the command line shown came from, which decides how it is started.
enum class CommandKind { None, Windows, Desktop };

class frmFileProp {
  public:
    frmFileProp(UiHost& ui, Computers& computers);
    virtual ~frmFileProp() = default;
    frmFileProp(const frmFileProp&) = delete;
    frmFileProp& operator=(const frmFileProp&) = delete;

    // Fills the dialog for path and shows it modally. The path is one of a view: a drive path
    // through the drives of machine ("" the local computer), a UNC path through the shares of the
    // computers file, or a native path ("/...", "~/..."). "Could not read file info" and no
    // dialog when it names nothing.
    void ShowFile(const std::string& path, const std::string& machine = {});

    // Events of the controls.
    void setFileText(const std::string& text);  // Text1 typed into
    void Text1Enter();                          // shows the typed path
    void List2Click(int index);                 // a shell action picked (-1: none)
    void List1Click(int index);                 // an associated program picked (-1: none)
    void List2DblClick(int index);              // picked, then launched
    void List1DblClick(int index);
    void setCommandLine(const std::string& text);  // txtCmd typed into
    void txtCmdLostFocus();                        // SubstituteCmd
    void txtCmdEnter();                            // launches
    // 0 "Open explorer p&roperties ...", 1 "&Launch", 2 "Open e&xplorer ...".
    void LaunchCmd(int index);
    void OKClick();       // "O&K"
    void closedByUser();  // the close box

    // What the controls show.
    bool visible() const { return visible_; }
    const std::string& caption() const { return caption_; }
    const std::string& fileText() const { return text1_; }
    // Text2(0..4): last write, last access, creation, size in bytes, attribute text.
    const std::string& propertyText(int i) const { return text2_.at(i); }
    const std::string& sizeLabel() const { return label2_; }
    bool attributeChecked(int box) const { return checked_.at(box); }
    static const char* attributeCaption(int box);
    const std::vector<std::string>& shellActions() const { return list2_; }
    const std::vector<std::string>& programs() const { return list1_; }
    int shellActionIndex() const { return list2Index_; }
    int programIndex() const { return list1Index_; }
    const std::string& commandLine() const { return txtCmd_; }
    const std::string& shellKey() const { return textKey_; }
    const std::string& selectedVerb() const { return selVerb_; }
    bool isFolder() const { return isFolder_ != 0; }
    CommandKind commandKind() const { return kind_; }

  protected:
    // The shell shows the dialog modally and returns once it is closed; called while the dialog
    // shows already (Enter in the file box), it only shows the new contents.
    virtual void showModal() {}
    virtual void closeDialog() {}

  private:
    bool fill(const std::string& path);
    void fillPrograms();
    void fillShellActions();
    void fillDesktopAction();
    void SubstituteCmd();
    void launch();
    void launchWindows(const std::string& command);
    void launchDesktop(const std::string& command);
    void showInFileManager(bool properties);
    // The native path of the shown path; "" when it maps nowhere.
    std::string nativePath() const;

    UiHost& ui_;
    Computers& computers_;
    std::string machine_;
    bool visible_ = false;
    std::string caption_;
    std::string text1_;
    std::array<std::string, 5> text2_;
    std::string label2_;
    std::array<bool, kAttributeBoxes> checked_{};
    std::vector<std::string> list1_, list2_;
    int list1Index_ = -1, list2Index_ = -1;
    std::string txtCmd_, textKey_, selVerb_;
    int16_t isFolder_ = 0;
    double fileSize_ = 0;
    std::string attrText_;
    CommandKind kind_ = CommandKind::None;
    std::optional<DesktopApp> desktopApp_;
};

// The size label: TruncNum(size / 1024 + 1) "kB", and over 1000000 bytes ", " and the MB.
std::string SizeLabel(double fileSize);
// " $" and the attribute bits in upper-case hexadecimal without leading zeros.
std::string AttrText(uint32_t attributes);
// The dialog's substitution of the file into a registered command: the first "/idlist,%I,%L"
// becomes "%1", then the first "%L" becomes "%1", then the first "%1" becomes the path.
std::string SubstituteCmd(std::string command, const std::string& path);

}  // namespace qorda
