#pragma once
// What the JSON fuzz targets share: a serialize and a JSON registration
// context that the target fills with its own types, load and store settings
// over them, and the parse of the input bytes as one JSON document.

#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstddef>
#include <cstdint>

namespace VqFuzz
{
    struct JsonContexts
    {
        //! reflect(serializeContext, registrationContext) adds the target's types after the JSON serializers.
        template<class Reflect>
        explicit JsonContexts(Reflect reflect)
        {
            VQ::JsonSystemComponent::Reflect(&m_registration);
            reflect(m_serialize, m_registration);
            m_load.m_serializeContext = &m_serialize;
            m_load.m_registrationContext = &m_registration;
            m_store.m_serializeContext = &m_serialize;
            m_store.m_registrationContext = &m_registration;
        }

        VQ::SerializeContext m_serialize;
        VQ::JsonRegistrationContext m_registration;
        VQ::JsonDeserializerSettings m_load;
        VQ::JsonSerializerSettings m_store;
    };

    //! False when the bytes are no JSON document: such inputs have nothing to say to a loader.
    inline bool ParseJson(const std::uint8_t* data, std::size_t size, rapidjson::Document& document)
    {
        document.Parse(reinterpret_cast<const char*>(data), size);
        return !document.HasParseError();
    }
} // namespace VqFuzz
