#pragma once
// The serialize and JSON registration contexts the pass description records
// load through (names, asset references, the hardware interface's descriptors
// and every pass record reflected), a recording trace, and round trips of a
// record through JSON text and through the XML object stream.

#include <Lumora/RPI.Reflect/Asset/AssetReference.h>
#include <Lumora/RPI.Reflect/Pass/PassRecords.h>

#include <Lumora/RHI/ReflectSystemComponent.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Common/ReflectionApplicationStub.h>

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace RpiTest
{
    class PassRecordTest : public ::testing::Test
    {
    protected:
        PassRecordTest()
        {
            VQ::SerializeContext* context = &m_application.Serialize();
            VQ::Name::Reflect(context);
            VQ::Name::Reflect(&m_application.Registration());
            VQ::Data::AssetId::Reflect(context);
            VQ::Data::AssetData::Reflect(context);
            VQ::RHI::ReflectSystemComponent::Reflect(context);
            VQ::RPI::AssetReference::Reflect(context);
            VQ::RPI::ReflectPassRecords(context);
        }
        ~PassRecordTest() override
        {
            m_application.Registration().EnableRemoveReflection();
            VQ::Name::Reflect(&m_application.Registration());
            m_application.Registration().DisableRemoveReflection();
        }

        VQ::SerializeContext& Context() { return m_application.Serialize(); }

        //! Every report so far, one a line, for failure messages.
        std::string Reported() const
        {
            std::string text;
            for (const auto& report : m_trace.Reports())
            {
                text += report.m_kind + " " + report.m_window + ": " + report.m_message + "\n";
            }
            return text;
        }

        VQ::JsonDeserializerSettings LoadSettings()
        {
            VQ::JsonDeserializerSettings settings;
            settings.m_serializeContext = &m_application.Serialize();
            settings.m_registrationContext = &m_application.Registration();
            return settings;
        }

        //! Loads the JSON text into the object; false when the load halts. The text must parse.
        template<class T>
        bool LoadJson(T& object, const char* json)
        {
            rapidjson::Document document;
            document.Parse(json);
            if (document.HasParseError())
            {
                ADD_FAILURE() << "bad test JSON: " << json;
                return false;
            }
            const auto result = VQ::JsonSerialization::Load(&object, VQ::VqTypeInfo<T>::Uuid(), document, LoadSettings());
            const bool loaded = result.GetProcessing() != VQ::JsonSerializationResult::Processing::Halted;
            EXPECT_TRUE(loaded) << Reported();
            return loaded;
        }

        //! The object as a JSON document, defaults kept.
        template<class T>
        rapidjson::Document StoreJson(const T& object)
        {
            rapidjson::Document document;
            VQ::JsonSerializerSettings settings;
            settings.m_serializeContext = &m_application.Serialize();
            settings.m_registrationContext = &m_application.Registration();
            settings.m_keepDefaults = true;
            const auto result =
                VQ::JsonSerialization::Store(document, document.GetAllocator(), &object, nullptr, VQ::VqTypeInfo<T>::Uuid(), settings);
            EXPECT_NE(result.GetProcessing(), VQ::JsonSerializationResult::Processing::Halted) << Reported();
            return document;
        }

        //! The object's XML object stream.
        template<class T>
        std::vector<VQ::u8> SaveStream(const T& object)
        {
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &object, VQ::VqTypeInfo<T>::Uuid(), &Context()))
                << Reported();
            return std::vector<VQ::u8>(bytes.begin(), bytes.end());
        }

        //! Whether the bytes load into the object as an object stream.
        template<class T>
        bool LoadStream(T& object, const std::vector<VQ::u8>& bytes)
        {
            VQ::IO::MemoryStream in(bytes.data(), bytes.size());
            return VQ::Utils::LoadObjectFromStreamInPlace(in, &Context(), VQ::VqTypeInfo<T>::Uuid(), &object);
        }

        //! Saves the object as an object stream and reads it back into a fresh one.
        template<class T>
        T RoundTrip(const T& object)
        {
            T copy;
            EXPECT_TRUE(LoadStream(copy, SaveStream(object)));
            return copy;
        }

        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
    };
} // namespace RpiTest
