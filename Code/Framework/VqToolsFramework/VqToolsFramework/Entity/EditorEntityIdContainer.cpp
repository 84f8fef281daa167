/*
 * Turns the id list into bytes and back by streaming the whole container object, so what travels
 * is decided by the fields registered in Reflect.
 */
#include <VqToolsFramework/Entity/EditorEntityIdContainer.h>

#include <VqToolsFramework/ToolsComponents/MimeDataObjectStream.h>

#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VqToolsFramework
{
    const QString& EditorEntityIdContainer::GetMimeType()
    {
        static const QString s_mimeType = QStringLiteral("editor/entityidlist");
        return s_mimeType;
    }

    void EditorEntityIdContainer::Reflect(VQ::ReflectContext* context)
    {
        // Other kinds of reflect context make the cast yield null, and nothing is registered for
        // them.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorEntityIdContainer>()->Version(1)->Field("m_entityIds", &EditorEntityIdContainer::m_entityIds);
        }
    }

    bool EditorEntityIdContainer::ToBuffer(VQStd::vector<char>& buffer) const
    {
        return MimeDataObjectStream::Save(*this, buffer);
    }

    bool EditorEntityIdContainer::FromBuffer(const char* data, std::size_t size)
    {
        // Reading into a separate object means a failed load cannot leave m_entityIds half filled.
        std::unique_ptr<EditorEntityIdContainer> loaded = MimeDataObjectStream::Load<EditorEntityIdContainer>(data, size);
        if (!loaded)
        {
            return false;
        }
        // Replaces rather than appends: a stream holding zero ids loads successfully, empties the
        // list and still returns true.
        m_entityIds = std::move(loaded->m_entityIds);
        return true;
    }

    bool EditorEntityIdContainer::FromBuffer(const VQStd::vector<char>& buffer)
    {
        return FromBuffer(buffer.data(), buffer.size());
    }
} // namespace VqToolsFramework
