#include <VqToolsFramework/UI/ComponentPalette/ComponentPaletteUtil.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>

#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/AttributeReader.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::ComponentPaletteUtil
{
    namespace
    {
        // Name hashes of the "EditorData" element and the "AddableByUser" attribute.
        constexpr VQ::u32 EditorDataElement = 0xF44F1A1D;
        const VQ::AttributeId AddableByUserAttribute(VQ::Crc32("AddableByUser"));

        const VQ::Edit::ElementData* EditorData(const VQ::Serialize::ClassData& componentClass)
        {
            return componentClass.m_editData ? componentClass.m_editData->FindElementData(VQ::AttributeId(EditorDataElement)) : nullptr;
        }
    } // namespace

    bool IsAddableByUser(const VQ::Serialize::ClassData* componentClass)
    {
        VQ_Assert(componentClass, "component class must not be null");
        if (!componentClass)
        {
            return false;
        }
        const VQ::Edit::ElementData* editorData = EditorData(*componentClass);
        if (!editorData)
        {
            return false;
        }
        VQ::Attribute* addable = editorData->FindAttribute(AddableByUserAttribute);
        if (!addable)
        {
            return true;
        }
        auto* flag = static_cast<VQ::AttributeData<bool>*>(addable->RTTI_AddressOf(VQ::AttributeData<bool>::TYPEINFO_Uuid()));
        return !flag || flag->Get(nullptr);
    }

    bool ContainsEditableComponents(VQ::SerializeContext* serializeContext, const ComponentFilter& componentFilter,
        std::span<const VQ::ComponentServiceType> serviceFilter, std::span<const VQ::ComponentServiceType> incompatibleServiceFilter)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "ComponentPaletteUtil::ContainsEditableComponents");
        if (!serializeContext)
        {
            return false;
        }
        bool found = false;
        serializeContext->EnumerateDerived(
            [&](const VQ::Serialize::ClassData* componentClass, const VQ::Uuid&)
            {
                if (componentClass && componentFilter(*componentClass) && componentClass->m_editData &&
                    OffersRequiredServices(componentClass, serviceFilter, incompatibleServiceFilter) && EditorData(*componentClass) &&
                    IsAddableByUser(componentClass))
                {
                    found = true;
                    return false;
                }
                return true;
            },
            VQ::VqTypeInfo<VQ::Component>::Uuid(), VQ::VqTypeInfo<VQ::Component>::Uuid());
        return found;
    }

    bool ContainsEditableComponents(VQ::SerializeContext* serializeContext, const ComponentFilter& componentFilter,
        std::span<const VQ::ComponentServiceType> serviceFilter)
    {
        return ContainsEditableComponents(serializeContext, componentFilter, serviceFilter, {});
    }
} // namespace VqToolsFramework::ComponentPaletteUtil
