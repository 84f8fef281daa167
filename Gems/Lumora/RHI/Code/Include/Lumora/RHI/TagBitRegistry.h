#pragma once
// Names the bits of a mask of type BitType (one bit per name, as many names
// as the mask has bits). Acquiring a name that holds a bit counts one more
// user of it and yields the same bit; the last release frees the bit. The
// null tag (no bit) answers an empty name and a full registry. Thread rules
// are those of the tag registry it builds on.

#include <Lumora/RHI/TagRegistry.h>

#include <climits>

namespace VQ::RHI
{
    template<class BitType>
    class TagBitRegistry final : public VQStd::intrusive_base
    {
    public:
        VQ_CLASS_ALLOCATOR(TagBitRegistry, VQ::SystemAllocator)

        static constexpr size_t MaxTagCount = sizeof(BitType) * CHAR_BIT;
        using Registry = TagRegistry<BitType, MaxTagCount>;
        using TagType = typename Registry::TagType;

        static Ptr<TagBitRegistry> Create() { return Ptr<TagBitRegistry>(new TagBitRegistry()); }

        TagType AcquireTag(const VQ::Name& name) { return m_registry->AcquireTag(name); }
        void ReleaseTag(TagType tag) { m_registry->ReleaseTag(tag); }
        TagType FindTag(const VQ::Name& name) const { return m_registry->FindTag(name); }
        VQ::Name GetName(TagType tag) const { return m_registry->GetName(tag); }
        uint64_t GetAllocatedTagCount() const { return m_registry->GetAllocatedTagCount(); }

        //! The tag's bit in the mask; 0 for the null tag.
        static BitType GetBit(TagType tag) { return tag.IsNull() ? BitType(0) : static_cast<BitType>(BitType(1) << tag.GetIndex()); }

    private:
        TagBitRegistry() = default;

        Ptr<Registry> m_registry = Registry::Create();
    };
} // namespace VQ::RHI
