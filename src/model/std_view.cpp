#include "model/std_view.h"

#include <string_view>

#include "platform/text/text_helpers.h"

namespace qorda {
namespace {

struct CatalogueEntry {
    int16_t number;
    std::string_view title;
    std::string_view definition;
};

// Each definition is one line, exactly as the program has always shipped it.
constexpr CatalogueEntry kCatalogue[] = {
    {1, R"def(Installed software)def",
     R"def(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall,1265,012ab4789653,Installed,|106,<Key>,Key|200,DisplayName!*,DisplayName|100,DisplayVersion,Version|160,InstallSource,Source|55,InstallDate,Date|165,InstallLocation,Location|105,Publisher|15,NoModify,!M|15,NoRemove,!U|15,NoRepair,!R|12,VersionMajor,V|12,VersionMinor,r)def"},
    {2, R"def(ActiveX Classes and Controls)def",
     R"def(SOFTWARE\Classes\Clsid,01345,013457,Class-IDs,|240,<key>,Class-ID|240,!*,Description|240,LocalServer32\,Registered file|240,InProcServer32\!*,Registered file|45,Control\!?,ActX,+>|240,TypeLib\,TypeLib,+>|240,ProgId\,Prog-ID|240,VersionIndependentProgId\!*,Prog-ID)def"},
    {3, R"def(Installed components)def",
     R"def(SOFTWARE\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Components,01,01,Components of %%,|250,<key>,Component-ID|480,%{%,Key Path,*>)def"},
    {4, R"def(InprocSrv32 same)def",
     R"def(HKCR\CLSID,4710235,4710235,Classes with same InprocSrv32,|250,<key>,Cls-ID,|200,@,Description,|40,Control\!?,ActX,|240,TypeLib\,TypeLib,|280,InprocServer32\,InprocSrv32|0,\HKCR\CLSID\%%\InprocServer32\,Fixed,*=%4%|40,ProgId\,Prog-ID|200,VersionIndependentProgId\!*,Prog-ID)def"},
    {5, R"def(LocalSrv32 same)def",
     R"def(HKCR\CLSID,4710235,4710235,Classes with same LocalSrv32,|250,<key>,Cls-ID,|200,@,Description,|40,Control\!?,ActX,|240,TypeLib\,TypeLib,|280,LocalServer32\,LocalSrv32|0,\HKCR\CLSID\%%\LocalServer32\,Fixed,*=%4%|40,ProgId\,Prog-ID|200,VersionIndependentProgId\!*,Prog-ID)def"},
    {6, R"def(Typelib same)def",
     R"def(HKCR\CLSID,157023,157023,Classes with same Typelib,|250,<key>,Cls-ID,|200,@,Description,|40,Control\!?,ActX,|240,TypeLib\,TypeLib,*=%%|280,LocalServer32\,LocalSrv32|280,InprocServer32\!*,Registered file|40,ProgId\,Prog-ID|200,VersionIndependentProgId\!*,Prog-ID)def"},
    {7, R"def(Component Categories)def",
     R"def(HKCR\Component Categories,04,04,Component Categories,|260,<key>,Component Category,|0,199|0,400!*|0,800!*|300,409!*,Description)def"},
    {99, R"def(Install Folder)def",
     R"def(*.exe;*.msi;*.inf,12457,12457ab689,,|350,<key>,File|125,<keyfile>,File|240,<relpath>,Relative path|200,Title,|200,Subject!*,Title|75,Version,|140,Keywords,|240,ProductCode!*,|100,Comments,|100,Author|75,Filesize|114,Filetime|100,Pages,)def"},
};

}  // namespace

std::string StdView(int16_t number, bool titleOnly) {
    if (number == 0) return "7";
    for (const auto& e : kCatalogue)
        if (e.number == number) return std::string(titleOnly ? e.title : e.definition);
    return {};
}

std::string DefaultViewDefinition() {
    std::string def = StdView(1);
    ReplaceFirst(def, "|106,<Key>,Key|", "|106,<Key>,Key,|");
    return def;
}

}  // namespace qorda
