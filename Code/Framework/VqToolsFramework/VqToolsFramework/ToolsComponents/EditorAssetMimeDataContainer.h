#pragma once
// Assets as the asset property field copies and accepts them ("editor/assetinformation"
// mime data): pairs of asset id and asset type, as a binary object stream. The
// container is at version 2, its elements at version 1. A reader that finds no
// such payload leaves the container as it was.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

class QMimeData;

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    class EditorAssetMimeData
    {
    public:
        VQ_RTTI(EditorAssetMimeData, "{844742CD-7D34-4ED0-B798-396A6C0530BF}");
        VQ_CLASS_ALLOCATOR(EditorAssetMimeData, VQ::SystemAllocator);

        EditorAssetMimeData() = default;
        EditorAssetMimeData(const VQ::Data::AssetId& assetId, const VQ::Uuid& assetType)
            : m_assetId(assetId)
            , m_assetType(assetType)
        {
        }
        virtual ~EditorAssetMimeData() = default;

        static void Reflect(VQ::ReflectContext* context);

        VQ::Data::AssetId m_assetId;
        VQ::Uuid m_assetType;
    };

    class EditorAssetMimeDataContainer
    {
    public:
        VQ_RTTI(EditorAssetMimeDataContainer, "{BC72D334-EFF9-40F0-B615-48186E01BDD6}");
        VQ_CLASS_ALLOCATOR(EditorAssetMimeDataContainer, VQ::SystemAllocator);

        virtual ~EditorAssetMimeDataContainer() = default;

        static void Reflect(VQ::ReflectContext* context);
        static const char* GetMimeType() { return "editor/assetinformation"; }

        void AddEditorAsset(const VQ::Data::AssetId& assetId, const VQ::Uuid& assetType);
        //! Sets the payload on the mime data (a null pointer does nothing).
        void AddToMimeData(QMimeData* mimeData) const;
        //! False, with the list unchanged, without the format or a readable payload.
        bool FromMimeData(const QMimeData* mimeData);
        bool ToBuffer(VQStd::vector<char>& buffer) const;
        bool FromBuffer(const char* data, std::size_t size);
        bool FromBuffer(const VQStd::vector<char>& buffer);

        VQStd::vector<EditorAssetMimeData> m_assets;
    };
} // namespace VqToolsFramework
