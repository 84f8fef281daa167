/*
 * Manages a list of slots that other code addresses by index, and describes it to the serializer,
 * the editor and the JSON loader. SetSlots decides how many slots there are and what they are
 * called; SetMaterialAsset and SetSlotsReadOnly then fill in the slots that exist. Getters answer
 * a bad index with a fallback value instead of failing.
 */
#include <VqFramework/Physics/Material/MaterialSlots.h>
#include <VqFramework/Physics/Material/MaterialManager.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace Physics
{
    namespace
    {
        // Has the same QueueLoad behaviour as the reference in a fresh slot, so a caller of
        // GetMaterialAsset gets the same kind of empty reference either way.
        VQ::Data::Asset<MaterialAsset> EmptyReference()
        {
            VQ::Data::Asset<MaterialAsset> reference(VQ::Data::AssetLoadBehavior::QueueLoad);
            return reference;
        }

        // The asset field offers the engine's default material, when an engine has registered its manager.
        VQ::Data::AssetId DefaultMaterialAssetId()
        {
            // The edit context receives this function's address, not its result, so reflection may
            // run before an engine has registered its manager. Without a manager or a default
            // material the id stays default-constructed.
            if (MaterialManager* manager = VQ::Interface<MaterialManager>::Get())
            {
                if (const VQStd::shared_ptr<Material> material = manager->GetDefaultMaterial())
                {
                    return material->GetMaterialAsset().GetId();
                }
            }
            return VQ::Data::AssetId();
        }
    } // namespace

    void MaterialSlots::MaterialSlot::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MaterialSlot>()
                ->Version(1)
                ->Field("Name", &MaterialSlot::m_name)
                ->Field("MaterialAsset", &MaterialSlot::m_materialAsset);

            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                // The name has no element of its own: it serves as the label of the asset field,
                // so the user sees it but cannot edit it here.
                edit->Class<MaterialSlot>("", "")
                    ->ClassElement(Edit::EditorData, "")
                    ->DataElement(Edit::DefaultHandler, &MaterialSlot::m_materialAsset, "", "")
                    ->Attribute(Edit::NameLabelOverride, &MaterialSlot::m_name)
                    ->Attribute(Edit::DefaultAsset, &DefaultMaterialAssetId)
                    ->Attribute(Edit::EditButton, "")
                    ->Attribute(Edit::EditDescription, "Open in Asset Editor")
                    ->Attribute(Edit::DisableEditButtonWhenNoAssetSelected, true)
                    ->Attribute(Edit::ReadOnly, &MaterialSlot::m_readOnly);
            }
        }
    }

    void MaterialSlots::Reflect(VQ::ReflectContext* context)
    {
        // The slot type goes first because the "Slots" field below is a vector of it.
        MaterialSlot::Reflect(context);

        if (auto* json = VQ::RttiCast<VQ::JsonRegistrationContext>(context))
        {
            // Registered for the vector of slots, not for MaterialSlots, so it governs how the
            // "Slots" field is loaded.
            json->Serializer<JsonMaterialSlotContainerSerializer>()->HandlesTypeId(VQ::VqTypeInfo<VQStd::vector<MaterialSlot>>::Uuid());
        }
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MaterialSlots>()->Version(1)->Field("Slots", &MaterialSlots::m_slots);

            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                // Users pick assets but cannot add or remove entries, since the number of slots
                // comes from SetSlots.
                edit->Class<MaterialSlots>("", "")
                    ->ClassElement(Edit::EditorData, "")
                    ->DataElement(Edit::DefaultHandler, &MaterialSlots::m_slots, "Physics Materials",
                        "Select which physics materials to use for each slot.")
                    ->Attribute(Edit::ContainerCanBeModified, false)
                    ->Attribute(Edit::AutoExpand, true)
                    ->Attribute(Edit::ValueText, " ")
                    ->ElementAttribute(Edit::Visibility, VQ::Crc32(Edit::PropertyVisibility_ShowChildrenOnly));
            }
        }
    }

    MaterialSlots::MaterialSlots()
    {
        SetSlots(VQStd::vector<VQStd::string>{});
    }

    void MaterialSlots::SetSlots(MaterialDefaultSlot)
    {
        // The vector type must be spelled out: a bare {} converts more directly to the enum, so
        // this overload would call itself without end.
        SetSlots(VQStd::vector<VQStd::string>{});
    }

    void MaterialSlots::SetSlots(const VQStd::vector<VQStd::string>& slotNames)
    {
        if (slotNames.empty())
        {
            // Resizing instead of clearing keeps the first slot's asset and read-only flag; the
            // slots after it are dropped with their assets.
            m_slots.resize(1);
            m_slots[0].m_name = EntireObjectSlotName;
            return;
        }
        // Only names are overwritten below. With slots Body (asset X) and Wheel (asset Y), passing
        // just "Wheel" leaves one slot named Wheel that holds X. Growing appends slots with an
        // empty reference.
        m_slots.resize(slotNames.size());
        for (std::size_t i = 0; i < slotNames.size(); ++i)
        {
            m_slots[i].m_name = slotNames[i];
        }
    }

    void MaterialSlots::SetMaterialAsset(std::size_t slotIndex, const VQ::Data::Asset<MaterialAsset>& materialAsset)
    {
        if (slotIndex < m_slots.size())
        {
            m_slots[slotIndex].m_materialAsset = materialAsset;
        }
    }

    void MaterialSlots::SetSlotsReadOnly(bool readOnly)
    {
        for (MaterialSlot& slot : m_slots)
        {
            slot.m_readOnly = readOnly;
        }
    }

    std::string_view MaterialSlots::GetSlotName(std::size_t slotIndex) const
    {
        // The view points into the slot's own string, so it lasts only until the slots are renamed
        // or resized or this object goes; a caller that keeps the name longer must copy it.
        return slotIndex < m_slots.size() ? std::string_view(m_slots[slotIndex].m_name) : std::string_view("<error>");
    }

    VQStd::vector<VQStd::string> MaterialSlots::GetSlotsNames() const
    {
        VQStd::vector<VQStd::string> names;
        names.reserve(m_slots.size());
        for (const MaterialSlot& slot : m_slots)
        {
            names.push_back(slot.m_name);
        }
        return names;
    }

    VQ::Data::Asset<MaterialAsset> MaterialSlots::GetMaterialAsset(std::size_t slotIndex) const
    {
        return slotIndex < m_slots.size() ? m_slots[slotIndex].m_materialAsset : EmptyReference();
    }

    bool JsonMaterialSlotContainerSerializer::ShouldClearContainer(const VQ::JsonDeserializerContext&) const
    {
        // The constructor has already made one slot. Appending a stored list of two would give
        // three and move each loaded asset one position away from its part.
        return true;
    }
} // namespace Physics
