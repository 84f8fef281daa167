#pragma once
// The source-control badge of a file: one icon for a writable file, another
// for one that is not. The badge asks the source-control provider for the
// file's information when its key asks for a refresh (at most once per four
// minutes per key, and only while no other request is outstanding) and when
// the file's status change is announced.
//
// No cache of this kind is registered by the framework: a host that wants the
// badges registers a SourceControlThumbnailCache with the thumbnailer.

#include <VqToolsFramework/SourceControl/SourceControlAPI.h>
#include <VqToolsFramework/Thumbnails/SourceControlThumbnailBus.h>
#include <VqToolsFramework/Thumbnails/Thumbnail.h>

#include <VqCore/std/string/string.h>

#include <atomic>

// Lets qt_metacast and qobject_cast find a badge's bus handler by name.
Q_DECLARE_INTERFACE(VqToolsFramework::Thumbnailer::SourceControlThumbnailRequestBus::Handler, "SourceControlThumbnailRequestBus::Handler")

namespace VqToolsFramework::Thumbnailer
{
    class SourceControlThumbnailKey : public ThumbnailKey
    {
        Q_OBJECT
    public:
        VQ_RTTI(SourceControlThumbnailKey, "{F6772100-A178-45A7-8F75-41426B07D829}", ThumbnailKey);

        explicit SourceControlThumbnailKey(const char* fileName);

        const VQStd::string& GetFileName() const { return m_fileName; }

        //! Refused (false) while the key is not ready, while any request is outstanding, or within the interval.
        bool UpdateThumbnail() override;
        bool Equals(const ThumbnailKey* other) const override;

    protected:
        VQStd::string m_fileName;
        VQ::s64 m_updateIntervalMinutes = 4;
        std::chrono::steady_clock::time_point m_nextUpdate;
    };

    class SourceControlThumbnail
        : public Thumbnail
        , public SourceControlThumbnailRequestBus::Handler
    {
        Q_OBJECT
        Q_INTERFACES(VqToolsFramework::Thumbnailer::SourceControlThumbnailRequestBus::Handler)
    public:
        explicit SourceControlThumbnail(SharedThumbnailKey key);
        ~SourceControlThumbnail() override;

        //! False while a file-information request is outstanding, for all source-control thumbnails.
        static bool ReadyForUpdate() { return m_readyForUpdate; }

        void FileStatusChanged(const char* filename) override;
        void RequestSourceControlStatus();
        void SourceControlFileInfoUpdated(bool succeeded, const SourceControlFileInfo& fileInfo);

    public slots:
        void Update() override;

    private:
        class OutstandingRequest;

        VQStd::string m_writableIconPath;
        VQStd::string m_nonWritableIconPath;
        static std::atomic<bool> m_readyForUpdate;
        //! Counts the requests sent, so that only the latest one frees the next when it is dropped.
        static std::atomic<VQ::u64> m_requestsSent;
    };

    class SourceControlThumbnailCache : public ThumbnailCache<SourceControlThumbnail>
    {
    public:
        const char* GetProviderName() const override { return "SourceControl Thumbnails"; }

    protected:
        bool IsSupportedThumbnail(SharedThumbnailKey key) const override
        {
            return key && key->RTTI_IsTypeOf(SourceControlThumbnailKey::RTTI_Type());
        }
    };
} // namespace VqToolsFramework::Thumbnailer
