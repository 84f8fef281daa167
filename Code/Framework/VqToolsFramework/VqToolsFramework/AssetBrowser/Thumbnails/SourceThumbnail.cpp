/*
 * Chooses and loads the icon shown for a source file, and holds two helpers that the product
 * thumbnails also use. Load takes the uuid from the key, FindIconPath finds the source and asks
 * the interaction handlers for an icon, and the result is loaded as a pixmap. Each step that
 * yields nothing falls through to the default icon, so FindIconPath has one exit. The warning flag
 * is shared by all sources and may be set from several threads.
 */
#include <VqToolsFramework/AssetBrowser/Thumbnails/SourceThumbnail.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/Thumbnails/ThumbnailIconPath.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <atomic>
#include <cstring>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        // One warning in the process's life: a missing relative icon would otherwise warn for every source.
        std::atomic<bool> s_missingIconWarned{ false };
    }

    VQ::u64 UuidPrefixHash(const VQ::Uuid& uuid)
    {
        VQ::u64 hash = 0;
        for (int i = 7; i >= 0; --i)
        {
            // Starting at byte 7 leaves byte 0 in the lowest bits whatever the machine's byte
            // order: bytes 01 02 03 04 05 06 07 08 give 0x0807060504030201.
            hash = (hash << 8) | uuid.m_data[i];
        }
        return hash;
    }

    bool FindIconAsSource(const VQStd::string& iconPath, VQStd::string& resolved)
    {
        bool found = false;
        VQ::Data::AssetInfo info;
        VQStd::string watchFolder;
        AssetSystem::AssetSystemRequestBus::BroadcastResult(
            found, &AssetSystem::AssetSystemRequest::GetSourceInfoBySourcePath, iconPath.c_str(), info, watchFolder);
        if (!found)
        {
            // The output path is left untouched on failure; FindIconPath relies on that to reach
            // its default icon.
            return false;
        }
        VQ::StringFunc::Path::Join(watchFolder.c_str(), info.m_relativePath.c_str(), resolved, true, true);
        return true;
    }

    SourceThumbnailKey::SourceThumbnailKey(VQ::Uuid sourceUuid)
        : m_sourceUuid(sourceUuid)
    {
    }

    VQ::u64 SourceThumbnailKey::GetHash() const
    {
        return UuidPrefixHash(m_sourceUuid);
    }

    bool SourceThumbnailKey::Equals(const ThumbnailKey* other) const
    {
        // The hash covers only half of the uuid, so equality must compare all of it.
        return ThumbnailKey::Equals(other) && static_cast<const SourceThumbnailKey*>(other)->m_sourceUuid == m_sourceUuid;
    }

    SourceThumbnail::SourceThumbnail(Thumbnailer::SharedThumbnailKey key)
        : Thumbnail(std::move(key))
    {
    }

    VQStd::string SourceThumbnail::FindIconPath(const VQ::Uuid& sourceUuid)
    {
        VQStd::string path;
        bool found = false;
        VQ::Data::AssetInfo info;
        VQStd::string watchFolder;
        AssetSystem::AssetSystemRequestBus::BroadcastResult(
            found, &AssetSystem::AssetSystemRequest::GetSourceInfoBySourceUUID, sourceUuid, info, watchFolder);
        if (found)
        {
            VQ::EBusAggregateResults<SourceFileDetails> answers;
            AssetBrowserInteractionNotificationBus::BroadcastResult(
                answers, &AssetBrowserInteractionNotifications::GetSourceFileDetails, info.m_relativePath.c_str());
            VQStd::string iconPath;
            for (const SourceFileDetails& details : answers.values)
            {
                // Several handlers may answer. The first one that names an icon wins and empty
                // answers are skipped.
                if (!details.m_sourceThumbnailPath.empty())
                {
                    iconPath = details.m_sourceThumbnailPath;
                    break;
                }
            }
            if (!iconPath.empty())
            {
                if (iconPath[0] == ':')
                {
                    path = iconPath;
                }
                else if (VQ::StringFunc::Path::IsRelative(iconPath.c_str()))
                {
                    // The exchange is reached only after a failed lookup, so a found icon does not
                    // use up the single warning. On failure the path stays empty and the default
                    // icon is taken below.
                    if (!FindIconAsSource(iconPath, path) && !s_missingIconWarned.exchange(true))
                    {
                        VQ_Warning("Asset Browser", false, "Unable to find source icon file in any source folders or gems: %s\n",
                            iconPath.c_str());
                    }
                }
                else
                {
                    path = iconPath;
                }
            }
        }
        // Reached with an empty path when the source is unknown, no handler named an icon, or a
        // relative icon was not found.
        if (path.empty())
        {
            VQ_Assert(Thumbnailer::HasEngineRoot(), "Engine Root not initialized");
            path = Thumbnailer::EngineIconPath("Icons/AssetBrowser/Default_16.svg");
        }
        return path;
    }

    void SourceThumbnail::Load()
    {
        SetState(State::Loading);
        auto* key = VQ::RttiCast<SourceThumbnailKey>(m_key.get());
        if (!key)
        {
            VQ_Assert(false, "Incorrect key type, excpected SourceThumbnailKey");
            SetState(State::Failed);
            QueueThumbnailUpdated();
            return;
        }
        m_pixmap.load(QString::fromUtf8(FindIconPath(key->GetSourceUuid()).c_str()));
        // Only the pixmap tells whether the load worked; a null one means Failed.
        SetState(m_pixmap.isNull() ? State::Failed : State::Ready);
        QueueThumbnailUpdated();
    }

    bool SourceThumbnailCache::IsSupportedThumbnail(Thumbnailer::SharedThumbnailKey key) const
    {
        // The null test must come first, as the type query is a call on the key.
        return key && key->RTTI_IsTypeOf(SourceThumbnailKey::RTTI_Type());
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_SourceThumbnail.cpp"
