#include <VqToolsFramework/ToolsComponents/EditorAssetMimeDataContainer.h>

#include <VqToolsFramework/ToolsComponents/MimeDataObjectStream.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <QByteArray>
#include <QMimeData>

namespace VqToolsFramework
{
    void EditorAssetMimeData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorAssetMimeData>()
                ->Version(1)
                ->Field("m_assetId", &EditorAssetMimeData::m_assetId)
                ->Field("m_assetType", &EditorAssetMimeData::m_assetType);
        }
    }

    void EditorAssetMimeDataContainer::Reflect(VQ::ReflectContext* context)
    {
        EditorAssetMimeData::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorAssetMimeDataContainer>()->Version(2)->Field("m_assets", &EditorAssetMimeDataContainer::m_assets);
        }
    }

    void EditorAssetMimeDataContainer::AddEditorAsset(const VQ::Data::AssetId& assetId, const VQ::Uuid& assetType)
    {
        m_assets.emplace_back(assetId, assetType);
    }

    void EditorAssetMimeDataContainer::AddToMimeData(QMimeData* mimeData) const
    {
        if (!mimeData)
        {
            return;
        }
        VQStd::vector<char> bytes;
        ToBuffer(bytes);
        mimeData->setData(GetMimeType(), QByteArray(bytes.data(), static_cast<int>(bytes.size())));
    }

    bool EditorAssetMimeDataContainer::FromMimeData(const QMimeData* mimeData)
    {
        if (!mimeData || !mimeData->hasFormat(GetMimeType()))
        {
            return false;
        }
        const QByteArray bytes = mimeData->data(GetMimeType());
        return FromBuffer(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

    bool EditorAssetMimeDataContainer::ToBuffer(VQStd::vector<char>& buffer) const
    {
        return MimeDataObjectStream::Save(*this, buffer);
    }

    bool EditorAssetMimeDataContainer::FromBuffer(const char* data, std::size_t size)
    {
        std::unique_ptr<EditorAssetMimeDataContainer> loaded = MimeDataObjectStream::Load<EditorAssetMimeDataContainer>(data, size);
        if (!loaded)
        {
            return false;
        }
        m_assets = std::move(loaded->m_assets);
        return true;
    }

    bool EditorAssetMimeDataContainer::FromBuffer(const VQStd::vector<char>& buffer)
    {
        return FromBuffer(buffer.data(), buffer.size());
    }
} // namespace VqToolsFramework
