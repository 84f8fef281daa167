/*
 * Checks how a JsonRegistrationContext ties serializer classes and type ids to serializer
 * instances, and how it lets go of them again. Registration and removal run through the same
 * Serializer and HandlesTypeId calls, and a mode switch on the context decides which of the two
 * happens. A RecordingTrace collects the asserts raised by conflicts, wrong removals and a context
 * destroyed with registrations left. The remaining tests call the serializers for unsupported
 * types directly to see that they refuse both directions, and check their RTTI and their
 * allocation.
 */
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/Json/UnsupportedTypesSerializer.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::JsonSerializationResult;

    // The text of this id is repeated in an expected assert message further down, so the two have
    // to change together.
    const VQ::Uuid IntId = VQ::Uuid::CreateString("{72039442-EB38-4D42-A1AD-CB68F7E0EEF6}");
    const VQ::Uuid FloatId = VQ::Uuid::CreateString("{EA2C3E90-AFBE-44D4-A90D-FAAF79BAF93D}");
    const VQ::Uuid VariantGenericId = VQ::Uuid::CreateString("{1E8BB1E5-410A-4367-8FAA-D43A4DE14D4B}");

    // Runs the same registration code in add and in remove mode, as a Reflect function does.
    void Reflect(VQ::JsonRegistrationContext& context)
    {
        context.Serializer<VQ::JsonVariantSerializer>()->HandlesTypeId(VariantGenericId);
        // One serializer can handle several types, and HandlesTypeId returns the builder so that
        // the calls can be chained. Reflect therefore leaves two serializers for three types.
        context.Serializer<VQ::JsonOptionalSerializer>()->HandlesTypeId(IntId)->HandlesTypeId(FloatId);
    }

    void Unreflect(VQ::JsonRegistrationContext& context)
    {
        // The mode is kept in the context, so it has to be switched back afterwards; otherwise the
        // next Reflect on the same context would remove instead of add.
        context.EnableRemoveReflection();
        Reflect(context);
        context.DisableRemoveReflection();
    }

    TEST(JsonRegistrationContext, RegistersAndUnregistersSymmetrically)
    {
        // Declared outside the inner scope so that it is still recording when the context is
        // destroyed, which is a moment that can assert.
        VqTest::RecordingTrace trace;
        {
            VQ::JsonRegistrationContext context;
            Reflect(context);
            ASSERT_EQ(2u, context.GetRegisteredSerializers().size());
            VQ::BaseJsonSerializer* optional = context.GetSerializerForSerializerType(VQ::JsonOptionalSerializer::RTTI_Type());
            // This has to be fatal: with a null pointer the comparisons below would pass for types
            // that have no serializer at all.
            ASSERT_NE(nullptr, optional);
            EXPECT_EQ(optional, context.GetSerializerForType(IntId));
            EXPECT_EQ(optional, context.GetSerializerForType(FloatId));
            EXPECT_EQ(context.GetSerializerForSerializerType(VQ::JsonVariantSerializer::RTTI_Type()), context.GetSerializerForType(VariantGenericId));
            EXPECT_EQ(nullptr, context.GetSerializerForType(VQ::Uuid::CreateNull()));
            // Class ids and handled type ids are separate keys, so a type that is handled is still
            // not found as a serializer class.
            EXPECT_EQ(nullptr, context.GetSerializerForSerializerType(IntId));
            Unreflect(context);
            EXPECT_TRUE(context.GetRegisteredSerializers().empty());
            EXPECT_EQ(nullptr, context.GetSerializerForType(IntId));
        }
        // Read after the context is gone, so a registration left behind would show up as an assert
        // from its destructor.
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(JsonRegistrationContext, RemovingASerializerDropsTheTypesItHandled)
    {
        VqTest::RecordingTrace trace;
        VQ::JsonRegistrationContext context;
        Reflect(context);
        // A remove pass that names the serializer class but not the types it handles.
        context.EnableRemoveReflection();
        // Removing the class destroys its instance. The context has to drop the type mappings
        // itself, since nothing in this pass names them and a later lookup would return a dangling
        // pointer.
        context.Serializer<VQ::JsonOptionalSerializer>();
        context.DisableRemoveReflection();
        EXPECT_EQ(nullptr, context.GetSerializerForType(IntId)) << "left pointing at the destroyed serializer";
        EXPECT_EQ(nullptr, context.GetSerializerForType(FloatId)) << "left pointing at the destroyed serializer";
        EXPECT_EQ(context.GetSerializerForSerializerType(VQ::JsonVariantSerializer::RTTI_Type()), context.GetSerializerForType(VariantGenericId));

        // The other serializer kept its mapping and is removed in the ordinary way, which empties
        // the context before it is destroyed.
        context.EnableRemoveReflection();
        context.Serializer<VQ::JsonVariantSerializer>()->HandlesTypeId(VariantGenericId);
        context.DisableRemoveReflection();
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(JsonRegistrationContext, ConflictsKeepTheFirstRegistration)
    {
        VqTest::RecordingTrace trace;
        VQ::JsonRegistrationContext context;
        context.Serializer<VQ::JsonBitsetSerializer>()->HandlesTypeId(IntId);
        VQ::BaseJsonSerializer* first = context.GetSerializerForType(IntId);

        // A duplicate class registration keeps one instance and both builders refer to it.
        context.Serializer<VQ::JsonBitsetSerializer>()->HandlesTypeId(FloatId);
        // The assert is only a report: the builder that comes back still works and refers to the
        // first instance, which is how FloatId ends up mapped to it.
        EXPECT_TRUE(trace.HasAssert("Duplicate Serializer registered with typeid {10CE969D-D69E-4B3F-8593-069736F8F705}"));
        EXPECT_EQ(1u, context.GetRegisteredSerializers().size());
        EXPECT_EQ(first, context.GetSerializerForType(FloatId));

        // Another class claiming a taken type is refused, unless it asks to overwrite.
        context.Serializer<VQ::JsonOptionalSerializer>()->HandlesTypeId(IntId)->HandlesTypeId(VQ::Uuid::CreateNull());
        EXPECT_TRUE(trace.HasAssert("Couldn't register Json serializer JsonOptionalSerializer. Another serializer (JsonBitsetSerializer) has already "
                                    "been registered for the same Uuid ({72039442-EB38-4D42-A1AD-CB68F7E0EEF6})."));
        // The refusal of IntId does not break the chain. The next HandlesTypeId still runs and is
        // turned down for a reason of its own, the null id.
        EXPECT_TRUE(trace.HasAssert("Could not register Json serializer JsonOptionalSerializer. Its Uuid is null."));
        EXPECT_EQ(first, context.GetSerializerForType(IntId));
        EXPECT_EQ(nullptr, context.GetSerializerForType(VQ::Uuid::CreateNull()));
        // Asking for the class again is itself a duplicate and yields the existing instance. The
        // true argument lets it take IntId over from the bitset serializer.
        context.Serializer<VQ::JsonOptionalSerializer>()->HandlesTypeId(IntId, true);
        EXPECT_EQ(context.GetSerializerForSerializerType(VQ::JsonOptionalSerializer::RTTI_Type()), context.GetSerializerForType(IntId));

        context.EnableRemoveReflection();
        // This class was never registered, so removing it asserts and leaves the other
        // registrations as they are.
        context.Serializer<VQ::JsonVariantSerializer>();
        EXPECT_TRUE(trace.HasAssert("Attempting to unregister a serializer that has not been registered yet with typeid "
                                    "{08F8E746-F8A4-4E83-8902-713E90F3F498}"));
        // The removal follows who holds what by now: the bitset serializer has only FloatId left,
        // because IntId was taken over above.
        context.Serializer<VQ::JsonBitsetSerializer>()->HandlesTypeId(FloatId);
        context.Serializer<VQ::JsonOptionalSerializer>()->HandlesTypeId(IntId);
        context.DisableRemoveReflection();
        EXPECT_TRUE(context.GetRegisteredSerializers().empty());
    }

    // Modules reflect and unreflect in their own order: the serializer whose claim on a type was refused can go
    // first, and its remove pass names that type too. The holder keeps it until its own removal.
    TEST(JsonRegistrationContext, UnreflectingARefusedClaimKeepsTheHoldersMapping)
    {
        VqTest::RecordingTrace trace;
        VQ::JsonRegistrationContext context;
        context.Serializer<VQ::JsonBitsetSerializer>()->HandlesTypeId(IntId);
        // The claim on IntId is refused because the bitset serializer already holds it; the claim
        // on FloatId succeeds.
        context.Serializer<VQ::JsonOptionalSerializer>()->HandlesTypeId(IntId)->HandlesTypeId(FloatId);
        VQ::BaseJsonSerializer* holder = context.GetSerializerForSerializerType(VQ::JsonBitsetSerializer::RTTI_Type());
        ASSERT_EQ(holder, context.GetSerializerForType(IntId));

        context.EnableRemoveReflection();
        // The pass repeats the reflection code word for word, including the claim that failed.
        // Removal must check who owns a mapping before erasing it, or the bitset serializer would
        // lose IntId while still registered.
        context.Serializer<VQ::JsonOptionalSerializer>()->HandlesTypeId(IntId)->HandlesTypeId(FloatId);
        context.DisableRemoveReflection();
        EXPECT_EQ(holder, context.GetSerializerForType(IntId));
        EXPECT_EQ(nullptr, context.GetSerializerForType(FloatId));

        context.EnableRemoveReflection();
        context.Serializer<VQ::JsonBitsetSerializer>()->HandlesTypeId(IntId);
        context.DisableRemoveReflection();
        EXPECT_EQ(nullptr, context.GetSerializerForType(IntId));
        EXPECT_TRUE(context.GetRegisteredSerializers().empty());
    }

    // Reflecting is the start, unreflecting the stop: twice, without the other, again after a stop.
    TEST(JsonRegistrationContext, ReflectAndUnreflectInEveryOrderKeepOneRegistration)
    {
        VqTest::RecordingTrace trace; // the refused second registrations and removals assert
        VqTest::LifecycleCalls<VQ::JsonRegistrationContext> calls;
        calls.make = [] { return std::make_unique<VQ::JsonRegistrationContext>(); };
        // Reports success whenever two serializers are registered, so a repeated start also
        // succeeds: the duplicates are refused and the count stays at 2.
        calls.start = [](VQ::JsonRegistrationContext& context)
        {
            Reflect(context);
            return context.GetRegisteredSerializers().size() == 2;
        };
        calls.stop = [](VQ::JsonRegistrationContext& context) { Unreflect(context); };
        // Puts the context into one comparable line. After Reflect it reads "2 serializers;
        // JsonOptionalSerializer JsonOptionalSerializer JsonVariantSerializer", and after
        // Unreflect "0 serializers; none none none".
        calls.state = [](VQ::JsonRegistrationContext& context)
        {
            std::string text = std::to_string(context.GetRegisteredSerializers().size()) + " serializers;";
            for (const VQ::Uuid& type : { IntId, FloatId, VariantGenericId })
            {
                const VQ::BaseJsonSerializer* serializer = context.GetSerializerForType(type);
                text += std::string(" ") + (serializer ? serializer->RTTI_GetTypeName() : "none");
                // Catches a type that points at a different instance than the one registered for
                // its class, which the names alone would not reveal.
                if (serializer && context.GetSerializerForSerializerType(serializer->RTTI_GetType()) != serializer)
                {
                    text += " (not the registered instance)";
                }
            }
            return text;
        };
        VqTest::RunLifecycleMatrix(calls);
    }

    TEST(JsonRegistrationContext, DestroyingWithRegistrationsLeftAsserts)
    {
        VqTest::RecordingTrace trace;
        {
            VQ::JsonRegistrationContext context;
            Reflect(context);
        }
        // The context has just left its scope, so these are the asserts raised during its
        // destruction. The size is checked with ASSERT because the first entry is read next.
        const std::vector<std::string> asserts = trace.Asserts();
        ASSERT_EQ(2u, asserts.size());
        EXPECT_EQ("JsonRegistrationContext is being destroyed without unreflecting all serializers. Check your reflection functions.", asserts[0]);
    }

    TEST(JsonUnsupportedTypes, RefuseLoadAndStore)
    {
        struct Case { VQ::JsonUnsupportedTypesSerializer* serializer; const char* start; };
        VQ::JsonVariantSerializer variant;
        VQ::JsonOptionalSerializer optional;
        VQ::JsonBitsetSerializer bitset;
        const Case cases[] = {{&variant, "The Json Serialization doesn't support VQStd::variant by design."},
                              {&optional, "The Json Serialization doesn't support VQStd::optional by design."},
                              {&bitset, "The Json Serialization doesn't support VQStd::bitset by design."}};
        for (const Case& c : cases)
        {
            std::vector<std::string> messages;
            // Load and Store share this callback, so both messages land in one list in call order.
            // Returning the code unchanged lets the task and outcome be checked as the serializer
            // set them.
            const JsonIssueCallback record = [&messages](VQStd::string_view message, ResultCode code, VQStd::string_view)
            {
                messages.emplace_back(message);
                return code;
            };
            rapidjson::Document json;
            json.Parse("[1,2]");
            // The type id passed along matches this int, but the serializer has to refuse without
            // looking at either; the 5 must still be there afterwards.
            int target = 5;
            VQ::JsonDeserializerSettings settings;
            settings.m_issueCallback = record;
            VQ::JsonDeserializerContext loading(settings);
            const ResultCode loaded = c.serializer->Load(&target, IntId, json, loading);
            EXPECT_EQ(Tasks::ReadField, loaded.GetTask());
            EXPECT_EQ(Outcomes::Invalid, loaded.GetOutcome());
            EXPECT_EQ(Processing::Halted, loaded.GetProcessing());
            EXPECT_EQ(5, target);

            rapidjson::Value output;
            VQ::JsonSerializerSettings storeSettings;
            storeSettings.m_issueCallback = record;
            // Memory for stored values would come from the parsed document's allocator, so the
            // document has to outlive this context.
            VQ::JsonSerializerContext storing(storeSettings, json.GetAllocator());
            const ResultCode stored = c.serializer->Store(output, &target, nullptr, IntId, storing);
            EXPECT_EQ(Tasks::WriteValue, stored.GetTask());
            EXPECT_EQ(Outcomes::Invalid, stored.GetOutcome());
            EXPECT_TRUE(output.IsNull());

            // One report for the load and one for the store, with the same text. ASSERT guards the
            // two index accesses that follow.
            ASSERT_EQ(2u, messages.size());
            // find returns 0 only if the message begins with the expected sentence, so any text
            // after it is free to change.
            EXPECT_EQ(0u, messages[0].find(c.start)) << messages[0];
            EXPECT_EQ(messages[0], messages[1]);
        }
    }

    TEST(JsonUnsupportedTypes, RttiAndClassAllocator)
    {
        VqTest::RecordingTrace trace;
        // Held through the base class on purpose: the RTTI calls and the delete at the end have to
        // reach the derived class through virtual functions.
        VQ::BaseJsonSerializer* serializer = new VQ::JsonVariantSerializer();
        EXPECT_TRUE(serializer->RTTI_IsTypeOf(VQ::JsonVariantSerializer::RTTI_Type()));
        // These ids are written out instead of being taken from RTTI_Type(), so the test fails if
        // one of them changes in the class hierarchy.
        EXPECT_TRUE(serializer->RTTI_IsTypeOf(VQ::Uuid::CreateString("{AFCC76B9-1F28-429D-8B4E-020BFD95ADAC}")));
        EXPECT_TRUE(serializer->RTTI_IsTypeOf(VQ::Uuid::CreateString("{7291FFDC-D339-40B5-BB26-EA067A327B21}")));
        EXPECT_FALSE(serializer->RTTI_IsTypeOf(VQ::JsonOptionalSerializer::RTTI_Type()));
        EXPECT_EQ(nullptr, serializer->RTTI_AddressOf(IntId));
        EXPECT_EQ(static_cast<void*>(serializer), serializer->RTTI_AddressOf(VQ::BaseJsonSerializer::RTTI_Type()));
        EXPECT_STREQ("JsonVariantSerializer", serializer->RTTI_GetTypeName());
        std::vector<VQ::Uuid> hierarchy;
        // The lambda captures nothing, so the vector reaches it through the user pointer and is
        // cast back inside.
        serializer->RTTI_EnumTypes([](const VQ::Uuid& id, void* user) { static_cast<std::vector<VQ::Uuid>*>(user)->push_back(id); }, &hierarchy);
        // The order is part of the check: the most derived class comes first and the root last.
        EXPECT_EQ((std::vector<VQ::Uuid>{VQ::JsonVariantSerializer::RTTI_Type(), VQ::JsonUnsupportedTypesSerializer::RTTI_Type(),
                                         VQ::BaseJsonSerializer::RTTI_Type()}),
                  hierarchy);
        delete serializer;
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace
