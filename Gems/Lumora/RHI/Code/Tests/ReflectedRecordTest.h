#pragma once
// The world of the descriptor records' tests: a recording trace, a serialize
// context and a JSON registration context that a test reflects its records
// into, and the round trips every stored record must survive (the object
// stream in its three forms, and JSON), plus the registered layout of a class
// (name, version, field names in order) to hold against the stored format.

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/SerializeContextEnum.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Common/StoredPositions.h>

#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace RhiTest
{
    inline constexpr VQ::DataStream::StreamType AllStreams[] = { VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary,
        VQ::DataStream::StreamJson };

    //! A class as the serialize context registered it.
    struct ClassLayout
    {
        std::string m_name;
        unsigned int m_version = 0;
        std::vector<std::string> m_fields;

        bool operator==(const ClassLayout&) const = default;
    };

    inline void PrintTo(const ClassLayout& layout, std::ostream* os)
    {
        *os << layout.m_name << " v" << layout.m_version << " [";
        for (const std::string& field : layout.m_fields)
        {
            *os << " " << field;
        }
        *os << " ]";
    }

    //! The stored JSON with every position in one of its name maps (the text from the map's field to the next field)
    //! set to the given one, as a damaged or mismatched file would give it; empty when either field is missing.
    inline std::string WithPositions(const std::string& json, const std::string& field, const std::string& nextField, uint32_t position)
    {
        static const std::regex s_index(R"(("Index"\s*:\s*(\{\s*"m_index"\s*:\s*)?)\d+)");
        return VqTest::WithPositions(json, "\"" + field + "\"", "\"" + nextField + "\"", s_index, position);
    }

    class ReflectedRecordTest : public ::testing::Test
    {
    protected:
        ReflectedRecordTest()
        {
            if (!VQ::NameDictionary::IsReady())
            {
                VQ::NameDictionary::Create();
                m_ownsNames = true;
            }
            VQ::Name::Reflect(&m_serialize);
            VQ::JsonSystemComponent::Reflect(&m_registration);
            VQ::Name::Reflect(&m_registration);
        }
        ~ReflectedRecordTest() override
        {
            m_registration.EnableRemoveReflection();
            VQ::Name::Reflect(&m_registration);
            VQ::JsonSystemComponent::Reflect(&m_registration);
            if (m_ownsNames)
            {
                VQ::NameDictionary::Destroy();
            }
        }

        ClassLayout Layout(const VQ::Uuid& typeId) const
        {
            ClassLayout layout;
            const VQ::Serialize::ClassData* classData = m_serialize.FindClassData(typeId);
            if (!classData)
            {
                ADD_FAILURE() << "not reflected: " << typeId.ToString<std::string>();
                return layout;
            }
            layout.m_name = classData->m_name;
            layout.m_version = classData->m_version;
            for (const VQ::Serialize::ClassElement& element : classData->m_elements)
            {
                layout.m_fields.emplace_back(element.m_name);
            }
            return layout;
        }

        //! The type id the serialize context recorded for a field of a class.
        VQ::Uuid FieldTypeId(const VQ::Uuid& classId, const std::string& field) const
        {
            if (const VQ::Serialize::ClassData* classData = m_serialize.FindClassData(classId))
            {
                for (const VQ::Serialize::ClassElement& element : classData->m_elements)
                {
                    if (field == element.m_name)
                    {
                        return element.m_typeId;
                    }
                }
            }
            ADD_FAILURE() << "no field " << field;
            return VQ::Uuid();
        }

        //! The named values a reflected enum registered, in registration order.
        std::vector<std::pair<std::string, VQ::u64>> EnumValues(const VQ::Uuid& enumId) const
        {
            std::vector<std::pair<std::string, VQ::u64>> values;
            const VQ::Serialize::ClassData* classData = m_serialize.FindClassData(enumId);
            if (!classData)
            {
                ADD_FAILURE() << "enum not reflected: " << enumId.ToString<std::string>();
                return values;
            }
            for (const auto& [id, attribute] : classData->m_attributes)
            {
                if (id == VQ::Serialize::EnumValueKeyAttributeId)
                {
                    const auto* constant = VQ::RttiCast<VQ::AttributeData<VQ::Serialize::EnumConstant>>(attribute.get());
                    if (constant)
                    {
                        const VQ::Serialize::EnumConstant& value = constant->Get(nullptr);
                        values.emplace_back(value.m_description, value.m_value);
                    }
                }
            }
            return values;
        }

        template<class T>
        std::string Save(const T& object, VQ::DataStream::StreamType type)
        {
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &object, VQ::VqTypeInfo<T>::Uuid(), &m_serialize));
            return std::string(bytes.begin(), bytes.end());
        }

        template<class T>
        bool Load(const std::string& stream, T& target)
        {
            VQ::IO::MemoryStream in(stream.data(), stream.size());
            return VQ::Utils::LoadObjectFromStreamInPlace(in, &m_serialize, VQ::VqTypeInfo<T>::Uuid(), &target);
        }

        //! Saves the object in every stream form and loads each into a fresh record.
        template<class T>
        std::vector<T> RoundTrips(const T& object)
        {
            std::vector<T> loaded;
            for (VQ::DataStream::StreamType type : AllStreams)
            {
                T target;
                EXPECT_TRUE(Load(Save(object, type), target)) << "stream form " << type;
                loaded.push_back(target);
            }
            return loaded;
        }

        //! The object as JSON text, defaults kept.
        template<class T>
        std::string StoreJson(const T& object)
        {
            rapidjson::Document document;
            VQ::JsonSerializerSettings settings;
            settings.m_serializeContext = &m_serialize;
            settings.m_registrationContext = &m_registration;
            settings.m_keepDefaults = true;
            const auto result = VQ::JsonSerialization::Store(
                document, document.GetAllocator(), &object, nullptr, VQ::VqTypeInfo<T>::Uuid(), settings);
            EXPECT_NE(result.GetProcessing(), VQ::JsonSerializationResult::Processing::Halted);
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            document.Accept(writer);
            return buffer.GetString();
        }

        //! Loads JSON text into an existing record; false when the load halted.
        template<class T>
        bool LoadJson(const std::string& json, T& target)
        {
            rapidjson::Document document;
            document.Parse(json.c_str());
            EXPECT_FALSE(document.HasParseError()) << json;
            VQ::JsonDeserializerSettings settings;
            settings.m_serializeContext = &m_serialize;
            settings.m_registrationContext = &m_registration;
            const auto result = VQ::JsonSerialization::Load(&target, VQ::VqTypeInfo<T>::Uuid(), document, settings);
            return result.GetProcessing() != VQ::JsonSerializationResult::Processing::Halted;
        }

        VqTest::RecordingTrace m_trace;
        bool m_ownsNames = false;
        VQ::SerializeContext m_serialize{ true, false };
        VQ::JsonRegistrationContext m_registration;
    };
} // namespace RhiTest
