/*
 * Load and Store build a context from settings that SetUp ties to the shared contexts, then call
 * JsonDeserializer and JsonSerializer directly. A test reflects its own classes into m_context
 * before using them. Both calls empty m_reports first, so Reported speaks of the latest step only.
 * Load returns its result code, while Store returns text and leaves the code in m_lastStore.
 */
#pragma once
// A fixture with every standard JSON serializer registered (as the JSON
// system component registers them) over a serialize context the test fills,
// which loads a value from JSON text or stores it as compact text and keeps
// every report of the step with its path.

#include <VqCore/Serialization/Json/JsonDeserializer.h>
#include <VqCore/Serialization/Json/JsonSerializer.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>
#include "Serialization/Json/JsonTestTypes.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace JsonTestTypes
{
    // The writer adds no white space, so tests can compare whole texts. It escapes zero characters
    // inside strings, so reading the buffer as a C string cuts nothing off.
    inline std::string ToText(const rapidjson::Value& value)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        return buffer.GetString();
    }

    class JsonSystemFixture : public ::testing::Test
    {
    protected:
        // A derived fixture with its own SetUp must call this one, or the settings point to no
        // context.
        void SetUp() override
        {
            VQ::JsonSystemComponent::Reflect(&m_registration);
            m_load.m_serializeContext = &m_context;
            m_load.m_registrationContext = &m_registration;
            // Each entry reads path, colon, message, so a test can search for either part. The
            // code goes back unchanged, so recording does not alter the result.
            m_load.m_issueCallback = [this](VQStd::string_view message, ResultCode code, VQStd::string_view path)
            {
                m_reports.push_back(std::string(path) + ": " + std::string(message));
                return code;
            };
            m_store.m_serializeContext = &m_context;
            m_store.m_registrationContext = &m_registration;
            // Copied from the load settings, so it must follow that assignment; both directions
            // then fill the same list.
            m_store.m_issueCallback = m_load.m_issueCallback;
        }
        void TearDown() override
        {
            m_registration.EnableRemoveReflection();
            VQ::JsonSystemComponent::Reflect(&m_registration);
        }

        template<class T>
        ResultCode Load(T& target, const char* json, bool clear = false)
        {
            m_reports.clear();
            m_document.Parse(json);
            EXPECT_FALSE(m_document.HasParseError()) << json;
            // Set on each call, so a clearing load does not affect the next one.
            m_load.m_clearContainers = clear;
            VQ::JsonDeserializerContext context(m_load);
            return VQ::JsonDeserializer::Load(&target, VQ::VqTypeInfo<T>::Uuid(), m_document, false, VQ::JsonDeserializer::UseTypeDeserializer::Yes,
                                              context);
        }

        //! The stored text; "<unchanged>" when the store left its output null.
        template<class T>
        std::string Store(const T& value, bool keepDefaults = false, const T* defaults = nullptr)
        {
            m_reports.clear();
            m_store.m_keepDefaults = keepDefaults;
            // Declared before the context, which borrows its allocator, and so destroyed after it.
            rapidjson::Document output;
            VQ::JsonSerializerContext context(m_store, output.GetAllocator());
            m_lastStore = VQ::JsonSerializer::Store(output, &value, defaults, VQ::VqTypeInfo<T>::Uuid(), VQ::JsonSerializer::UseTypeSerializer::Yes, context);
            return output.IsNull() ? "<unchanged>" : ToText(output);
        }

        bool Reported(const std::string& text) const { return Contains(m_reports, text); }

        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context{ true, false };
        VQ::JsonRegistrationContext m_registration;
        VQ::JsonDeserializerSettings m_load;
        VQ::JsonSerializerSettings m_store;
        rapidjson::Document m_document;
        std::vector<std::string> m_reports;
        // Holds this placeholder until the first Store.
        ResultCode m_lastStore{ Tasks::WriteValue };
    };
} // namespace JsonTestTypes
