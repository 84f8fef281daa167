/*
 * Reflects the math serializers into a private registration context on construction and removes
 * them again on destruction. Between the two, Load and Store look up the serializer registered for
 * the value's type and call it with a context built for that one call. Load starts from JSON text
 * and gives back the result code with the last message reported, while Store writes into a JSON
 * value the caller owns and gives back the code alone. Both return the code from the issue
 * callback unchanged, so tests see the serializer's own verdict.
 */
#pragma once
// A JSON registration context holding the math serializers, for tests that
// load and store math values and read back the reported message. The float
// serializer the math serializers read their components through is a small
// one of the tests': a number loads, anything else is refused, so a refused
// element can be seen to end a load.

#include <VqCore/Math/MathReflection.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace VqTest
{
    class JsonFloatStandIn : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonFloatStandIn, "{0B4C7D3A-6E21-4F0B-9C1D-2A7E5F3B8C44}", VQ::BaseJsonSerializer)

        VQ::JsonSerializationResult::Result Load(void* output, const VQ::Uuid&, const rapidjson::Value& input,
                                                 VQ::JsonDeserializerContext& context) override
        {
            using namespace VQ::JsonSerializationResult;
            // GetDouble asserts on a value that is not a number, so the type is tested first, and
            // a refusal leaves the output float as it was.
            if (!input.IsNumber())
            {
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Not a number.");
            }
            *static_cast<float*>(output) = static_cast<float>(input.GetDouble());
            return context.Report(Tasks::ReadField, Outcomes::Success, "Read float.");
        }

        VQ::JsonSerializationResult::Result Store(rapidjson::Value& output, const void* input, const void*, const VQ::Uuid&,
                                                  VQ::JsonSerializerContext& context) override
        {
            using namespace VQ::JsonSerializationResult;
            // Widening a float to double is exact, so tests can compare stored whole numbers such
            // as 7.0 with plain equality.
            output.SetDouble(*static_cast<const float*>(input));
            return context.Report(Tasks::WriteValue, Outcomes::Success, "Stored float.");
        }
    };

    // A registration context with the math serializers and a float serializer,
    // unreflected again on the way out as the context requires.
    class MathJsonFixture
    {
    public:
        explicit MathJsonFixture(bool withFloat = true)
            : m_withFloat(withFloat)
        {
            VQ::MathReflect(&m_registration);
            if (m_withFloat)
            {
                m_registration.Serializer<JsonFloatStandIn>()->HandlesTypeId(VQ::VqTypeInfo<float>::Uuid());
            }
        }
        ~MathJsonFixture()
        {
            // In removal mode the same reflection calls take registrations out, so the mode must
            // be on before them, and they must mirror the constructor's calls, including the
            // withFloat condition.
            m_registration.EnableRemoveReflection();
            VQ::MathReflect(&m_registration);
            if (m_withFloat)
            {
                m_registration.Serializer<JsonFloatStandIn>()->HandlesTypeId(VQ::VqTypeInfo<float>::Uuid());
            }
            m_registration.DisableRemoveReflection();
        }

        // The target keeps whatever the serializer did not write, so a test can preset it and see
        // whether a refusal touched it. T needs a registered serializer, because the lookup result
        // is dereferenced directly.
        template<class T>
        std::pair<VQ::JsonSerializationResult::ResultCode, std::string> Load(const char* json, T& target)
        {
            rapidjson::Document document;
            document.Parse(json);
            EXPECT_FALSE(document.HasParseError()) << json;
            std::string message;
            VQ::JsonDeserializerSettings settings;
            settings.m_registrationContext = &m_registration;
            settings.m_issueCallback = [&message](VQStd::string_view text, VQ::JsonSerializationResult::ResultCode code, VQStd::string_view)
            {
                // Later reports overwrite earlier ones: after a good matrix load, the matrix's
                // closing message has replaced the "Read float." of its elements.
                message.assign(text.data(), text.size());
                return code;
            };
            VQ::JsonDeserializerContext context(settings);
            const VQ::Uuid typeId = VQ::VqTypeInfo<T>::Uuid();
            const VQ::JsonSerializationResult::ResultCode code = m_registration.GetSerializerForType(typeId)->Load(&target, typeId, document, context);
            return { code, message };
        }

        // A null defaultValue means there is nothing to compare with. Passing a bare nullptr
        // requires naming T explicitly, since T cannot be deduced from it.
        template<class T>
        VQ::JsonSerializationResult::ResultCode Store(rapidjson::Value& output, const T& value, const T* defaultValue, bool keep = false)
        {
            VQ::JsonSerializerSettings settings;
            settings.m_registrationContext = &m_registration;
            settings.m_keepDefaults = keep;
            settings.m_issueCallback = [](VQStd::string_view, VQ::JsonSerializationResult::ResultCode code, VQStd::string_view) { return code; };
            VQ::JsonSerializerContext context(settings, m_document.GetAllocator());
            const VQ::Uuid typeId = VQ::VqTypeInfo<T>::Uuid();
            return m_registration.GetSerializerForType(typeId)->Store(output, &value, defaultValue, typeId, context);
        }

        // Its allocator supplies the memory for arrays written by Store, so a stored value must
        // not be read after the fixture is destroyed.
        rapidjson::Document m_document;

    private:
        VQ::JsonRegistrationContext m_registration;
        bool m_withFloat;
    };
} // namespace VqTest
