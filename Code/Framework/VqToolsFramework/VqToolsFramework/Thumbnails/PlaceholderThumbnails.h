#pragma once
// The two shared placeholders of the thumbnailer: one shown while a load runs,
// one shown when nothing can picture a key. Each has a plain key of its own
// that is never made ready.

#include <VqToolsFramework/Thumbnails/Thumbnail.h>

namespace VqToolsFramework::Thumbnailer
{
    //! A 1 by 1 black picture, ready at once.
    class LoadingThumbnail : public Thumbnail
    {
        Q_OBJECT
    public:
        LoadingThumbnail();
    };

    //! The default icon under the engine root, loaded once on construction; failed when the file is unreadable.
    class MissingThumbnail : public Thumbnail
    {
        Q_OBJECT
    public:
        MissingThumbnail();
    };
} // namespace VqToolsFramework::Thumbnailer
