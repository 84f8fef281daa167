#pragma once
// One property as a material type source defines it: its name (the last
// piece of its property id), data type, editor texts and limits, default
// value and output connections. Unlike a material's property value, the data
// type is written beside the value, so the default and the limits are read
// and written as that type. The whole JSON form is the serializers'
// (MaterialPropertySerializer, MaterialPropertyConnectionSerializer); the
// reflected classes have no fields.

#include <Lumora/RPI.Reflect/Material/MaterialDynamicMetadata.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyDescriptor.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <string_view>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class MaterialPropertySourceData final
    {
    public:
        // Run-time type information lets groups hold their properties by owning pointer in the JSON form.
        VQ_RTTI(MaterialPropertySourceData, "{E0DB3C0D-75DB-4ADB-9E79-30DA63FA18B7}");

        //! Where the property's value goes, named before the group prefixes apply.
        struct Connection
        {
            VQ_TYPE_INFO(Connection, "{C2F37C26-D7EF-4142-A650-EF50BB18610F}");

            Connection() = default;
            Connection(MaterialPropertyOutputType type, std::string_view name)
                : m_type(type)
                , m_name(name)
            {
            }

            //! Count (4) marks a connection of no valid type, which the builders skip.
            MaterialPropertyOutputType m_type = MaterialPropertyOutputType::Count;
            VQStd::string m_name;
        };

        //! Registers the classes with a serialize context and the serializers with a JSON registration context.
        static void Reflect(VQ::ReflectContext* context);

        MaterialPropertySourceData() = default;
        explicit MaterialPropertySourceData(std::string_view name)
            : m_name(name)
        {
        }

        const VQStd::string& GetName() const { return m_name; }

        MaterialPropertyVisibility m_visibility = MaterialPropertyVisibility::Enabled;
        MaterialPropertyDataType m_dataType = MaterialPropertyDataType::Invalid;
        VQStd::vector<Connection> m_outputConnections;
        MaterialPropertyValue m_value; //!< the default value
        VQStd::vector<VQStd::string> m_enumValues;
        bool m_enumIsUv = false;
        VQStd::string m_displayName;
        VQStd::string m_description;
        VQStd::vector<VQStd::string> m_vectorLabels;
        MaterialPropertyValue m_min;
        MaterialPropertyValue m_max;
        MaterialPropertyValue m_softMin;
        MaterialPropertyValue m_softMax;
        MaterialPropertyValue m_step;

    private:
        friend class JsonMaterialPropertySerializer;

        VQStd::string m_name;
    };
} // namespace VQ::RPI
