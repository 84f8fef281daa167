/*
 * Checks the bridge between C++ objects and document values: type ids written as names, objects
 * loaded and stored through their JSON form, and pointers or opaque copies carried inside a value.
 * The fixture starts an application stub and reflects one sample type, while a second type stays
 * unknown to it, so that the success and failure routes can be compared side by side. Marshalling
 * chooses a form from the type, and the way back returns a pointer only when the value and the
 * requested type agree. Failures show as null ids, null pointers or one fixed result code, and the
 * targets of failed loads and stores must keep their contents.
 */
#include "DomTestFixture.h"

#include "Common/ReflectionApplicationStub.h"

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/std/string/string.h>

namespace
{
    using VQ::Uuid;
    using VQ::VqTypeInfo;
    using VQ::Dom::Type;
    using VQ::Dom::Value;
    using namespace VQ::Dom::Utils;
    using VQ::JsonSerializationResult::Outcomes;
    using VQ::JsonSerializationResult::Processing;
    using VQ::JsonSerializationResult::ResultCode;
    using VQ::JsonSerializationResult::Tasks;

    // The reflected type: SetUp makes both fields known under the names "count" and "label", which
    // are the member names the JSON texts below use.
    struct Sample
    {
        VQ_TYPE_INFO(Sample, "{5D0C8A61-2F3B-4E7A-9C1D-6B4E2A7F3C01}")
        int m_count = 1;
        VQStd::string m_label = "default";
    };

    //! Known to no context: it has no JSON form.
    struct Unreflected
    {
        VQ_TYPE_INFO(Unreflected, "{5D0C8A61-2F3B-4E7A-9C1D-6B4E2A7F3C02}")
        int m_a = 0;
        int m_b = 0;
    };

    // Provides the reflection that the tests rely on and takes it down again before the base
    // fixture ends.
    class DomReflectionUtils : public VqTest::DomFixture
    {
    protected:
        void SetUp() override
        {
            // The base fixture has to be up before the application is created; TearDown goes in
            // the opposite order for the same reason.
            DomFixture::SetUp();
            m_application = std::make_unique<VqTest::ReflectionApplicationStub>();
            m_application->Serialize().Class<Sample>()->Field("count", &Sample::m_count)->Field("label", &Sample::m_label);
        }
        void TearDown() override
        {
            m_application.reset();
            DomFixture::TearDown();
        }

        // Compares the raw code, so task and outcome must both match; another kind of failure does
        // not count as a failed conversion.
        static bool IsConvertFailure(ResultCode code) { return code.GetRaw() == ResultCode(Tasks::Convert, Outcomes::Catastrophic).GetRaw(); }

        VqTest::RecordingTrace m_trace;
        // Held by pointer so that a test can end the application early; the reset in TearDown then
        // does nothing.
        std::unique_ptr<VqTest::ReflectionApplicationStub> m_application;
    };

    TEST_F(DomReflectionUtils, TypeIdsRoundTripThroughTheirNames)
    {
        // A type id is written as the class name, which can be resolved only while the type is
        // known to the application.
        const Value name = TypeIdToDomValue(VqTypeInfo<Sample>::Uuid());
        ASSERT_TRUE(name.IsString());
        EXPECT_EQ(Str(name.GetString()), "Sample");
        EXPECT_EQ(DomValueToTypeId(name), VqTypeInfo<Sample>::Uuid());
        EXPECT_EQ(DomValueToTypeId(TypeIdToDomValue(VqTypeInfo<int>::Uuid())), VqTypeInfo<int>::Uuid());

        // A name that resolves to no type gives the null id, not an error.
        EXPECT_TRUE(DomValueToTypeId(Value("no such type", false)).IsNull());

        const Uuid id = VqTypeInfo<Unreflected>::Uuid();
        // An id can also come as an opaque value holding a Uuid or as a marshalled pointer to one.
        // An opaque value of another type, like the 7 below, or a value of an unsuited kind such
        // as an array gives the null id.
        EXPECT_EQ(DomValueToTypeId(Value(VQ::Dom::OpaqueType(id))), id);
        EXPECT_TRUE(DomValueToTypeId(Value(VQ::Dom::OpaqueType(7))).IsNull());
        EXPECT_EQ(DomValueToTypeId(MarshalTypedPointerToValue(&id, VqTypeInfo<Uuid>::Uuid())), id);
        EXPECT_TRUE(DomValueToTypeId(Value(Type::Array)).IsNull());
    }

    TEST_F(DomReflectionUtils, ValueKindsReportTheirTypeIds)
    {
        VQ::Serialize::RecordAnyType<Unreflected>(VqTypeInfo<Unreflected>::Uuid());
        // Numbers report the 64-bit type they are kept as, not the type they were built from: an
        // int of -1 gives s64 and 1u gives u64. Objects, arrays and nodes report the id of Value
        // itself, and an opaque value reports the type it holds.
        const struct
        {
            Value value;
            Uuid expected;
        } cases[] = {
            { Value(), VqTypeInfo<void>::Uuid() },
            { Value(-1), VqTypeInfo<VQ::s64>::Uuid() },
            { Value(1u), VqTypeInfo<VQ::u64>::Uuid() },
            { Value(0.5), VqTypeInfo<double>::Uuid() },
            { Value(true), VqTypeInfo<bool>::Uuid() },
            { Value("text", true), VqTypeInfo<VQStd::string_view>::Uuid() },
            { Value(Type::Object), VqTypeInfo<Value>::Uuid() },
            { Value(Type::Array), VqTypeInfo<Value>::Uuid() },
            { Value::CreateNode("n"), VqTypeInfo<Value>::Uuid() },
            { Value(VQ::Dom::OpaqueType(Unreflected{})), VqTypeInfo<Unreflected>::Uuid() },
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ(GetValueTypeId(c.value), c.expected) << static_cast<int>(c.value.GetType());
        }
        // Pins the id of Value to a fixed text, so a change to it fails here.
        EXPECT_EQ(VqTypeInfo<Value>::Uuid(), Uuid::CreateString("{3E20677F-3B8E-4F89-B665-ED41D74F4799}"));
    }

    TEST_F(DomReflectionUtils, PointersSurviveMarshallingOnlyForTheirType)
    {
        Sample sample;
        const Value pointer = MarshalTypedPointerToValue(&sample, VqTypeInfo<Sample>::Uuid());
        // Compares only the 27 characters up to the address, because the address differs from run
        // to run.
        EXPECT_EQ(Text(pointer).substr(0, 27), R"({"$type":"pointer","value":)");
        EXPECT_EQ(Str(pointer["pointerType"].GetString()), "Sample");
        EXPECT_EQ(TryMarshalValueToPointer(pointer, VqTypeInfo<Sample>::Uuid()), &sample);
        // Without a requested type the pointee type is not compared; with one, a mismatch gives
        // null, as the int request below shows.
        EXPECT_EQ(TryMarshalValueToPointer(pointer), &sample);
        EXPECT_EQ(TryMarshalValueToPointer(pointer, VqTypeInfo<int>::Uuid()), nullptr);

        // Deep copies keep the edits away from the good pointer, and each variant breaks just one
        // member, so the null can be traced to that member.
        Value wrongTag = DeepCopy(pointer);
        wrongTag["$type"] = Value("pointers", false);
        EXPECT_EQ(TryMarshalValueToPointer(wrongTag), nullptr);
        Value noAddress = DeepCopy(pointer);
        // With the address gone the tag alone is not enough to make a pointer.
        noAddress.RemoveMember("value");
        EXPECT_EQ(TryMarshalValueToPointer(noAddress), nullptr);
        EXPECT_EQ(TryMarshalValueToPointer(Value(1u)), nullptr);
        Value textAddress = DeepCopy(pointer);
        textAddress["value"] = Value("12345", false);
        EXPECT_EQ(TryMarshalValueToPointer(textAddress), nullptr) << "an address is an unsigned number or nothing";

        // A document of the right shape naming an address this process never marshalled gets nothing.
        Sample other;
        // Takes a properly marshalled pointer and swaps in the address of a live object of the
        // right type, so nothing but the address can be the reason for the refusal.
        Value forged = DeepCopy(pointer);
        forged["value"] = Value(static_cast<VQ::u64>(reinterpret_cast<std::uintptr_t>(&other)));
        EXPECT_EQ(TryMarshalValueToPointer(forged, VqTypeInfo<Sample>::Uuid()), nullptr);
        EXPECT_EQ(TryMarshalValueToPointer(forged), nullptr);
        forged["value"] = Value(VQ::u64(0x10));
        EXPECT_EQ(TryMarshalValueToPointer(forged), nullptr);

        // An unnamed pointee type leaves "pointerType" out; only a request without a type then finds it.
        const Value untyped = MarshalTypedPointerToValue(&sample, VqTypeInfo<Unreflected>::Uuid());
        EXPECT_FALSE(untyped.HasMember("pointerType"));
        // The request without a type succeeds because nothing is compared, while the one below
        // asks for a type the value does not name.
        EXPECT_EQ(TryMarshalValueToPointer(untyped), &sample);
        EXPECT_EQ(TryMarshalValueToPointer(untyped, VqTypeInfo<Unreflected>::Uuid()), nullptr);
    }

    // The "$type" tag lives as long as the program: the dictionary in force when the first pointer was marshalled
    // must not end with a name of the tag's still held (reported as leaked), and a later dictionary tags pointers
    // the same way. In a process of its own, so that the pointer marshalled here is the process's first.
    TEST_F(DomReflectionUtils, ThePointerTagOutlivesTheNameDictionaryItWasFirstNeededIn)
    {
        // In this style the child starts the program afresh and runs only this test; a plain fork
        // would inherit whatever pointers earlier tests had already marshalled.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                Sample sample;
                const bool tagged = Str(MarshalTypedPointerToValue(&sample, VqTypeInfo<Sample>::Uuid())["$type"].GetString()) == "pointer";
                m_trace.Clear();
                VQ::NameDictionary::Destroy();
                const bool noLeak = m_trace.Asserts().empty();
                VQ::NameDictionary::Create();
                const Value again = MarshalTypedPointerToValue(&sample, VqTypeInfo<Sample>::Uuid());
                const bool taggedAgain = Str(again["$type"].GetString()) == "pointer" && TryMarshalValueToPointer(again) == &sample;
                std::fprintf(stderr, "tagged %d, no leak %d, tagged again %d\n", tagged, noLeak, taggedAgain);
                std::_Exit(tagged && noLeak && taggedAgain ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }

    TEST_F(DomReflectionUtils, ReflectedObjectsLoadFromValues)
    {
        Sample sample;
        const Value input = Json(R"({"count": 7, "label": "loaded"})");
        // Asking first and loading afterwards must agree: the reflected type passes both, and the
        // unreflected one below fails both.
        EXPECT_TRUE(CanLoadViaJsonSerialization(VqTypeInfo<Sample>::Uuid(), input));
        const ResultCode loaded = LoadViaJsonSerialization(&sample, VqTypeInfo<Sample>::Uuid(), input);
        // Only a halted load counts as a failure here; the fields themselves show that the values
        // arrived.
        EXPECT_NE(loaded.GetProcessing(), Processing::Halted);
        EXPECT_EQ(sample.m_count, 7);
        EXPECT_EQ(sample.m_label, "loaded");

        Unreflected unreflected;
        EXPECT_FALSE(CanLoadViaJsonSerialization(VqTypeInfo<Unreflected>::Uuid(), input));
        EXPECT_TRUE(IsConvertFailure(LoadViaJsonSerialization(&unreflected, VqTypeInfo<Unreflected>::Uuid(), input)));

        // Opaque values have no JSON form, so the conversion itself fails.
        const Value opaque(VQ::Dom::OpaqueType(3));
        EXPECT_FALSE(CanLoadViaJsonSerialization(VqTypeInfo<Sample>::Uuid(), opaque));
        EXPECT_TRUE(IsConvertFailure(LoadViaJsonSerialization(&sample, VqTypeInfo<Sample>::Uuid(), opaque)));
        // The failed load must leave the object alone, so the 7 from the first load is still
        // there.
        EXPECT_EQ(sample.m_count, 7);
    }

    TEST_F(DomReflectionUtils, CanLoadNeedsContexts)
    {
        // Ending the application takes its contexts away, and then not even an int can be loaded.
        m_application.reset();
        EXPECT_FALSE(CanLoadViaJsonSerialization(VqTypeInfo<int>::Uuid(), Value(1)));
    }

    TEST_F(DomReflectionUtils, ReflectedObjectsStoreIntoValuesThatOwnTheirText)
    {
        Sample sample;
        sample.m_count = 4;
        // Together with the change after storing, this shows whether the output kept its own text:
        // a value that merely referred to the string in the sample would not still read as the old
        // label.
        sample.m_label = "a label long enough to need its own block";
        Value output;
        VQ::JsonSerializerSettings settings;
        settings.m_keepDefaults = true;
        const ResultCode stored = StoreViaJsonSerialization(&sample, nullptr, VqTypeInfo<Sample>::Uuid(), output, settings);
        EXPECT_NE(stored.GetProcessing(), Processing::Halted);
        sample.m_label = "changed";
        EXPECT_EQ(Text(output), R"({"count":4,"label":"a label long enough to need its own block"})");

        Unreflected unreflected;
        // Filled beforehand so that a failed store can be seen to leave the output as it was.
        Value untouched(5);
        EXPECT_TRUE(IsConvertFailure(StoreViaJsonSerialization(&unreflected, nullptr, VqTypeInfo<Unreflected>::Uuid(), untouched)));
        EXPECT_EQ(untouched.GetInt64(), 5);
    }

    TEST_F(DomReflectionUtils, MarshallingPicksJsonFormOpaqueCopyOrPointer)
    {
        const int number = 12;
        // A type with a JSON form is stored as plain data, so the int becomes a number and not an
        // opaque value.
        const Value stored = MarshalOpaqueValue(&number, GetMarshalTypeTraits<int>(), GetTypeHandler<int>());
        ASSERT_TRUE(stored.IsInt());
        EXPECT_EQ(stored.GetInt64(), 12);

        Unreflected data{ 3, 4 };
        // Without a JSON form the object is copied into an opaque value, which still knows its
        // type.
        const Value opaque = MarshalOpaqueValue(&data, GetMarshalTypeTraits<Unreflected>(), GetTypeHandler<Unreflected>());
        ASSERT_TRUE(opaque.IsOpaqueValue());
        EXPECT_EQ(GetValueTypeId(opaque), VqTypeInfo<Unreflected>::Uuid());
        // Leads to the copy inside the opaque value: its address differs from that of the data,
        // but its second field is the same 4. Asking for a different type gives null.
        auto* held = static_cast<Unreflected*>(TryMarshalValueToPointer(opaque, VqTypeInfo<Unreflected>::Uuid()));
        ASSERT_NE(held, nullptr);
        EXPECT_NE(held, &data) << "the opaque value holds a copy";
        EXPECT_EQ(held->m_b, 4);
        EXPECT_EQ(TryMarshalValueToPointer(opaque, VqTypeInfo<Sample>::Uuid()), nullptr);
        EXPECT_TRUE(m_trace.Warnings().empty()) << "a type without a JSON form is no reason to warn";

        Sample sample;
        // The traits say that a pointer is being marshalled, while the type id names the pointee.
        // That id is what the later request for Sample is compared with, and the result is the
        // address of the sample itself, not of a copy.
        MarshalTypeTraits pointerTraits = GetMarshalTypeTraits<Sample*>();
        pointerTraits.m_typeId = VqTypeInfo<Sample>::Uuid();
        const Value pointer = MarshalOpaqueValue(&sample, pointerTraits, GetTypeHandler<Sample*>());
        EXPECT_EQ(TryMarshalValueToPointer(pointer, VqTypeInfo<Sample>::Uuid()), &sample);
    }

    TEST_F(DomReflectionUtils, DocumentValuesAreCopiedSharingTheirContainers)
    {
        const Value source = Json(R"({"a": [1, 2]})");
        // A source that is already a document value is passed on as one instead of being wrapped.
        // Rebuilt containers would fail the comparison below even with equal contents.
        const Value copy = ValueFromType(&source, GetMarshalTypeTraits<Value>(), GetTypeHandler<Value>());
        EXPECT_EQ(copy, source) << "shallow equality: the same shared object";
        const int number = 5;
        // Other types still go through the ordinary marshalling, so an int comes out as a number.
        EXPECT_EQ(ValueFromType(&number, GetMarshalTypeTraits<int>(), GetTypeHandler<int>()).GetInt64(), 5);
    }
} // namespace
