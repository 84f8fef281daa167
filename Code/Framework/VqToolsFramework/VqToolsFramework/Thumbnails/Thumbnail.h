#pragma once
// Identifies one thumbnail (of an asset, a file, ...). A key announces when its
// picture changed; widgets showing it then repaint. Keys are shared through
// shared pointers. GUI thread only.

#include <QObject>
#include <QPixmap>

namespace VqToolsFramework::Thumbnailer
{
    class ThumbnailKey : public QObject
    {
        Q_OBJECT
    public:
        ThumbnailKey() = default;
        ~ThumbnailKey() override = default;

        //! The picture as far as it is known; empty until a provider has made one.
        virtual QPixmap GetPixmap() const { return {}; }

    signals:
        void ThumbnailUpdated();
    };
} // namespace VqToolsFramework::Thumbnailer
