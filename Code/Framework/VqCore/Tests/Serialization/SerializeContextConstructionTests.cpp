/*
 * Builds serialize contexts with different constructor flags and checks what they hold from the
 * start: the first flag brings the built-in types and helper classes, the second an edit context.
 * Later tests reflect a struct with two any members and send it through object streams, once for
 * each of three formats and then from two threads that load through one context. Each test makes
 * its own context, so no registration carries over from one to the next.
 */
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Serialization/DataOverlay.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using VQ::SerializeContext;
    using Bytes = VQ::IO::ByteContainerStream::Container;

    // Gives null when the context has no class data for T.
    template<class T>
    const VQ::Serialize::ClassData* Find(const SerializeContext& context)
    {
        return context.FindClassData(VQ::VqTypeInfo<T>::Uuid());
    }

    // classData must not be null. The names come in element order, so a comparison with a list
    // pins the order of the fields as well as their names.
    std::vector<std::string> FieldNames(const VQ::Serialize::ClassData* classData)
    {
        std::vector<std::string> names;
        for (const VQ::Serialize::ClassElement& element : classData->m_elements)
        {
            names.emplace_back(element.m_name);
        }
        return names;
    }

    TEST(SerializeContextConstructionTest, ABareContextKnowsNothing)
    {
        // With both flags off there are neither built-in types nor an edit context. The edit
        // context can still be made later, and asking again returns the one that exists.
        SerializeContext context{ false, false };
        EXPECT_EQ(nullptr, Find<int>(context));
        EXPECT_EQ(nullptr, Find<std::any>(context));
        EXPECT_EQ(nullptr, context.GetEditContext());
        VQ::EditContext* edit = context.CreateEditContext();
        ASSERT_NE(nullptr, edit);
        EXPECT_EQ(edit, context.CreateEditContext());
        EXPECT_EQ(edit, context.GetEditContext());
    }

    TEST(SerializeContextConstructionTest, BuiltInTypesAndHelperClasses)
    {
        SerializeContext context{ true, false };
        // char and signed char are distinct types in C++, as are long and long long, so a
        // registration for one does not cover the other.
        for (const VQ::Uuid& id : { VQ::VqTypeInfo<char>::Uuid(), VQ::VqTypeInfo<signed char>::Uuid(), VQ::VqTypeInfo<long long>::Uuid(),
                 VQ::VqTypeInfo<unsigned long>::Uuid(), VQ::VqTypeInfo<double>::Uuid(), VQ::VqTypeInfo<bool>::Uuid() })
        {
            const VQ::Serialize::ClassData* classData = context.FindClassData(id);
            ASSERT_NE(nullptr, classData) << id.ToString<std::string>();
            EXPECT_NE(nullptr, classData->m_serializer) << classData->m_name;
            EXPECT_NE(nullptr, classData->m_factory) << classData->m_name;
        }
        EXPECT_NE(nullptr, Find<VQ::Vector3>(context));
        EXPECT_EQ((std::vector<std::string>{ "Uri" }), FieldNames(Find<VQ::DataOverlayToken>(context)));
        EXPECT_EQ((std::vector<std::string>{ "ProviderId", "DataToken" }), FieldNames(Find<VQ::DataOverlayInfo>(context)));
        // The id is pinned as text because stored data refers to a class by its type id; under
        // another id, data written earlier would no longer lead to this class.
        EXPECT_EQ(VQ::Uuid::CreateString("{42DD05B6-19A8-4DEF-8718-8BF5CAC8828E}"), VQ::VqTypeInfo<VQ::DataOverlayInfo>::Uuid());
        EXPECT_EQ((std::vector<std::string>{ "TypeId" }), FieldNames(Find<VQ::DynamicSerializableField>(context)));
        ASSERT_NE(nullptr, Find<std::monostate>(context));
        // The registered name is spelled VQStd::monostate although the type looked up is
        // std::monostate. Lookups by name depend on that spelling.
        EXPECT_STREQ("VQStd::monostate", Find<std::monostate>(context)->m_name);
        ASSERT_NE(nullptr, Find<VQStd::unexpect_t>(context));
        EXPECT_STREQ("VQStd::unexpect_t", Find<VQStd::unexpect_t>(context)->m_name);

        const VQ::Serialize::ClassData* any = Find<std::any>(context);
        ASSERT_NE(nullptr, any);
        EXPECT_NE(nullptr, any->m_container);
        EXPECT_EQ(nullptr, any->m_editData);
        context.CreateEditContext(); // made afterwards: no entry for any
        EXPECT_EQ(nullptr, Find<std::any>(context)->m_editData);
    }

    TEST(SerializeContextConstructionTest, WithAnEditContextAnyHasItsEditEntry)
    {
        // With both flags on, the edit context exists by the time any is registered, so any gets
        // its edit entry, unlike in the test above where the edit context is made afterwards.
        SerializeContext context{ true, true };
        ASSERT_NE(nullptr, context.GetEditContext());
        const VQ::Serialize::ClassData* any = Find<std::any>(context);
        ASSERT_NE(nullptr, any);
        ASSERT_NE(nullptr, any->m_editData);
        EXPECT_STREQ("any", any->m_editData->m_name);
        const VQ::Edit::ElementData* element = any->m_editData->FindElementData(VQ::AttributeId(0xF44F1A1Du));
        ASSERT_NE(nullptr, element);
        // The cast gives null when the attribute holds something other than a Crc32, so the assert
        // below covers a missing attribute and a wrong value type alike.
        auto* visibility = VQ::RttiCast<VQ::AttributeData<VQ::Crc32>>(element->FindAttribute(VQ::AttributeId(0x518E4300u)));
        ASSERT_NE(nullptr, visibility);
        EXPECT_EQ(0xEF428F20u, static_cast<VQ::u32>(visibility->Get(nullptr)));
    }

    // Both members are anys, so neither declaration tells a loader what type is inside; that has
    // to come from the stream.
    struct AnyHolder
    {
        VQ_TYPE_INFO(AnyHolder, "{9C3E1B42-7A05-4D68-8F21-5E0B7C9D3A61}")
        VQ_CLASS_ALLOCATOR(AnyHolder, VQ::SystemAllocator)
        VQStd::any m_value;
        VQStd::any m_empty;
    };

    TEST(SerializeContextConstructionTest, AnyValuesTravelThroughObjectStreams)
    {
        VqTest::RecordingTrace trace;
        SerializeContext context{ true, false };
        context.Class<AnyHolder>()->Field("value", &AnyHolder::m_value)->Field("empty", &AnyHolder::m_empty);
        AnyHolder holder;
        holder.m_value = VQStd::any(VQ::Vector3(1.0f, 2.0f, 3.0f));
        // The format is given when saving but not when loading, so the loader must recognise it
        // from the bytes themselves.
        for (VQ::DataStream::StreamType type : { VQ::DataStream::StreamBinary, VQ::DataStream::StreamXml, VQ::DataStream::StreamJson })
        {
            Bytes bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(stream, type, &holder, VQ::VqTypeInfo<AnyHolder>::Uuid(), &context));
            // Saving leaves the position at the end of the data; without going back to the start
            // the load would have nothing to read.
            stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
            std::unique_ptr<AnyHolder> loaded(VQ::Utils::LoadObjectFromStream<AnyHolder>(stream, &context));
            ASSERT_TRUE(loaded) << type;
            // The pointer form of any_cast gives null if the any came back empty or with another
            // type, so a wrong type fails a check instead of the cast.
            const auto* vector = VQStd::any_cast<VQ::Vector3>(&loaded->m_value);
            ASSERT_NE(nullptr, vector) << type;
            EXPECT_EQ(VQ::Vector3(1.0f, 2.0f, 3.0f), *vector);
            // An any that was saved empty must come back empty, not holding some default value.
            EXPECT_FALSE(loaded->m_empty.has_value());
        }
        EXPECT_TRUE(trace.Errors().empty());
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Loads through one context share its adapters: two threads reading anys of different types must
    // each get back their own values.
    TEST(SerializeContextConstructionTest, AnyValuesLoadOnTwoThreadsAtOnce)
    {
        SerializeContext context{ true, false };
        context.Class<AnyHolder>()->Field("value", &AnyHolder::m_value)->Field("empty", &AnyHolder::m_empty);
        // The two holders carry their types crosswise: Vector3 then int here, int then Vector3 in
        // the other. At the same field the two threads thus need different types, which would show
        // one thread picking up the other's state.
        AnyHolder vectorHolder;
        vectorHolder.m_value = VQStd::any(VQ::Vector3(1.0f, 2.0f, 3.0f));
        vectorHolder.m_empty = VQStd::any(7);
        AnyHolder intHolder;
        intHolder.m_value = VQStd::any(41);
        intHolder.m_empty = VQStd::any(VQ::Vector3(4.0f, 5.0f, 6.0f));
        auto save = [&context](const AnyHolder& holder)
        {
            Bytes bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and
            // the lambda returns bytes.
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamBinary, &holder, VQ::VqTypeInfo<AnyHolder>::Uuid(), &context));
            return bytes;
        };
        const Bytes vectorBytes = save(vectorHolder);
        const Bytes intBytes = save(intHolder);

        constexpr int Rounds = 300;
        // Counts the loads that came back whole and right; checked on the main thread.
        auto load = [&context](Bytes bytes, const AnyHolder& expected, int& good)
        {
            for (int round = 0; round < Rounds; ++round)
            {
                VQ::IO::ByteContainerStream stream(&bytes);
                std::unique_ptr<AnyHolder> loaded(VQ::Utils::LoadObjectFromStream<AnyHolder>(stream, &context));
                // Both types are compared before a value is cast, so the casts below ask for the
                // type that is really held. A failed round is just not counted.
                if (!loaded || loaded->m_value.type() != expected.m_value.type() || loaded->m_empty.type() != expected.m_empty.type())
                {
                    continue;
                }
                const auto* vector = VQStd::any_cast<VQ::Vector3>(&loaded->m_value);
                // A null vector means m_value holds an int: the first thread compares (1, 2, 3),
                // the second 41. For m_empty the type is checked but not the value.
                const bool same = vector ? *vector == VQStd::any_cast<VQ::Vector3>(expected.m_value) :
                    VQStd::any_cast<int>(loaded->m_value) == VQStd::any_cast<int>(expected.m_value);
                good += same ? 1 : 0;
            }
        };
        int vectorGood = 0;
        int intGood = 0;
        std::thread first(load, vectorBytes, std::cref(vectorHolder), std::ref(vectorGood));
        std::thread second(load, intBytes, std::cref(intHolder), std::ref(intGood));
        // Each counter belongs to one thread until its join; reading it earlier would be a data
        // race.
        first.join();
        second.join();
        EXPECT_EQ(Rounds, vectorGood);
        EXPECT_EQ(Rounds, intGood);
    }
} // namespace
