#pragma once
// How the style fills a widget kind's configuration record and keeps it current.
//
// A record comes from its file when the file exists; the file is then watched and
// read again whenever the watcher reports exactly that file, after which the reload
// callback runs. The file system watcher cannot watch a prefixed name such as
// "VqQtComponentWidgets:ScrollBarConfig.ini" (it would silently watch nothing), so
// the file the name resolves to at load time is what is watched and compared; a
// file found in the resources never changes and is not watched. A file replaced on disk is
// watched again. A missing file gives the kind's defaults and is never watched, also not
// when it appears later. Records are assigned in place, so references
// the style handed out stay valid and see the new values. The record is read at once, the
// reload callback runs from the event loop right after the watcher has delivered what it
// read: whoever hears of the reload may destroy the watcher with its style, which the
// watcher would not survive in the middle of its delivery.

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QObject>
#include <QSettings>
#include <QString>

namespace VqQtComponents
{
    //! The prefix under which the configuration files are looked up: the engine's widget
    //! folder on disk first, then the library's resources.
    inline const char* const WidgetConfigPrefix = "VqQtComponentWidgets";

    template<class Widget, class Callback>
    void loadAndWatchConfig(QFileSystemWatcher* watcher, typename Widget::Config* config, const QString& path,
                            QObject* context, Callback reloadCallback)
    {
        // Only a file is read: a FIFO standing under the name would hold the load until some writer came.
        if (!QFileInfo(path).isFile())
        {
            *config = Widget::defaultConfig();
            return;
        }
        const QString watched = QFileInfo(path).canonicalFilePath();
        if (watched.startsWith(QLatin1Char(':')) || !watcher->addPath(watched))
        {
            QSettings settings(path, QSettings::IniFormat);
            *config = Widget::loadConfig(settings);
            return;
        }
        QObject::connect(watcher, &QFileSystemWatcher::fileChanged, context,
                         [watcher, watched, path, config, context, reloadCallback](const QString& changedPath) {
                             if (changedPath != watched)
                             {
                                 return;
                             }
                             // An editor that saves by renaming a new file over the old one ends the
                             // watch with this notification; without a new watch every later edit
                             // would go unnoticed.
                             if (QFile::exists(watched) && !watcher->files().contains(watched))
                             {
                                 watcher->addPath(watched);
                             }
                             if (QFileInfo(path).isFile())
                             {
                                 QSettings settings(path, QSettings::IniFormat);
                                 *config = Widget::loadConfig(settings);
                             }
                             else
                             {
                                 // Gone, or no longer a file that can be read without waiting: as a removed file.
                                 *config = Widget::defaultConfig();
                             }
                             // Not called from inside the watcher's delivery: see the top of this file. Dropped
                             // with the context object, like the connection.
                             QMetaObject::invokeMethod(context, reloadCallback, Qt::QueuedConnection);
                         });
        QSettings settings(path, QSettings::IniFormat);
        *config = Widget::loadConfig(settings);
    }

    //! The file `fileName` under the widget prefix, with `settingsReloaded` of the style as callback.
    template<class Widget, class StyleType>
    void loadWidgetConfig(StyleType* style, QFileSystemWatcher* watcher, typename Widget::Config* config,
                          const QString& fileName)
    {
        const QString path = QStringLiteral("%1:%2").arg(QLatin1String(WidgetConfigPrefix), fileName);
        loadAndWatchConfig<Widget>(watcher, config, path, style, [style]() { Q_EMIT style->settingsReloaded(); });
    }
} // namespace VqQtComponents
