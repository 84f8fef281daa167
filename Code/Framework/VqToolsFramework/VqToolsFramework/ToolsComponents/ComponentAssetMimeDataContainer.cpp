/*
 * Packs pairs of component class and asset into mime data and reads them back. Pairs collect in
 * m_assets through AddComponentAsset, AddToMimeData writes the whole container as one object
 * stream under its own format, and FromMimeData rebuilds a container from those bytes and takes
 * over its list. Both directions rest on the reflected fields, so Reflect has to run on the
 * serialize context first.
 */
#include <VqToolsFramework/ToolsComponents/ComponentAssetMimeDataContainer.h>

#include <VqToolsFramework/ToolsComponents/MimeDataObjectStream.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <QByteArray>
#include <QMimeData>

namespace VqToolsFramework
{
    void ComponentAssetMimeData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ComponentAssetMimeData>()
                ->Version(1)
                ->Field("m_assetId", &ComponentAssetMimeData::m_assetId)
                ->Field("m_classId", &ComponentAssetMimeData::m_classId);
        }
    }

    void ComponentAssetMimeDataContainer::Reflect(VQ::ReflectContext* context)
    {
        // The element type is reflected along with the container, so a caller registers both
        // through this one call.
        ComponentAssetMimeData::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ComponentAssetMimeDataContainer>()->Version(1)->Field("m_assets", &ComponentAssetMimeDataContainer::m_assets);
        }
    }

    void ComponentAssetMimeDataContainer::AddComponentAsset(const VQ::Uuid& classId, const VQ::Data::AssetId& assetId)
    {
        // There is no search for duplicates: adding the same pair twice leaves two entries.
        m_assets.emplace_back(classId, assetId);
    }

    void ComponentAssetMimeDataContainer::AddToMimeData(QMimeData* mimeData) const
    {
        if (!mimeData)
        {
            return;
        }
        VQStd::vector<char> bytes;
        MimeDataObjectStream::Save(*this, bytes);
        mimeData->setData(GetMimeType(), QByteArray(bytes.data(), static_cast<int>(bytes.size())));
    }

    bool ComponentAssetMimeDataContainer::FromMimeData(const QMimeData* mimeData)
    {
        if (!mimeData || !mimeData->hasFormat(GetMimeType()))
        {
            return false;
        }
        const QByteArray bytes = mimeData->data(GetMimeType());
        std::unique_ptr<ComponentAssetMimeDataContainer> loaded =
            MimeDataObjectStream::Load<ComponentAssetMimeDataContainer>(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (!loaded)
        {
            return false;
        }
        // Replaces the list instead of appending: with three pairs held and two in the payload,
        // two remain.
        m_assets = std::move(loaded->m_assets);
        return true;
    }
} // namespace VqToolsFramework
