#pragma once
// What happens to an attachment's contents when a scope begins and ends using
// it, for the attachment and for the stencil aspect of a depth-stencil one.

#include <Lumora/RHI.Reflect/ClearValue.h>

namespace VQ::RHI
{
    enum class AttachmentLoadAction : uint8_t
    {
        Load = 0,
        Clear,
        DontCare,
        None
    };
    VQ_RHI_ENUM_TYPE_INFO(AttachmentLoadAction, "AttachmentLoadAction", "{1DB7E288-1C11-4316-B6A8-8D62BA963541}")

    enum class AttachmentStoreAction : uint8_t
    {
        Store = 0,
        DontCare,
        None
    };
    VQ_RHI_ENUM_TYPE_INFO(AttachmentStoreAction, "AttachmentStoreAction", "{F580ED24-1537-47D8-90D6-2E620087BE14}")

    struct AttachmentLoadStoreAction
    {
        VQ_TYPE_INFO(AttachmentLoadStoreAction, "{B41084F9-ED52-49F1-A2FA-8F648B0EC0D4}")
        static void Reflect(VQ::ReflectContext* context);

        AttachmentLoadStoreAction() = default;
        AttachmentLoadStoreAction(const ClearValue& clearValue, AttachmentLoadAction loadAction, AttachmentStoreAction storeAction,
            AttachmentLoadAction loadActionStencil, AttachmentStoreAction storeActionStencil);

        bool operator==(const AttachmentLoadStoreAction& other) const;
        bool operator!=(const AttachmentLoadStoreAction& other) const { return !(*this == other); }

        ClearValue m_clearValue; //!< what a Clear load action clears to
        AttachmentLoadAction m_loadAction = AttachmentLoadAction::Load;
        AttachmentStoreAction m_storeAction = AttachmentStoreAction::Store;
        AttachmentLoadAction m_loadActionStencil = AttachmentLoadAction::Load;
        AttachmentStoreAction m_storeActionStencil = AttachmentStoreAction::Store;
    };

    //! Registers the load and store action enums with their value names.
    void ReflectAttachmentLoadStoreEnums(VQ::ReflectContext* context);
} // namespace VQ::RHI
