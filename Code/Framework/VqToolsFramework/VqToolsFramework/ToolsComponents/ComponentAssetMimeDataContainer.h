#pragma once
// Assets dragged together with the component to create for each ("editor/componentasset"
// mime data), which the entity inspector accepts on entities: pairs of component
// type and asset, as a binary object stream. A reader that finds no such payload
// leaves the container as it was.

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
    class ComponentAssetMimeData
    {
    public:
        VQ_RTTI(ComponentAssetMimeData, "{39C0AF31-9CC2-4E98-0E27-8025D15F4DF5}");
        VQ_CLASS_ALLOCATOR(ComponentAssetMimeData, VQ::SystemAllocator);

        ComponentAssetMimeData() = default;
        ComponentAssetMimeData(const VQ::Uuid& classId, const VQ::Data::AssetId& assetId)
            : m_assetId(assetId)
            , m_classId(classId)
        {
        }
        virtual ~ComponentAssetMimeData() = default;

        static void Reflect(VQ::ReflectContext* context);

        VQ::Data::AssetId m_assetId;
        //! The component to create for the asset.
        VQ::Uuid m_classId;
    };

    class ComponentAssetMimeDataContainer
    {
    public:
        VQ_RTTI(ComponentAssetMimeDataContainer, "{7744B99F-2FE9-49AF-DEB2-1562BDA04238}");
        VQ_CLASS_ALLOCATOR(ComponentAssetMimeDataContainer, VQ::SystemAllocator);

        virtual ~ComponentAssetMimeDataContainer() = default;

        static void Reflect(VQ::ReflectContext* context);
        static const char* GetMimeType() { return "editor/componentasset"; }

        void AddComponentAsset(const VQ::Uuid& classId, const VQ::Data::AssetId& assetId);
        //! Sets the payload on the mime data (a null pointer does nothing).
        void AddToMimeData(QMimeData* mimeData) const;
        //! False, with the list unchanged, without the format or a readable payload.
        bool FromMimeData(const QMimeData* mimeData);

        VQStd::vector<ComponentAssetMimeData> m_assets;
    };
} // namespace VqToolsFramework
