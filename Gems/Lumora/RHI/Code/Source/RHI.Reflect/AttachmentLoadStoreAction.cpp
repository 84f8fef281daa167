/*
 * Stores what happens to an attachment's contents at the start and end of its use, with separate
 * action pairs for the main and stencil parts and the clear value that goes with them. The two
 * reflection functions register the class and its enums with a serialize context, and equality
 * compares all five fields.
 */
#include <Lumora/RHI.Reflect/AttachmentLoadStoreAction.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void AttachmentLoadStoreAction::Reflect(VQ::ReflectContext* context)
    {
        // The cast yields null for a context of another kind, and then nothing is registered and
        // no error is raised.
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<AttachmentLoadStoreAction>()
                ->Version(1)
                ->Field("ClearValue", &AttachmentLoadStoreAction::m_clearValue)
                ->Field("LoadAction", &AttachmentLoadStoreAction::m_loadAction)
                ->Field("StoreAction", &AttachmentLoadStoreAction::m_storeAction)
                ->Field("LoadActionStencil", &AttachmentLoadStoreAction::m_loadActionStencil)
                ->Field("StoreActionStencil", &AttachmentLoadStoreAction::m_storeActionStencil);
        }
    }

    // Separate from the class's Reflect, which does not call it, so both have to run before the
    // class and the names of its enum values are registered.
    void ReflectAttachmentLoadStoreEnums(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Enum<AttachmentLoadAction>()
                ->Value("Load", AttachmentLoadAction::Load)
                ->Value("Clear", AttachmentLoadAction::Clear)
                ->Value("DontCare", AttachmentLoadAction::DontCare)
                ->Value("None", AttachmentLoadAction::None);
            serializeContext->Enum<AttachmentStoreAction>()
                ->Value("Store", AttachmentStoreAction::Store)
                ->Value("DontCare", AttachmentStoreAction::DontCare)
                ->Value("None", AttachmentStoreAction::None);
        }
    }

    // Takes the values as given: no combination is rejected, so a clear value may accompany a load
    // action other than Clear.
    AttachmentLoadStoreAction::AttachmentLoadStoreAction(const ClearValue& clearValue, AttachmentLoadAction loadAction,
        AttachmentStoreAction storeAction, AttachmentLoadAction loadActionStencil, AttachmentStoreAction storeActionStencil)
        : m_clearValue(clearValue)
        , m_loadAction(loadAction)
        , m_storeAction(storeAction)
        , m_loadActionStencil(loadActionStencil)
        , m_storeActionStencil(storeActionStencil)
    {
    }

    bool AttachmentLoadStoreAction::operator==(const AttachmentLoadStoreAction& other) const
    {
        // The clear value counts even when neither load action is Clear, so two otherwise equal
        // objects differ if their unused clear values do.
        return m_clearValue == other.m_clearValue && m_loadAction == other.m_loadAction && m_storeAction == other.m_storeAction &&
            m_loadActionStencil == other.m_loadActionStencil && m_storeActionStencil == other.m_storeActionStencil;
    }
} // namespace VQ::RHI
