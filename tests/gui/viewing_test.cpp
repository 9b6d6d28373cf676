// Viewing never changes what is viewed: the desktop program opened on copies of a real Wine
// prefix and of a real folder of hives, every built-in view browsed and the program closed,
// leaves every file of the registry byte for byte as it was; its own placement is kept in its own
// settings and found again at the next start. A read-only start says so in the window titles.
#include <QLabel>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "gui/gui_test_support.h"
#include "platform/registry/computers.h"
#include "platform/registry/own_settings.h"
#include "platform/registry/registry_ops.h"
#include "support/folder_snapshot.h"

using namespace qorda;
using namespace qorda::testing;
namespace fs = std::filesystem;

namespace {

// Closes every message box that comes up (what is known about a hive's data, ...).
struct CloseMessageBoxes {
    QStringList seen;
    QTimer timer;
    CloseMessageBoxes() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        timer.start(20);
    }
};

// A registry copied into a temporary folder, and every per-user place of the program there too.
class CopiedRegistry {
  public:
    explicit CopiedRegistry(const std::vector<std::pair<std::string, std::string>>& files) {
        fs::create_directories(path("registry"));
        for (const auto& [from, name] : files)
            fs::copy_file(std::string(QORDA_TESTDATA) + "/" + from, fs::path(path("registry")) / name);
        for (const char* sub : {"config/qorda", "data"}) fs::create_directories(path(sub));
        ::setenv("QORDA_REGISTRY", path("registry").c_str(), 1);
        ::setenv("QORDA_INSTANCE_DIR", path("run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", path("data").c_str(), 1);
        ::unsetenv("WINEPREFIX");
    }
    std::string path(const std::string& rel) const {
        const std::string p = (fs::path(dir_.path().toStdString()) / rel).string();
        fs::create_directories(fs::path(p).parent_path());
        return p;
    }

  private:
    QTemporaryDir dir_;
};

const std::vector<std::pair<std::string, std::string>> kPrefix = {
    {"wine/prefix-a/system.reg", "system.reg"},
    {"wine/prefix-a/user.reg", "user.reg"},
    {"wine/prefix-a/userdef.reg", "userdef.reg"}};
const std::vector<std::pair<std::string, std::string>> kHives = {
    {"hives/aiowinreg-nt4/SOFTWARE", "SOFTWARE"},
    {"hives/aiowinreg-nt4/SYSTEM", "SYSTEM"},
    {"hives/regipy/NTUSER.DAT", "NTUSER.DAT"},
    {"hives/regipy/UsrClass.dat", "UsrClass.dat"}};

// The first class of the registry with an InprocServer32 key: the data of the views of classes.
std::string someClass() {
    Computers computers;
    std::vector<std::string> names(400);
    const int n = EnumRegKeys(computers, "", HKEY_CLASSES_ROOT, "CLSID", names);
    for (int i = 1; i <= n; ++i)
        if (GetRegValue(computers, "", HKEY_CLASSES_ROOT, "CLSID\\" + names[size_t(i)] + "\\InprocServer32",
                        "") != kMissingKey)
            return names[size_t(i)];
    return n > 0 ? names[1] : "{00000000-0000-0000-0000-000000000000}";
}

}  // namespace

class ViewingTest : public QObject {
    Q_OBJECT

  private slots:
    void everyBuiltInViewLeavesTheRegistryAsItWas_data() {
        QTest::addColumn<bool>("wine");
        QTest::newRow("Wine prefix") << true;
        QTest::newRow("folder of hives") << false;
    }
    void everyBuiltInViewLeavesTheRegistryAsItWas() {
        QFETCH(bool, wine);
        CopiedRegistry reg(wine ? kPrefix : kHives);
        CloseMessageBoxes boxes;
        const auto before = test::folderSnapshot(reg.path("registry"));
        QVERIFY(!before.empty());
        {
            Shell s("[OpenLocal][Detail 1][Detail 0][OpenOCX][Transpose][Sort 1 -]");
            QCOMPARE(s.status, -1);
            PlugView& plug = s.main->plug();
            const std::string cls = someClass();
            for (int n = 3; n <= 7; ++n) plug.show(plug.NewKS("", std::to_string(n), cls));
            plug.openFolder(reg.path("registry"));  // the folder view, over the registry's own files
            plug.refresh();
            plug.fitToTable();
            QVERIFY(plug.views().size() >= 8);
            s.main->move(40, 30);
            QVERIFY(s.main->close());
        }
        QCOMPARE(test::folderSnapshot(reg.path("registry")), before);
        // The placement went into the program's own settings, and the next start finds it there.
        QCOMPARE(QString::fromStdString(ownSettingsFile()),
                 QString::fromStdString(reg.path("data/qorda/settings.reg")));
        QVERIFY(!storedPlacement().empty());
        {
            Shell s;
            QVERIFY(s.main->plug().placementRead());
            QVERIFY(s.main->close());
        }
        QCOMPARE(test::folderSnapshot(reg.path("registry")), before);
    }

    void readOnlyComputersSayItInTheirTitles() {
        CopiedRegistry reg(kPrefix);
        CloseMessageBoxes boxes;
        std::ofstream(reg.path("config/qorda/computers.ini"))
            << "[Computers]\nevidence=" << reg.path("registry") << ";ReadOnly\n";
        {
            Shell s("[OpenLocal][OpenLocal evidence]");
            QCOMPARE(s.main->windowTitle(), QStringLiteral("GridLane"));
            const auto views = s.main->plug().views();
            QVERIFY(views.size() >= 2);
            QCOMPARE(s.activeForm()->computer(), std::string("evidence"));
            QCOMPARE(s.active()->windowTitle(),
                     QString::fromStdString(s.activeForm()->caption()) + " (read-only)");
            QVERIFY(!QString::fromStdString(s.activeForm()->caption()).contains("read-only"));
            s.main->plug().activate(views[0]);
            QVERIFY(!s.active()->windowTitle().contains("read-only"));
            QVERIFY(s.main->close());
        }
        {
            Shell s("[OpenLocal]", true);
            QCOMPARE(s.main->windowTitle(), QStringLiteral("GridLane (read-only)"));
            QVERIFY(s.active()->windowTitle().endsWith(" (read-only)"));
            const std::string key = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion";
            Computers& computers = s.main->plug().context().computers();
            const std::string v = GetRegValue(computers, "", 0, key, "CurrentVersion");
            QCOMPARE(PutRegValue(computers, "", 0, key, "CurrentVersion", v, "10.0"), kErrorAccessDenied);
            QVERIFY(s.main->close());
        }
    }
};

QTEST_MAIN(ViewingTest)
#include "viewing_test.moc"
