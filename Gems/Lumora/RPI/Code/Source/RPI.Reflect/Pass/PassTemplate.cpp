/*
 * Builds up a pass template from slots, connections, attachments and child pass requests, finds a
 * request by its pass name, and registers the template for serialization. The Add functions take
 * their argument by value and move it to the end of a list, so insertion order is kept.
 */
#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <utility>

namespace VQ::RPI
{
    // No check for an equal name is made, here or in the other Add functions, so duplicates are
    // stored side by side.
    void PassTemplate::AddSlot(PassSlot passSlot) { m_slots.push_back(std::move(passSlot)); }

    void PassTemplate::AddOutputConnection(PassConnection connection) { m_connections.push_back(std::move(connection)); }

    void PassTemplate::AddImageAttachment(PassImageAttachmentDesc imageAttachment)
    {
        m_imageAttachments.push_back(std::move(imageAttachment));
    }

    void PassTemplate::AddBufferAttachment(PassBufferAttachmentDesc bufferAttachment)
    {
        m_bufferAttachments.push_back(std::move(bufferAttachment));
    }

    void PassTemplate::AddPassRequest(PassRequest passRequest) { m_passRequests.push_back(std::move(passRequest)); }

    // Searches from the front, so the earliest added request wins when two share a name. The
    // result is nullptr when nothing matches or the list is empty.
    const PassRequest* PassTemplate::FindPassRequest(const VQ::Name& passName) const
    {
        for (const PassRequest& request : m_passRequests)
        {
            if (request.m_passName == passName)
            {
                // This points into the list itself, which is why the loop variable is a reference.
                // A later AddPassRequest can move the elements, so the pointer should not be kept
                // across one.
                return &request;
            }
        }
        return nullptr;
    }

    void PassTemplate::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PassTemplate>()
                ->Version(3)
                ->Field("Name", &PassTemplate::m_name)
                ->Field("PassClass", &PassTemplate::m_passClass)
                ->Field("Slots", &PassTemplate::m_slots)
                ->Field("ImageAttachments", &PassTemplate::m_imageAttachments)
                ->Field("BufferAttachments", &PassTemplate::m_bufferAttachments)
                ->Field("Connections", &PassTemplate::m_connections)
                ->Field("FallbackConnections", &PassTemplate::m_fallbackConnections)
                ->Field("PassRequests", &PassTemplate::m_passRequests)
                ->Field("PassData", &PassTemplate::m_passData)
                ->Field("DefaultShaderAttachmentStage", &PassTemplate::m_defaultShaderAttachmentStage);
        }
    }
} // namespace VQ::RPI
