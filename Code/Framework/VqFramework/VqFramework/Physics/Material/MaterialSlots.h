#pragma once
// The named material slots of a physics shape or collider: each slot names a
// part of the object and holds the physics material asset used there. There
// is always at least one slot; with nothing more specific known, that is the
// single slot "Entire object". Renaming slots keeps each position's asset:
// slots are matched by position, never by name.

#include <VqFramework/Physics/Material/MaterialAsset.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/Serialization/Json/BasicContainerSerializer.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <string_view>

namespace Physics
{
    //! Selects the default slot list, one slot for the entire object.
    enum class MaterialDefaultSlot
    {
        Default
    };

    class MaterialSlots
    {
    public:
        VQ_RTTI(Physics::MaterialSlots, "{8A0D64CB-C98E-42E3-96A9-B81D7118CA6F}");
        VQ_CLASS_ALLOCATOR(MaterialSlots, VQ::SystemAllocator);

        static constexpr std::string_view EntireObjectSlotName = "Entire object";

        struct MaterialSlot
        {
            VQ_TYPE_INFO(Physics::MaterialSlots::MaterialSlot, "{B5AA3CC9-637F-44FB-A4AE-4621D37884BA}");

            static void Reflect(VQ::ReflectContext* context);

            VQStd::string m_name;
            VQ::Data::Asset<MaterialAsset> m_materialAsset{ VQ::Data::AssetLoadBehavior::QueueLoad };
            bool m_readOnly = false; //!< an editor state, never stored
        };

        static void Reflect(VQ::ReflectContext* context);

        MaterialSlots();
        virtual ~MaterialSlots() = default;

        void SetSlots(MaterialDefaultSlot);
        //! An empty list leaves one slot, the first, named "Entire object"; otherwise one slot per name, by position.
        void SetSlots(const VQStd::vector<VQStd::string>& slotNames);
        //! An index at or beyond the slot count is ignored.
        void SetMaterialAsset(std::size_t slotIndex, const VQ::Data::Asset<MaterialAsset>& materialAsset);
        //! Marks the present slots; slots added later start writable.
        void SetSlotsReadOnly(bool readOnly);

        std::size_t GetSlotsCount() const { return m_slots.size(); }
        //! "<error>" for an index out of range.
        std::string_view GetSlotName(std::size_t slotIndex) const;
        VQStd::vector<VQStd::string> GetSlotsNames() const;
        //! An empty reference for an index out of range.
        VQ::Data::Asset<MaterialAsset> GetMaterialAsset(std::size_t slotIndex) const;
        bool IsSlotReadOnly(std::size_t slotIndex) const { return slotIndex < m_slots.size() && m_slots[slotIndex].m_readOnly; }

    private:
        VQStd::vector<MaterialSlot> m_slots;
    };

    //! Makes a loaded slot list replace the slots already there (the default one) instead of adding to them.
    class JsonMaterialSlotContainerSerializer : public VQ::JsonBasicContainerSerializer
    {
    public:
        VQ_RTTI(Physics::JsonMaterialSlotContainerSerializer, "{1F71E69B-F4A0-46EF-A5BE-98028C931253}", VQ::JsonBasicContainerSerializer);
        VQ_CLASS_ALLOCATOR(JsonMaterialSlotContainerSerializer, VQ::SystemAllocator);

    protected:
        bool ShouldClearContainer(const VQ::JsonDeserializerContext& context) const override;
    };
} // namespace Physics
