/*
 * Stores an attachment image's name and clear value and derives the id it is attached under: its
 * own name if that is unique, else a text form of its asset id.
 */
#include <Lumora/RPI.Reflect/Image/AttachmentImageAsset.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void AttachmentImageAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AttachmentImageAsset, ImageAsset>()
                ->Version(2)
                ->Field("Name", &AttachmentImageAsset::m_name)
                ->Field("IsUniqueName", &AttachmentImageAsset::m_isUniqueName)
                ->Field("OptimizedClearValue", &AttachmentImageAsset::m_optimizedClearValue);
        }
    }

    VQ::Name AttachmentImageAsset::GetAttachmentId() const
    {
        if (HasUniqueName())
        {
            return m_name;
        }
        // A name shared by several images would give them one id, so it isn't used here.
        return VQ::Name(GetId().ToFixedString().c_str());
    }
} // namespace VQ::RPI
