// qorda: the desktop program. The start-up runs on the core with the Qt UI host; then the event
// loop runs until the main window closes.
#include <QApplication>
#include <string>

#include "gui/plug_view_widget.h"
#include "gui/qt_ui_host.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qorda"));
    QApplication::setQuitOnLastWindowClosed(false);

    // The argument text is the command line after the program's name, as one text.
    std::string argument;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) argument += ' ';
        argument += argv[i];
    }

    qorda::QtUiHost host;
    qorda::PlugViewWidget main(host);
    main.splash().showSplash();
    QCoreApplication::processEvents();
    const int status = main.start(argument);
    if (status >= 0) return status;
    return QApplication::exec();
}
