// Keeps Qt's plugin folders out of reach while the first window is made and painted. The first
// time a picture is read by its file name, Qt's image reader loads every image format plugin to
// ask each whether it reads the file; the menu bar's and the view windows' standard icons are
// the first, and they are PNG files, which Qt reads without a plugin. The style and the icon
// theme's loader, which may come from plugins, are made before the folders go.
#pragma once

#include <QStringList>

namespace qorda {

class DeferredPlugins {
  public:
    DeferredPlugins();
    ~DeferredPlugins();
    DeferredPlugins(const DeferredPlugins&) = delete;
    DeferredPlugins& operator=(const DeferredPlugins&) = delete;

    // The folders are in reach again; a plugin loads when a picture first needs one.
    void restore();

  private:
    QStringList paths_;
    bool hidden_ = true;
};

}  // namespace qorda
