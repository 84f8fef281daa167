#pragma once
// The readers every widget module's loadConfig uses on its "<Module>Config.ini".
// Each asks QSettings for the key with the current value as the default, so a
// missing key keeps the default; a value of another type is converted with
// QVariant::convert, and one that does not convert gives the type's empty value:
// 0 (int, double), false (bool), an empty text, an invalid colour, (-1, -1) for a
// size and (0, 0) for a point.

#include <QColor>
#include <QFileInfo>
#include <QPixmap>
#include <QPoint>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QVariant>

namespace VqQtComponents
{
    template<class T>
    void readConfigValue(QSettings& settings, const QString& key, T& value)
    {
        QVariant read = settings.value(key, QVariant::fromValue(value));
        if (read.userType() != qMetaTypeId<T>())
        {
            // A failed conversion leaves the variant holding a default-constructed value.
            read.convert(qMetaTypeId<T>());
        }
        value = read.value<T>();
    }

    //! The image at the path, or a null pixmap. Configuration files may name any path, and opening a FIFO
    //! or a device would wait for its other end, perhaps for ever: only files (a Qt resource is one) are read.
    inline QPixmap loadPixmapFile(const QString& path)
    {
        return QFileInfo(path).isFile() ? QPixmap(path) : QPixmap();
    }

    //! Reads the path of an image that is loaded later, when it is drawn; a path that names no file keeps the
    //! one there was, as loadPixmapFile refuses it.
    inline void readConfigFilePath(QSettings& settings, const QString& key, QString& path)
    {
        QString read = path;
        readConfigValue(settings, key, read);
        if (QFileInfo(read).isFile())
        {
            path = read;
        }
    }

    //! Reads an image path (empty by default) and replaces the pixmap only when the image loads.
    inline void readConfigValue(QSettings& settings, const QString& key, QPixmap& pixmap)
    {
        QString path;
        readConfigValue(settings, key, path);
        const QPixmap loaded = loadPixmapFile(path);
        if (!loaded.isNull())
        {
            pixmap = loaded;
        }
    }
} // namespace VqQtComponents
