/*
 * Ties each test's JSON conversions to contexts that live exactly as long as the test. The
 * constructor registers the types, the two template helpers build fresh settings over those shared
 * contexts for every call, and the destructor runs the registration again in removal mode.
 * Outcomes reach a test in two ways: the result code that the load returns, and the message list
 * filled by the issue callback. One registration routine serves both setup and removal, so a type
 * added there for JSON is covered in both directions.
 */
#pragma once
// The JSON world of the material source tests: a name dictionary, a recording
// trace, a serialize context and a JSON registration context that know the
// material source types, and helpers that load a value from JSON text or
// store one to JSON text, keeping every report's message in order.

#include <Lumora/RHI/ReflectSystemComponent.h>
#include <Lumora/RPI.Edit/Material/MaterialPropertySourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialPropertyValueSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialTypeSourceData.h>
#include <Lumora/RPI.Reflect/Material/MaterialDynamicMetadata.h>

#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RpiEditTest
{
    namespace JSR = VQ::JsonSerializationResult;

    class MaterialJsonTest : public ::testing::Test
    {
    protected:
        MaterialJsonTest()
        {
            ReflectAll();
        }
        ~MaterialJsonTest() override
        {
            // Switches the context to removal, so the same Reflect calls now take the
            // registrations out. This has to happen in the destructor body, while the contexts and
            // the name dictionary are still alive; members are destroyed only after it.
            m_registration.EnableRemoveReflection();
            ReflectAll();
        }

        //! Loads the JSON text into `object`; the result, with every reported message in `messages`.
        template<class T>
        JSR::ResultCode Load(T& object, const char* json, std::vector<std::string>* messages = nullptr)
        {
            rapidjson::Document document;
            document.Parse(json);
            // An EXPECT rather than an ASSERT, because ASSERT macros return without a value and
            // cannot be used in a function that returns one. After a parse error the load still
            // runs, on whatever the document holds.
            EXPECT_FALSE(document.HasParseError()) << json;
            VQ::JsonDeserializerSettings settings;
            settings.m_serializeContext = &m_serialize;
            settings.m_registrationContext = &m_registration;
            settings.m_issueCallback = Recorder(messages);
            return VQ::JsonSerialization::Load(&object, VQ::VqTypeInfo<T>::Uuid(), document, settings);
        }

        //! The JSON text written for the object (defaults left out unless kept).
        template<class T>
        std::string Store(const T& object, std::vector<std::string>* messages = nullptr, bool keepDefaults = true)
        {
            // Allocates the stored values through its own allocator, so it has to outlive the
            // writing below. The returned string is a copy and depends on neither the document nor
            // the buffer.
            rapidjson::Document document;
            VQ::JsonSerializerSettings settings;
            settings.m_serializeContext = &m_serialize;
            settings.m_registrationContext = &m_registration;
            settings.m_keepDefaults = keepDefaults;
            settings.m_issueCallback = Recorder(messages);
            VQ::JsonSerialization::Store(document, document.GetAllocator(), &object, nullptr, VQ::VqTypeInfo<T>::Uuid(), settings);
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            document.Accept(writer);
            return buffer.GetString();
        }

        // Declared first so that it is built before the contexts and destroyed after them.
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_serialize{ true, false };
        VQ::JsonRegistrationContext m_registration;

    private:
        void ReflectAll()
        {
            VQ::JsonSystemComponent::Reflect(&m_registration);
            VQ::Name::Reflect(&m_registration);
            VQ::RPI::MaterialPropertySourceData::Reflect(&m_registration);
            VQ::RPI::MaterialPropertyValueSourceData::Reflect(&m_registration);
            VQ::RPI::MaterialTypeSourceData::Reflect(&m_registration);
            // The destructor's pass reaches this routine with removal on and skips the block, so
            // the serialize context is filled once, by the constructor.
            if (!m_registration.IsRemovingReflection())
            {
                VQ::Name::Reflect(&m_serialize);
                VQ::RHI::ReflectSystemComponent::Reflect(&m_serialize);
                VQ::RPI::MaterialPropertyDescriptor::Reflect(&m_serialize);
                VQ::RPI::ReflectMaterialDynamicMetadata(&m_serialize);
                VQ::RPI::MaterialPropertySourceData::Reflect(&m_serialize);
                VQ::RPI::MaterialPropertyValue::Reflect(&m_serialize);
                VQ::RPI::MaterialSourceData::Reflect(&m_serialize);
                VQ::RPI::MaterialPropertyValueSourceData::Reflect(&m_serialize);
                VQ::RPI::MaterialTypeSourceData::Reflect(&m_serialize);
            }
        }

        // The callback holds the caller's pointer, not a copy of the list, so the list must
        // outlive the load or store. With null, messages are dropped. The result is handed back
        // unchanged, so recording has no influence on how the conversion proceeds.
        static JSR::JsonIssueCallback Recorder(std::vector<std::string>* messages)
        {
            return [messages](std::string_view message, JSR::ResultCode result, std::string_view)
            {
                if (messages)
                {
                    // The view is copied into a string of its own, since the text behind it need
                    // not last beyond the callback.
                    messages->emplace_back(message);
                }
                return result;
            };
        }
    };
} // namespace RpiEditTest
