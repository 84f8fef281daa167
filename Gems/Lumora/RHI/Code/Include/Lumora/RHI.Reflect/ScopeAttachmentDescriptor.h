#pragma once
// How a scope of the frame graph declares its use of an attachment: the
// attachment's id, its load/store action, and the view through which the
// scope sees it (a buffer view, an image view, or an image view resolved into
// a second attachment). The unified descriptor holds any of the three kinds
// for callers that do not know the kind in advance.

#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/AttachmentLoadStoreAction.h>
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>
#include <Lumora/RHI.Reflect/ImageViewDescriptor.h>

#include <VqCore/Name/Name.h>

namespace VQ::RHI
{
    //! Polymorphic through its destructor only.
    struct ScopeAttachmentDescriptor
    {
        VQ_TYPE_INFO(ScopeAttachmentDescriptor, "{04BBA36D-9A61-4E24-9CA0-7A4307C6A411}")
        static void Reflect(VQ::ReflectContext* context);

        ScopeAttachmentDescriptor() = default;
        ScopeAttachmentDescriptor(const VQ::Name& attachmentId, const AttachmentLoadStoreAction& loadStoreAction = {});
        virtual ~ScopeAttachmentDescriptor() = default;

        VQ::Name m_attachmentId; //!< the frame attachment in the frame graph's database
        AttachmentLoadStoreAction m_loadStoreAction;
    };

    struct BufferScopeAttachmentDescriptor : ScopeAttachmentDescriptor
    {
        VQ_TYPE_INFO(BufferScopeAttachmentDescriptor, "{D40FFADC-DDD4-497A-877F-11E84FD96210}")
        static void Reflect(VQ::ReflectContext* context);

        BufferScopeAttachmentDescriptor() = default;
        BufferScopeAttachmentDescriptor(const VQ::Name& attachmentId, const BufferViewDescriptor& bufferViewDescriptor,
            const AttachmentLoadStoreAction& loadStoreAction = {});

        const BufferViewDescriptor& GetViewDescriptor() const { return m_bufferViewDescriptor; }

        BufferViewDescriptor m_bufferViewDescriptor;
    };

    struct ImageScopeAttachmentDescriptor : ScopeAttachmentDescriptor
    {
        VQ_TYPE_INFO(ImageScopeAttachmentDescriptor, "{66523EB6-9D3A-4633-A708-ADD57FDD5CE2}")
        static void Reflect(VQ::ReflectContext* context);

        ImageScopeAttachmentDescriptor() = default;
        ImageScopeAttachmentDescriptor(const VQ::Name& attachmentId, const ImageViewDescriptor& imageViewDescriptor = {},
            const AttachmentLoadStoreAction& loadStoreAction = {});

        const ImageViewDescriptor& GetViewDescriptor() const { return m_imageViewDescriptor; }

        ImageViewDescriptor m_imageViewDescriptor;
    };

    struct ResolveScopeAttachmentDescriptor : ImageScopeAttachmentDescriptor
    {
        VQ_TYPE_INFO(ResolveScopeAttachmentDescriptor, "{8ADC8E2B-2221-487B-A13F-E14218292E39}")
        static void Reflect(VQ::ReflectContext* context);

        ResolveScopeAttachmentDescriptor() = default;
        ResolveScopeAttachmentDescriptor(const VQ::Name& attachmentId, const VQ::Name& resolveAttachmentId,
            const ImageViewDescriptor& imageViewDescriptor = {}, const AttachmentLoadStoreAction& loadStoreAction = {});

        //! The attachment the multisampled attachment is resolved into.
        VQ::Name m_resolveAttachmentId;
    };

    //! Any of the three kinds; which view is live follows the type. Not stored.
    struct UnifiedScopeAttachmentDescriptor : ScopeAttachmentDescriptor
    {
        //! No kind yet (Uninitialized) until one of the setters gives it one.
        UnifiedScopeAttachmentDescriptor();
        UnifiedScopeAttachmentDescriptor(const VQ::Name& attachmentId, const BufferViewDescriptor& bufferViewDescriptor,
            const AttachmentLoadStoreAction& loadStoreAction);
        UnifiedScopeAttachmentDescriptor(const VQ::Name& attachmentId, const ImageViewDescriptor& imageViewDescriptor,
            const AttachmentLoadStoreAction& loadStoreAction);
        UnifiedScopeAttachmentDescriptor(const VQ::Name& attachmentId, const VQ::Name& resolveAttachmentId,
            const ImageViewDescriptor& imageViewDescriptor, const AttachmentLoadStoreAction& loadStoreAction);
        UnifiedScopeAttachmentDescriptor(const UnifiedScopeAttachmentDescriptor& other);
        UnifiedScopeAttachmentDescriptor& operator=(const UnifiedScopeAttachmentDescriptor& other);
        ~UnifiedScopeAttachmentDescriptor() override = default;

        //! These keep the attachment id, the load/store action and, but for a resolve, the resolve id.
        void SetAsBuffer(const BufferViewDescriptor& bufferViewDescriptor);
        void SetAsImage(const ImageViewDescriptor& imageViewDescriptor);
        void SetAsResolve(const ImageViewDescriptor& imageViewDescriptor, VQ::Name resolveAttachmentId);

        //! Each reports a mismatch of the stored type and builds the descriptor from the stored view all the same.
        BufferScopeAttachmentDescriptor GetAsBuffer() const;
        ImageScopeAttachmentDescriptor GetAsImage() const;
        ResolveScopeAttachmentDescriptor GetAsResolve() const;

        //! The shared view storage read as the requested kind, whatever the type.
        BufferViewDescriptor& GetBufferViewDescriptor() { return m_bufferViewDescriptor; }
        ImageViewDescriptor& GetImageViewDescriptor() { return m_imageViewDescriptor; }
        AttachmentType GetType() const { return m_type; }

    private:
        AttachmentType m_type = AttachmentType::Image;
        VQ::Name m_resolveAttachmentId;
        union
        {
            BufferViewDescriptor m_bufferViewDescriptor;
            ImageViewDescriptor m_imageViewDescriptor;
        };
    };
} // namespace VQ::RHI
