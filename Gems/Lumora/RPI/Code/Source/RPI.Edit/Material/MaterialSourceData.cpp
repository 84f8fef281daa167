/*
 * Keeps the editable content of a material source: the fields registered for serialization and a
 * flat map from full property id to value. Values in the older nested layout, keyed by group name
 * and then by property name, load into a map of their own. The accessors read and write only the
 * flat map, so older values stay invisible to them until UpgradeLegacyFormat has moved them over.
 */
#include <Lumora/RPI.Edit/Material/MaterialPropertyId.h>
#include <Lumora/RPI.Edit/Material/MaterialSourceData.h>

#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VQ::RPI
{
    void MaterialSourceData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            VQ::SerializeGenericTypeInfo<PropertyValueMap>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<PropertyGroupMap>::GetGenericInfo()->Reflect(serialize);
            serialize->Class<MaterialSourceData>()
                ->Version(2)
                ->Field("description", &MaterialSourceData::m_description)
                ->Field("materialType", &MaterialSourceData::m_materialType)
                ->Field("materialTypeVersion", &MaterialSourceData::m_materialTypeVersion)
                ->Field("parentMaterial", &MaterialSourceData::m_parentMaterial)
                ->Field("properties", &MaterialSourceData::m_propertiesOld)
                ->Field("propertyValues", &MaterialSourceData::m_propertyValues);
        }
    }

    void MaterialSourceData::SetPropertyValue(const VQ::Name& propertyId, const MaterialPropertyValue& value)
    {
        // An empty id is ignored without a report; any other id replaces the value stored under
        // it.
        if (!propertyId.IsEmpty())
        {
            m_propertyValues[propertyId] = value;
        }
    }

    const MaterialPropertyValue& MaterialSourceData::GetPropertyValue(const VQ::Name& propertyId) const
    {
        const auto found = m_propertyValues.find(propertyId);
        // A missing id yields the member kept for invalid values instead of adding an entry, so
        // lookups leave the map unchanged.
        return found != m_propertyValues.end() ? found->second : m_invalidValue;
    }

    bool MaterialSourceData::HasPropertyValue(const VQ::Name& propertyId) const
    {
        return m_propertyValues.find(propertyId) != m_propertyValues.end();
    }

    void MaterialSourceData::RemovePropertyValue(const VQ::Name& propertyId)
    {
        m_propertyValues.erase(propertyId);
    }

    void MaterialSourceData::UpgradeLegacyFormat()
    {
        for (const auto& [groupName, values] : m_propertiesOld)
        {
            for (const auto& [propertyName, value] : values)
            {
                // A legacy value wins over a flat one already stored under the same id.
                SetPropertyValue(MaterialPropertyId(groupName, propertyName), value);
            }
        }
        // With the old map emptied, a second call changes nothing.
        m_propertiesOld.clear();
    }
} // namespace VQ::RPI
