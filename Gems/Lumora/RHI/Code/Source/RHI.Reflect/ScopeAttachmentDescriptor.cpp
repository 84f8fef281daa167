/*
 * Describes how a scope uses an attachment: its id, its load and store actions, and a buffer or
 * image view. Separate descriptor types exist for buffer, image and resolve use, and
 * UnifiedScopeAttachmentDescriptor can stand for any of them by keeping the two views in shared
 * storage, with m_type telling which is live. The SetAs methods switch the live view and the tag
 * together, and the GetAs methods copy the data out into the matching separate type, which
 * requires that the tag agrees.
 */
#include <Lumora/RHI.Reflect/ScopeAttachmentDescriptor.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstring>
#include <new>

namespace VQ::RHI
{
    void ScopeAttachmentDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ScopeAttachmentDescriptor>()
                ->Version(0)
                ->Field("AttachmentId", &ScopeAttachmentDescriptor::m_attachmentId)
                ->Field("LoadStoreAction", &ScopeAttachmentDescriptor::m_loadStoreAction);
        }
    }

    void BufferScopeAttachmentDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The base class carries the id and the actions, so just the added view is listed.
            serializeContext->Class<BufferScopeAttachmentDescriptor, ScopeAttachmentDescriptor>()
                ->Version(3)
                ->Field("BufferViewDescriptor", &BufferScopeAttachmentDescriptor::m_bufferViewDescriptor);
        }
    }

    void ImageScopeAttachmentDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ImageScopeAttachmentDescriptor, ScopeAttachmentDescriptor>()
                ->Version(3)
                ->Field("ImageViewDescriptor", &ImageScopeAttachmentDescriptor::m_imageViewDescriptor);
        }
    }

    void ResolveScopeAttachmentDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Chains through ImageScopeAttachmentDescriptor to ScopeAttachmentDescriptor, so a
            // resolve attachment has the fields of both plus its own.
            serializeContext->Class<ResolveScopeAttachmentDescriptor, ImageScopeAttachmentDescriptor>()
                ->Version(2)
                ->Field("ResolveAttachmentId", &ResolveScopeAttachmentDescriptor::m_resolveAttachmentId);
        }
    }

    ScopeAttachmentDescriptor::ScopeAttachmentDescriptor(const VQ::Name& attachmentId, const AttachmentLoadStoreAction& loadStoreAction)
        : m_attachmentId(attachmentId)
        , m_loadStoreAction(loadStoreAction)
    {
    }

    BufferScopeAttachmentDescriptor::BufferScopeAttachmentDescriptor(
        const VQ::Name& attachmentId, const BufferViewDescriptor& bufferViewDescriptor, const AttachmentLoadStoreAction& loadStoreAction)
        : ScopeAttachmentDescriptor(attachmentId, loadStoreAction)
        , m_bufferViewDescriptor(bufferViewDescriptor)
    {
    }

    ImageScopeAttachmentDescriptor::ImageScopeAttachmentDescriptor(
        const VQ::Name& attachmentId, const ImageViewDescriptor& imageViewDescriptor, const AttachmentLoadStoreAction& loadStoreAction)
        : ScopeAttachmentDescriptor(attachmentId, loadStoreAction)
        , m_imageViewDescriptor(imageViewDescriptor)
    {
    }

    // attachmentId and resolveAttachmentId have the same type, so swapped arguments still compile;
    // the first goes to the base, the second stays here.
    ResolveScopeAttachmentDescriptor::ResolveScopeAttachmentDescriptor(const VQ::Name& attachmentId, const VQ::Name& resolveAttachmentId,
        const ImageViewDescriptor& imageViewDescriptor, const AttachmentLoadStoreAction& loadStoreAction)
        : ImageScopeAttachmentDescriptor(attachmentId, imageViewDescriptor, loadStoreAction)
        , m_resolveAttachmentId(resolveAttachmentId)
    {
    }

    namespace
    {
        constexpr const char* TypeMismatch = "UnifiedScopeAttachmentDescriptor type mismatch during casting";
    } // namespace

    // Uninitialized matches none of the GetAs methods, so one of the SetAs methods has to run
    // before a view is read back. The image view is built anyway, which gives the copy operations
    // an object to read.
    UnifiedScopeAttachmentDescriptor::UnifiedScopeAttachmentDescriptor()
        : m_type(AttachmentType::Uninitialized)
        , m_imageViewDescriptor()
    {
    }

    // m_type already says Buffer while the image view is being built; SetAsBuffer then makes it
    // true by placing the buffer view over it.
    UnifiedScopeAttachmentDescriptor::UnifiedScopeAttachmentDescriptor(
        const VQ::Name& attachmentId, const BufferViewDescriptor& bufferViewDescriptor, const AttachmentLoadStoreAction& loadStoreAction)
        : ScopeAttachmentDescriptor(attachmentId, loadStoreAction)
        , m_type(AttachmentType::Buffer)
        , m_imageViewDescriptor()
    {
        // The larger view first, so that the whole storage holds defined bytes.
        SetAsBuffer(bufferViewDescriptor);
    }

    UnifiedScopeAttachmentDescriptor::UnifiedScopeAttachmentDescriptor(
        const VQ::Name& attachmentId, const ImageViewDescriptor& imageViewDescriptor, const AttachmentLoadStoreAction& loadStoreAction)
        : ScopeAttachmentDescriptor(attachmentId, loadStoreAction)
        , m_type(AttachmentType::Image)
        , m_imageViewDescriptor(imageViewDescriptor)
    {
    }

    UnifiedScopeAttachmentDescriptor::UnifiedScopeAttachmentDescriptor(const VQ::Name& attachmentId, const VQ::Name& resolveAttachmentId,
        const ImageViewDescriptor& imageViewDescriptor, const AttachmentLoadStoreAction& loadStoreAction)
        : ScopeAttachmentDescriptor(attachmentId, loadStoreAction)
        , m_type(AttachmentType::Resolve)
        , m_resolveAttachmentId(resolveAttachmentId)
        , m_imageViewDescriptor(imageViewDescriptor)
    {
    }

    // Copies through the image view whatever m_type says. For a buffer this carries the buffer
    // view's bytes along, since both views share their storage and the image view is at least as
    // large.
    UnifiedScopeAttachmentDescriptor::UnifiedScopeAttachmentDescriptor(const UnifiedScopeAttachmentDescriptor& other)
        : ScopeAttachmentDescriptor(other)
        , m_type(other.m_type)
        , m_resolveAttachmentId(other.m_resolveAttachmentId)
        , m_imageViewDescriptor(other.m_imageViewDescriptor)
    {
        // Both views are plain bytes; the larger one covers the storage.
        static_assert(sizeof(ImageViewDescriptor) >= sizeof(BufferViewDescriptor));
    }

    UnifiedScopeAttachmentDescriptor& UnifiedScopeAttachmentDescriptor::operator=(const UnifiedScopeAttachmentDescriptor& other)
    {
        ScopeAttachmentDescriptor::operator=(other);
        m_type = other.m_type;
        m_resolveAttachmentId = other.m_resolveAttachmentId;
        // Copies the storage as bytes, so the destination needs no matching live view beforehand;
        // with m_type copied too, the bytes are read as the same kind of view as in the source.
        std::memcpy(static_cast<void*>(&m_imageViewDescriptor), &other.m_imageViewDescriptor, sizeof(ImageViewDescriptor));
        return *this;
    }

    void UnifiedScopeAttachmentDescriptor::SetAsBuffer(const BufferViewDescriptor& bufferViewDescriptor)
    {
        // Placement new starts the life of a buffer view in the shared storage. The view it
        // replaces is not destroyed first, which relies on both view types needing no destructor
        // work. The id and the actions stay as they were.
        new (&m_bufferViewDescriptor) BufferViewDescriptor(bufferViewDescriptor);
        m_type = AttachmentType::Buffer;
    }

    // m_resolveAttachmentId keeps its earlier value after a switch from resolve to image;
    // GetAsImage does not pass it on.
    void UnifiedScopeAttachmentDescriptor::SetAsImage(const ImageViewDescriptor& imageViewDescriptor)
    {
        new (&m_imageViewDescriptor) ImageViewDescriptor(imageViewDescriptor);
        m_type = AttachmentType::Image;
    }

    void UnifiedScopeAttachmentDescriptor::SetAsResolve(const ImageViewDescriptor& imageViewDescriptor, VQ::Name resolveAttachmentId)
    {
        new (&m_imageViewDescriptor) ImageViewDescriptor(imageViewDescriptor);
        m_resolveAttachmentId = resolveAttachmentId;
        m_type = AttachmentType::Resolve;
    }

    // Returns a new object built from this one's members, so a later SetAs call on this descriptor
    // does not alter it.
    BufferScopeAttachmentDescriptor UnifiedScopeAttachmentDescriptor::GetAsBuffer() const
    {
        VQ_Assert(m_type == AttachmentType::Buffer, "%s", TypeMismatch);
        return BufferScopeAttachmentDescriptor(m_attachmentId, m_bufferViewDescriptor, m_loadStoreAction);
    }

    ImageScopeAttachmentDescriptor UnifiedScopeAttachmentDescriptor::GetAsImage() const
    {
        VQ_Assert(m_type == AttachmentType::Image, "%s", TypeMismatch);
        return ImageScopeAttachmentDescriptor(m_attachmentId, m_imageViewDescriptor, m_loadStoreAction);
    }

    // An Image tag fails the assert too, although both kinds keep the same view, as SetAsImage
    // supplies no second id.
    ResolveScopeAttachmentDescriptor UnifiedScopeAttachmentDescriptor::GetAsResolve() const
    {
        VQ_Assert(m_type == AttachmentType::Resolve, "%s", TypeMismatch);
        return ResolveScopeAttachmentDescriptor(m_attachmentId, m_resolveAttachmentId, m_imageViewDescriptor, m_loadStoreAction);
    }
} // namespace VQ::RHI
