/*
 * Describes a pass to be made from a named template, with its connections, ordering and attachment
 * overrides, and registers that record for serialization.
 */
#include <Lumora/RPI.Reflect/Pass/PassRequest.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <utility>

namespace VQ::RPI
{
    // The connection is taken by value and moved into the list, so a caller can hand over a
    // temporary without a copy. Connections keep the order in which they are added, and a second
    // one for the same slot is appended, not merged.
    void PassRequest::AddInputConnection(PassConnection connection) { m_connections.push_back(std::move(connection)); }

    void PassRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PassRequest>()
                ->Version(3)
                ->Field("Name", &PassRequest::m_passName)
                ->Field("TemplateName", &PassRequest::m_templateName)
                ->Field("Connections", &PassRequest::m_connections)
                ->Field("PassData", &PassRequest::m_passData)
                ->Field("Enabled", &PassRequest::m_passEnabled)
                ->Field("ExecuteAfter", &PassRequest::m_executeAfterPasses)
                ->Field("ExecuteBefore", &PassRequest::m_executeBeforePasses)
                ->Field("ImageAttachments", &PassRequest::m_imageAttachmentOverrides)
                ->Field("BufferAttachments", &PassRequest::m_bufferAttachmentOverrides);
        }
    }
} // namespace VQ::RPI
