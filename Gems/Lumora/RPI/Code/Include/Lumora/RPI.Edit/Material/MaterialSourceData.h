#pragma once
// A `.material` source in memory: the material type it instantiates (the path
// of its `.materialtype` source, as written), the type version the values
// were written for, an optional parent material, a description, and the
// values of the properties it sets, keyed by full property id. The document
// is read and written through reflection; the older layout, with values
// grouped one level deep under "properties", is moved into "propertyValues"
// by UpgradeLegacyFormat right after a read.

#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>

#include <VqCore/Name/NameHash.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class MaterialSourceData
    {
    public:
        VQ_TYPE_INFO(MaterialSourceData, "{B8881D92-DF9F-4552-9F22-FF4421C45D9A}");

        //! No version recorded.
        static constexpr uint32_t UndefinedVersion = 0xFFFFFFFFu;

        using PropertyValueMap = VQStd::unordered_map<VQ::Name, MaterialPropertyValue, VQ::NameHash>;
        using PropertyGroupMap = VQStd::unordered_map<VQ::Name, PropertyValueMap, VQ::NameHash>;

        static void Reflect(VQ::ReflectContext* context);

        //! Inserts or overwrites the value of the id; an empty id changes nothing.
        void SetPropertyValue(const VQ::Name& propertyId, const MaterialPropertyValue& value);
        //! The value of the id, or one invalid value shared by every id without a value.
        const MaterialPropertyValue& GetPropertyValue(const VQ::Name& propertyId) const;
        const PropertyValueMap& GetPropertyValues() const { return m_propertyValues; }
        bool HasPropertyValue(const VQ::Name& propertyId) const;
        void RemovePropertyValue(const VQ::Name& propertyId);

        //! Moves the grouped values of the older layout into the property values, replacing values of
        //! the same id, and empties the grouped layout.
        void UpgradeLegacyFormat();

        VQStd::string m_description;
        VQStd::string m_materialType;
        VQStd::string m_parentMaterial;
        uint32_t m_materialTypeVersion = UndefinedVersion;

    private:
        PropertyGroupMap m_propertiesOld;
        PropertyValueMap m_propertyValues;
        MaterialPropertyValue m_invalidValue;
    };
} // namespace VQ::RPI
