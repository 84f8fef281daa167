/*
 * The reflected classes lead a load or store through both contexts: the serialize context lists
 * their fields, and the registration context supplies the serializer for the ints in them. The
 * template fixture sets up that pair for either direction, and its TearDown takes the int
 * registration back. Contains does the searching for Reported.
 */
#pragma once
// Reflected types shared by the JSON load and store tests: an int serializer
// that leaves out defaults, a plain class of three ints and a polymorphic
// pair held through a pointer; and the fixture that reflects them and
// collects every report of a load or store.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace JsonTestTypes
{
    using namespace VQ::JsonSerializationResult;

    //! Whether one of the collected reports contains the text.
    inline bool Contains(const std::vector<std::string>& reports, const std::string& text)
    {
        // A part of a path or message is enough for a match, and an empty list gives false.
        for (const std::string& report : reports)
        {
            if (report.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    // Ignores the type id and casts the untyped pointers to int, so it may be registered for int
    // only.
    class IntSerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(IntSerializer, "{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C11}", VQ::BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(IntSerializer, VQ::SystemAllocator)

        Result Load(void* output, const VQ::Uuid&, const rapidjson::Value& input, VQ::JsonDeserializerContext& context) override
        {
            // IsInt accepts only whole numbers in the range of a 32-bit int: 1.5, 3000000000 and a
            // string are all refused, and the output is left as it was.
            if (!input.IsInt())
            {
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, "not an int");
            }
            *static_cast<int*>(output) = input.GetInt();
            return context.Report(Tasks::ReadField, Outcomes::Success, "int");
        }
        Result Store(rapidjson::Value& output, const void* value, const void* defaultValue, const VQ::Uuid&,
                     VQ::JsonSerializerContext& context) override
        {
            const int v = *static_cast<const int*>(value);
            // The null check must come before the default is read. With value 3 and default 3,
            // nothing is written and the outcome is DefaultsUsed; with defaults kept, or with no
            // default, 3 is written.
            if (!context.ShouldKeepDefaults() && defaultValue && *static_cast<const int*>(defaultValue) == v)
            {
                return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, "default int");
            }
            output.SetInt(v);
            return context.Report(Tasks::WriteValue, Outcomes::Success, "int");
        }
    };

    // The three defaults differ, so a field that was skipped or swapped with another shows in its
    // value.
    struct Triple
    {
        VQ_TYPE_INFO(Triple, "{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C12}")
        int m_a = 1;
        int m_b = 2;
        int m_c = 3;
    };
    // Virtual and with RTTI, so the real class can be found through a base pointer.
    struct Shape
    {
        VQ_RTTI(Shape, "{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C13}")
        virtual ~Shape() = default;
        int m_sides = 0;
    };
    // Adds one field to the inherited m_sides; SetUp names Shape as its base, so both can be
    // reached.
    struct Square : Shape
    {
        VQ_RTTI(Square, "{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C14}", Shape)
        int m_length = 1;
    };
    //! Does not own its shape.
    struct Holder
    {
        // Copying a holder copies the pointer alone, so both copies then refer to the same shape.
        VQ_TYPE_INFO(Holder, "{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C15}")
        Shape* m_shape = nullptr;
    };

    //! Settings is the load or the store settings record; both name their contexts and report alike.
    template<class Settings>
    class JsonContextFixture : public ::testing::Test
    {
    protected:
        // The field names given here, such as a or sides, are the ones the JSON text uses, not the
        // member names.
        void SetUp() override
        {
            m_registration.Serializer<IntSerializer>()->HandlesTypeId(VQ::VqTypeInfo<int>::Uuid());
            m_context.Class<Triple>()->Field("a", &Triple::m_a)->Field("b", &Triple::m_b)->Field("c", &Triple::m_c);
            m_context.Class<Shape>()->Field("sides", &Shape::m_sides);
            // The second template argument links Square to Shape; without it the serialize context
            // would not know that one derives from the other.
            m_context.Class<Square, Shape>()->Field("length", &Square::m_length);
            m_context.Class<Holder>()->Field("shape", &Holder::m_shape);
            m_settings.m_serializeContext = &m_context;
            m_settings.m_registrationContext = &m_registration;
            m_settings.m_issueCallback = [this](VQStd::string_view message, ResultCode code, VQStd::string_view path)
            {
                m_reports.push_back(std::string(path) + ": " + std::string(message));
                return code;
            };
        }
        void TearDown() override
        {
            m_registration.EnableRemoveReflection();
            // Must mirror the registration in SetUp: a type added there needs its removal here,
            // while the context is in remove mode.
            m_registration.Serializer<IntSerializer>()->HandlesTypeId(VQ::VqTypeInfo<int>::Uuid());
        }

        bool Reported(const std::string& text) const { return Contains(m_reports, text); }

        // First member, so it outlives the contexts and also records asserts raised while they are
        // destroyed.
        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context{ true, false };
        VQ::JsonRegistrationContext m_registration;
        // The type must offer the two context pointers and the issue callback that SetUp assigns.
        Settings m_settings;
        std::vector<std::string> m_reports;
    };
} // namespace JsonTestTypes
