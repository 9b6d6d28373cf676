// qorda: the desktop program. The start-up runs on the core with the Qt UI host; then the event
// loop runs until the main window closes.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/deferred_plugins.h"
#include "gui/plug_view_widget.h"
#include "gui/qt_ui_host.h"
#include "gui/standard_icon_style.h"
#include "platform/registry/computers.h"

int main(int argc, char** argv) {
    // Answered before Qt starts, so they need no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("qorda (Gridlane) %s\n", QORDA_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "usage: qorda [ARGUMENT]\n"
            "Shows parts of a Windows registry, INI files and installation folders as tables.\n"
            "\n"
            "ARGUMENT is a command string such as \"[OpenLocal][Detail 1]\", a .qrd custom view file or\n"
            "any other file (shown as an INI matrix); a running program is handed it instead.\n"
            "qorda /? shows the command words.\n"
            "\n"
            "  --read-only  open every computer read-only: changes are refused\n"
            "  --help       print this help and exit\n"
            "  --version    print the version and exit\n");
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qorda"));
    // The installed desktop entry: the desktop ties the program's windows to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.pellam.gridlane"));
    QApplication::setQuitOnLastWindowClosed(false);

    // Options stand before the argument; the argument text is the rest of the command line, as
    // one text.
    int first = 1;
    bool readOnly = false;
    for (; first < argc && std::strcmp(argv[first], "--read-only") == 0; ++first) readOnly = true;
    std::string argument;
    for (int i = first; i < argc; ++i) {
        if (i > first) argument += ' ';
        argument += argv[i];
    }

    qorda::StandardIconStyle::install();
    // Image format plugins load when a picture first needs one, after the first paint.
    qorda::DeferredPlugins plugins;
    qorda::QtUiHost host;
    qorda::PlugViewWidget main(host);
    main.plug().context().computers().setAllReadOnly(readOnly);
    main.splash().showSplash();
    QCoreApplication::processEvents();
    const int status = main.start(argument);
    plugins.restore();
    if (status >= 0) return status;
    return QApplication::exec();
}
