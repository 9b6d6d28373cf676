#include "gui/deferred_plugins.h"

#include <QApplication>
#include <QIcon>

namespace qorda {

DeferredPlugins::DeferredPlugins() : paths_(QCoreApplication::libraryPaths()) {
    QApplication::style();
    QIcon::themeName();
    QCoreApplication::setLibraryPaths({});
}

DeferredPlugins::~DeferredPlugins() {
    restore();
}

void DeferredPlugins::restore() {
    if (!hidden_) return;
    hidden_ = false;
    QCoreApplication::setLibraryPaths(paths_);
}

}  // namespace qorda
