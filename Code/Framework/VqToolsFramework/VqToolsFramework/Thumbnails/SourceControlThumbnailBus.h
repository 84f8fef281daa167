#pragma once
// Announces that a file's source-control status changed, so that its badge
// asks for the file's information again.

#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework::Thumbnailer
{
    class SourceControlThumbnailRequests : public VQ::EBusTraits
    {
    public:
        virtual ~SourceControlThumbnailRequests() = default;

        virtual void FileStatusChanged(const char* filename) = 0;
    };
    using SourceControlThumbnailRequestBus = VQ::EBus<SourceControlThumbnailRequests>;
} // namespace VqToolsFramework::Thumbnailer
