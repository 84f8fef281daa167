/*
 * Shows whether a file is writable by asking the source-control provider and loading one of two
 * icons. A refresh starts either at the key, which checks its interval and the shared flag before
 * signalling, or at a status announcement on the bus, which checks neither; both paths lead to
 * RequestSourceControlStatus. That method clears the static flag, and the answer, or the loss of
 * the callback, sets it again.
 */
#include <VqToolsFramework/Thumbnails/SourceControlThumbnail.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqToolsFramework/Thumbnails/ThumbnailIconPath.h>

#include <QPointer>

#include <memory>

namespace VqToolsFramework::Thumbnailer
{
    std::atomic<bool> SourceControlThumbnail::m_readyForUpdate{ true };
    std::atomic<VQ::u64> SourceControlThumbnail::m_requestsSent{ 0 };

    //! Goes with the callback of a request. A provider that destroys the callback unanswered (one that goes away with
    //! its queue) can answer it no more, and no badge would be refreshed again for the rest of the session.
    class SourceControlThumbnail::OutstandingRequest
    {
    public:
        OutstandingRequest()
            : m_request(++m_requestsSent)
        {
        }
        ~OutstandingRequest()
        {
            // Status announcements can send a second request while the first is pending. If
            // request 1 is dropped when the count is already 2, the flag is left alone, because
            // request 2 will settle it; dropping request 2 unanswered does set it.
            if (!m_answered && m_requestsSent.load() == m_request)
            {
                m_readyForUpdate = true;
            }
        }
        OutstandingRequest(const OutstandingRequest&) = delete;
        OutstandingRequest& operator=(const OutstandingRequest&) = delete;

        bool m_answered = false;

    private:
        const VQ::u64 m_request;
    };

    SourceControlThumbnailKey::SourceControlThumbnailKey(const char* fileName)
        : m_fileName(fileName ? fileName : "")
        , m_nextUpdate(std::chrono::steady_clock::now())
    {
    }

    bool SourceControlThumbnailKey::UpdateThumbnail()
    {
        if (!IsReady() || !SourceControlThumbnail::ReadyForUpdate())
        {
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        // The first refresh passes once the clock has moved beyond the key's construction time; a
        // later one needs more than four minutes since the last accepted one.
        if (!(now > m_nextUpdate))
        {
            return false;
        }
        m_nextUpdate = now + std::chrono::minutes(m_updateIntervalMinutes);
        emit ThumbnailUpdateRequested();
        return true;
    }

    bool SourceControlThumbnailKey::Equals(const ThumbnailKey* other) const
    {
        if (!ThumbnailKey::Equals(other))
        {
            return false;
        }
        // The cast relies on the base check above, which has already rejected null and keys of
        // another class.
        return m_fileName == static_cast<const SourceControlThumbnailKey*>(other)->m_fileName;
    }


    SourceControlThumbnail::SourceControlThumbnail(SharedThumbnailKey key)
        : Thumbnail(std::move(key))
    {
        VQ_Assert(HasEngineRoot(), "Engine Root not initialized");
        m_writableIconPath = EngineIconPath("Icons/AssetBrowser/Writable_16.svg");
        m_nonWritableIconPath = EngineIconPath("Icons/AssetBrowser/NonWritable_16.svg");
        SourceControlThumbnailRequestBus::Handler::BusConnect();
    }

    SourceControlThumbnail::~SourceControlThumbnail()
    {
        SourceControlThumbnailRequestBus::Handler::BusDisconnect();
    }

    void SourceControlThumbnail::FileStatusChanged(const char* filename)
    {
        auto* key = VQ::RttiCast<SourceControlThumbnailKey>(m_key.get());
        if (!key)
        {
            VQ_Assert(false, "Incorrect key type, excpected SourceControlThumbnailKey");
            return;
        }
        // Only the key's path is normalized, on a copy, so the announcer has to pass a name
        // already in that form.
        VQStd::string normalized = key->GetFileName();
        VQ::StringFunc::Path::Normalize(normalized);
        if (filename && VQ::StringFunc::Equal(normalized.c_str(), filename))
        {
            Update();
        }
    }

    void SourceControlThumbnail::Update()
    {
        RequestSourceControlStatus();
    }

    void SourceControlThumbnail::RequestSourceControlStatus()
    {
        auto* key = VQ::RttiCast<SourceControlThumbnailKey>(m_key.get());
        if (!key)
        {
            VQ_Assert(false, "Incorrect key type, excpected SourceControlThumbnailKey");
            return;
        }
        bool active = false;
        SourceControlConnectionRequestBus::BroadcastResult(active, &SourceControlConnectionRequests::IsActive);
        // This exit must come before the flag is cleared: with no request sent, nothing would set
        // it again and keys would go on refusing refreshes.
        if (!active || !SourceControlCommandBus::HasHandlers())
        {
            return;
        }
        // Cleared before the broadcast, so that a callback run or dropped during it still leaves
        // the flag set.
        m_readyForUpdate = false;
        // The provider answers later from the main thread's tick; a thumbnail gone by then is skipped.
        QPointer<SourceControlThumbnail> self(this);
        const auto outstanding = std::make_shared<OutstandingRequest>();
        SourceControlCommandBus::Broadcast(&SourceControlCommands::GetFileInfo, key->GetFileName().c_str(),
            [self, outstanding](bool succeeded, SourceControlFileInfo fileInfo)
            {
                // Marked first, so that the destructor does nothing when the last copy of the
                // callback goes.
                outstanding->m_answered = true;
                if (self)
                {
                    self->SourceControlFileInfoUpdated(succeeded, fileInfo);
                }
                else
                {
                    // With the thumbnail gone, SourceControlFileInfoUpdated cannot run to free the
                    // flag, so it is done here.
                    m_readyForUpdate = true;
                }
            });
    }

    void SourceControlThumbnail::SourceControlFileInfoUpdated(bool succeeded, const SourceControlFileInfo& fileInfo)
    {
        if (succeeded)
        {
            const bool writable = fileInfo.HasFlag(SourceControlFlags::Writeable);
            m_pixmap.load(QString::fromUtf8(writable ? m_writableIconPath.c_str() : m_nonWritableIconPath.c_str()));
        }
        else
        {
            // A failed request blanks the badge instead of keeping an icon that may be out of
            // date.
            m_pixmap = QPixmap();
        }
        m_readyForUpdate = true;
        QueueThumbnailUpdated();
    }
} // namespace VqToolsFramework::Thumbnailer

#include "moc_SourceControlThumbnail.cpp"
