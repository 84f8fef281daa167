#pragma once
// A holder of dynamic fields whose editor data names the application's start-up
// settings as the type of what is added. The settings are reflected with a
// factory that hands out the living application's own record, so the editors
// that add an element through the factory must refuse them.

#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <string>
#include <vector>

namespace VqTest
{
    struct SettingsShelf
    {
        VQ_TYPE_INFO(SettingsShelf, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D1F}")
        VQStd::vector<VQ::DynamicSerializableField> m_fields;
    };

    //! Reflects the application's settings and the shelf; answers the living record the settings' factory hands out.
    inline const VQ::ComponentApplication::Descriptor& ReflectSettingsShelf(
        VQ::SerializeContext& serialize, VQ::EditContext& edit, VQ::ComponentApplication& application)
    {
        using Descriptor = VQ::ComponentApplication::Descriptor;
        // The editors' attribute that names the type of a dynamic field's element.
        constexpr VQ::u32 ElementTypeAttribute = 0x7c0b82f9;
        Descriptor::Reflect(&serialize, &application);
        serialize.Class<SettingsShelf>()->Field("fields", &SettingsShelf::m_fields);
        edit.Class<SettingsShelf>("Shelf", "")
            ->ClassElement(0xF44F1A1D, "")
            ->Attribute(VQ::AttributeId(ElementTypeAttribute), VQ::VqTypeInfo<Descriptor>::Uuid())
            ->DataElement(0, &SettingsShelf::m_fields, "Fields", "");
        return application.GetDescriptor();
    }

    //! How many of the errors refuse an object because its factory hands out one that lives elsewhere.
    inline long CountLiveObjectRefusals(const std::vector<std::string>& errors)
    {
        return std::count_if(errors.begin(), errors.end(),
            [](const std::string& error) { return error.find("its factory gives out an object that lives elsewhere") != std::string::npos; });
    }
} // namespace VqTest
