#pragma once
// The product of an attachment image: its image and view descriptors, the
// pool it belongs to, its name and whether that name is unique, and an
// optional optimized clear value. The pool is not stored: an asset read from
// a product has no pool and its image lands in the system attachment pool.

#include <Lumora/RPI.Reflect/Image/ImageAsset.h>
#include <Lumora/RPI.Reflect/ResourcePoolAsset.h>

#include <Lumora/RHI.Reflect/ClearValue.h>

#include <VqCore/Name/Name.h>

#include <memory>

namespace VQ::RPI
{
    class AttachmentImageAsset final : public ImageAsset
    {
        friend class AttachmentImageAssetCreator;

    public:
        VQ_RTTI(AttachmentImageAsset, "{82CEA86B-E891-4969-8F35-D8017E8902C8}", ImageAsset);
        VQ_CLASS_ALLOCATOR(AttachmentImageAsset, VQ::SystemAllocator);

        static constexpr const char* DisplayName = "AttachmentImageAsset";
        static constexpr const char* Group = "Image";
        static constexpr const char* Extension = "attimage";

        static void Reflect(VQ::ReflectContext* context);

        AttachmentImageAsset() = default;
        ~AttachmentImageAsset() override = default;

        const Data::Asset<ResourcePoolAsset>& GetPoolAsset() const { return m_poolAsset; }
        //! Null when none was set.
        const RHI::ClearValue* GetOptimizedClearValue() const { return m_optimizedClearValue.get(); }
        const VQ::Name& GetName() const { return m_name; }
        bool HasUniqueName() const { return m_isUniqueName && !m_name.IsEmpty(); }
        //! The unique name, or else the asset id as text.
        VQ::Name GetAttachmentId() const;

    private:
        Data::Asset<ResourcePoolAsset> m_poolAsset{ Data::AssetLoadBehavior::QueueLoad };
        VQ::Name m_name;
        bool m_isUniqueName = false;
        std::shared_ptr<RHI::ClearValue> m_optimizedClearValue;
    };
} // namespace VQ::RPI
