#pragma once
// How the editor shows a material property or property group; material
// sources store it, and functors may change it while a material is edited.

#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    enum class MaterialPropertyVisibility : uint32_t
    {
        Enabled, //!< shown and editable
        Disabled, //!< shown, not editable
        Hidden,
    };

    enum class MaterialPropertyGroupVisibility : uint32_t
    {
        Enabled = 0,
        Hidden = 2,
    };

    //! The limits an editor offers for a property's value; empty values mean no limit.
    struct MaterialPropertyRange
    {
        MaterialPropertyValue m_max;
        MaterialPropertyValue m_min;
        MaterialPropertyValue m_softMax;
        MaterialPropertyValue m_softMin;
    };

    //! What an editor shows of one property; functors may change it while a material is edited.
    struct MaterialPropertyDynamicMetadata
    {
        MaterialPropertyVisibility m_visibility = MaterialPropertyVisibility::Enabled;
        VQStd::string m_description;
        MaterialPropertyRange m_propertyRange;
    };

    struct MaterialPropertyGroupDynamicMetadata
    {
        MaterialPropertyGroupVisibility m_visibility = MaterialPropertyGroupVisibility::Enabled;
    };

    //! Registers the two visibility enumerations with a serialize context.
    void ReflectMaterialDynamicMetadata(VQ::ReflectContext* context);

    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<MaterialPropertyVisibility>)
    {
        return VQ::Uuid::CreateString("{318B43A2-79E3-4502-8FD0-5815209EA123}");
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<MaterialPropertyVisibility>)
    {
        return VQ::TypeNameString("RPI::MaterialPropertyVisibility");
    }
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<MaterialPropertyGroupVisibility>)
    {
        return VQ::Uuid::CreateString("{B803958B-DE64-4FBF-AC00-CF781611BE37}");
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<MaterialPropertyGroupVisibility>)
    {
        return VQ::TypeNameString("RPI::MaterialPropertyGroupVisibility");
    }
} // namespace VQ::RPI
