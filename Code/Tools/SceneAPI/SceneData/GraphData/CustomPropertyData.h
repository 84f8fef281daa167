#pragma once
// A node's custom properties: named values of any reflected type in one map.
// Producers fill the map in place; only values of reflected types can be stored.

#include <SceneCore/DataTypes/ICustomPropertyData.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneData::GraphData
{
    class CustomPropertyData : public VQ::SceneAPI::DataTypes::ICustomPropertyData
    {
    public:
        VQ_RTTI(CustomPropertyData, "{19BC99F8-E461-4079-B734-E2628B0B1837}", VQ::SceneAPI::DataTypes::ICustomPropertyData);

        static void Reflect(VQ::ReflectContext* context);

        CustomPropertyData() = default;
        explicit CustomPropertyData(PropertyMap propertyMap);
        ~CustomPropertyData() override = default;

        //! Writes the description listed in GraphDataDebugOutput.cpp.
        void GetDebugOutput(VQ::SceneAPI::Utilities::DebugOutput& output) const override;

        PropertyMap& GetPropertyMap() override { return m_propertyMap; }
        const PropertyMap& GetPropertyMap() const override { return m_propertyMap; }
        void SetPropertyMap(const PropertyMap& propertyMap) override;

    protected:
        PropertyMap m_propertyMap;
    };
} // namespace VQ::SceneData::GraphData
