/*
 * Gives a test one set of contexts, filled by the constructor, that both JSON helpers pass on
 * through their settings. A test that needs further types reflects them into m_application before
 * it calls LoadJson or StoreJson. The destructor body undoes the JSON registration while the
 * members are still alive.
 */
#pragma once
// The serialize and JSON registration contexts that source records load
// through, with the hardware interface's records and the names reflected, a
// recording trace, and JSON helpers.

#include <Lumora/RHI/ReflectSystemComponent.h>
#include <Lumora/RPI.Reflect/Shader/ShaderStageType.h>

#include <VqCore/Name/Name.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Common/ReflectionApplicationStub.h>

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>

namespace RpiEditTest
{
    class SourceDataTest : public ::testing::Test
    {
    protected:
        SourceDataTest()
        {
            // The name type goes into both contexts, since the load and store settings take each
            // one separately.
            VQ::Name::Reflect(&m_application.Serialize());
            VQ::Name::Reflect(&m_application.Registration());
            VQ::RHI::ReflectSystemComponent::Reflect(&m_application.Serialize());
            VQ::RPI::ReflectShaderStageType(&m_application.Serialize());
        }
        ~SourceDataTest() override
        {
            // With removal switched on, the same Reflect call takes out what the constructor
            // registered.
            m_application.Registration().EnableRemoveReflection();
            VQ::Name::Reflect(&m_application.Registration());
            m_application.Registration().DisableRemoveReflection();
        }

        //! Loads the JSON text into the object; false when the text does not parse or the load halts.
        template<class T>
        bool LoadJson(T& object, const char* json)
        {
            rapidjson::Document document;
            document.Parse(json);
            if (document.HasParseError())
            {
                // ADD_FAILURE does not leave the function, hence the return; a test that expects
                // false still fails on malformed text.
                ADD_FAILURE() << "bad test JSON: " << json;
                return false;
            }
            VQ::JsonDeserializerSettings settings;
            settings.m_serializeContext = &m_application.Serialize();
            settings.m_registrationContext = &m_application.Registration();
            const auto result = VQ::JsonSerialization::Load(&object, VQ::VqTypeInfo<T>::Uuid(), document, settings);
            // Only a halt counts as failure: a load that skipped some fields still returns true,
            // so check the values too.
            return result.GetProcessing() != VQ::JsonSerializationResult::Processing::Halted;
        }

        // The store's result code is dropped, so callers judge by the returned document, which
        // owns its allocator.
        template<class T>
        rapidjson::Document StoreJson(const T& object, bool keepDefaults)
        {
            rapidjson::Document document;
            VQ::JsonSerializerSettings settings;
            settings.m_serializeContext = &m_application.Serialize();
            settings.m_registrationContext = &m_application.Registration();
            settings.m_keepDefaults = keepDefaults;
            VQ::JsonSerialization::Store(document, document.GetAllocator(), &object, nullptr, VQ::VqTypeInfo<T>::Uuid(), settings);
            return document;
        }

        // Declared first so that names and trace exist before the application and outlive it.
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
    };
} // namespace RpiEditTest
