// The plugin folders stay out of reach while the first window is made: its standard icons still
// read (PNG needs no plugin), no image format plugin is loaded for them, and every plugin the
// system has is there again once the folders are back.
#include <QDir>
#include <QImageReader>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QStyle>
#include <QtTest>

#include "gui/deferred_plugins.h"

using namespace qorda;

class DeferredPluginsTest : public QObject {
    Q_OBJECT

  private slots:
    void iconsReadWhileHiddenAndPluginsComeBack() {
        const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/imageformats");
        if (!plugins.exists("libqgif.so")) QSKIP("no GIF plugin on this system to defer");
        DeferredPlugins deferred;
        QMenuBar bar;  // reads its overflow button's picture
        QVERIFY(!QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton).pixmap(16).isNull());
        QVERIFY(!QImageReader::supportedImageFormats().contains("gif"));
        QVERIFY(QImageReader::supportedImageFormats().contains("png"));
        deferred.restore();
        QVERIFY(QImageReader::supportedImageFormats().contains("gif"));
        deferred.restore();  // once is enough
        QVERIFY(QImageReader::supportedImageFormats().contains("gif"));
    }
};

QTEST_MAIN(DeferredPluginsTest)
#include "deferred_plugins_test.moc"
