#pragma once
// A source file shows the icon the asset browser's interaction handlers name
// for it, else the default source icon.

#include <VqToolsFramework/Thumbnails/Thumbnail.h>

namespace VqToolsFramework::AssetBrowser
{
    class SourceThumbnailKey : public Thumbnailer::ThumbnailKey
    {
        Q_OBJECT
    public:
        VQ_RTTI(SourceThumbnailKey, "{4AF3F33A-4B16-491D-93A5-0CC96DC59814}", Thumbnailer::ThumbnailKey);

        explicit SourceThumbnailKey(VQ::Uuid sourceUuid);
        const VQ::Uuid& GetSourceUuid() const { return m_sourceUuid; }

        //! The first 8 bytes of the uuid, little-endian.
        VQ::u64 GetHash() const override;
        bool Equals(const ThumbnailKey* other) const override;

    protected:
        VQ::Uuid m_sourceUuid;
    };

    class SourceThumbnail : public Thumbnailer::Thumbnail
    {
        Q_OBJECT
    public:
        explicit SourceThumbnail(Thumbnailer::SharedThumbnailKey key);
        void Load() override;

        //! The icon file to load for the source; the default source icon when nothing names one.
        static VQStd::string FindIconPath(const VQ::Uuid& sourceUuid);
    };

    class SourceThumbnailCache : public Thumbnailer::ThumbnailCache<SourceThumbnail>
    {
    public:
        const char* GetProviderName() const override { return "Source Thumbnails"; }

    protected:
        bool IsSupportedThumbnail(Thumbnailer::SharedThumbnailKey key) const override;
    };

    //! The first 8 bytes of a uuid read as a little-endian 64-bit value.
    VQ::u64 UuidPrefixHash(const VQ::Uuid& uuid);
    //! A relative icon path found as a source file: its watch folder joined with its relative path; false when unknown.
    bool FindIconAsSource(const VQStd::string& iconPath, VQStd::string& resolved);
} // namespace VqToolsFramework::AssetBrowser
