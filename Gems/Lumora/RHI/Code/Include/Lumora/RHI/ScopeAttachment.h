#pragma once
// One use of one frame attachment by one scope in the current frame: how the
// scope uses it and, once the frame graph is compiled, through which view. The
// uses of one frame attachment on one device form a doubly linked chain in
// declaration order. The frame-graph attachment database creates, links and
// owns them for the frame; the compiler sets their views.

#include <Lumora/RHI/ResourceView.h>
#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/ScopeAttachmentDescriptor.h>

#include <VqCore/RTTI/RTTI.h>

namespace VQ::RHI
{
    class FrameAttachment;
    class Scope;

    class ScopeAttachment
    {
        friend class FrameGraphAttachmentDatabase;

    public:
        VQ_RTTI(ScopeAttachment, "{2C1E7B4A-9F03-4D58-8A6E-B5D1F0C3E927}");

        virtual ~ScopeAttachment();

        ScopeAttachment(const ScopeAttachment&) = delete;
        ScopeAttachment& operator=(const ScopeAttachment&) = delete;

        Scope& GetScope() { return *m_scope; }
        const Scope& GetScope() const { return *m_scope; }
        FrameAttachment& GetFrameAttachment() { return *m_frameAttachment; }
        const FrameAttachment& GetFrameAttachment() const { return *m_frameAttachment; }
        ScopeAttachment* GetPrevious() { return m_previous; }
        const ScopeAttachment* GetPrevious() const { return m_previous; }
        ScopeAttachment* GetNext() { return m_next; }
        const ScopeAttachment* GetNext() const { return m_next; }

        ScopeAttachmentUsage GetUsage() const { return m_usage; }
        ScopeAttachmentAccess GetAccess() const { return m_access; }
        ScopeAttachmentStage GetStage() const { return m_stage; }

        //! Null before the frame graph is compiled.
        const ResourceView* GetResourceView() const { return m_resourceView.get(); }
        void SetResourceView(ConstPtr<ResourceView> resourceView) { m_resourceView = std::move(resourceView); }

        //! The usage refined by the access: "ShaderRead", "DepthStencilReadWrite", "CopyDest", ...
        const char* GetTypeName() const;
        bool IsSwapChainAttachment() const { return m_isSwapChainAttachment; }

        virtual const ScopeAttachmentDescriptor& GetScopeAttachmentDescriptor() const = 0;

    protected:
        ScopeAttachment(Scope& scope, FrameAttachment& frameAttachment, ScopeAttachmentUsage usage, ScopeAttachmentAccess access,
            ScopeAttachmentStage stage);

        //! With the access lacking Write, a Clear load action is reported as an error.
        void ValidateClear(const AttachmentLoadStoreAction& action, bool checkStencil) const;

    private:
        ScopeAttachment* m_previous = nullptr;
        ScopeAttachment* m_next = nullptr;
        ConstPtr<ResourceView> m_resourceView;
        Scope* m_scope;
        FrameAttachment* m_frameAttachment;
        ScopeAttachmentUsage m_usage;
        ScopeAttachmentAccess m_access;
        ScopeAttachmentStage m_stage;
        bool m_isSwapChainAttachment = false;
    };
} // namespace VQ::RHI
