/*
 * Runs the asset handler on its own: sub-id hashing, the answers about the asset type, creation of
 * the data object and loading from a byte stream. The load tests share a fixture that serializes a
 * real spawnable into bytes, wraps them in a data stream and passes them to LoadAssetData. Each
 * result is then read from the returned LoadResult and from the recorded trace, and in some tests
 * also from the counter of alias events. The classes must be reflected before a product is written
 * or read, which SetUp sees to.
 */
#include <VqFramework/Spawnable/SpawnableAssetBus.h>
#include <VqFramework/Spawnable/SpawnableAssetHandler.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <Spawnable/AliasEventCounter.h>

#include <gtest/gtest.h>

namespace
{
    using VqFramework::Spawnable;
    using VqFramework::SpawnableAssetHandler;
    using Type = Spawnable::EntityAliasType;

    using VqTest::AliasEventCounter;

    TEST(SpawnableAssetHandler, SubIdsAreTheFirstDigestBytesOfTheName)
    {
        EXPECT_EQ(SpawnableAssetHandler::BuildSubId(""), 0u);
        // A fixed expected value pins the digest and the way its bytes are put together. The
        // comparisons below would still hold if either changed, but ids already stored elsewhere
        // would no longer match.
        EXPECT_EQ(SpawnableAssetHandler::BuildSubId("abc"), 910072233u);
        EXPECT_EQ(SpawnableAssetHandler::BuildSubId("Level/Door"), SpawnableAssetHandler::BuildSubId(std::string("Level/Door")));
        EXPECT_NE(SpawnableAssetHandler::BuildSubId("Level/Door"), SpawnableAssetHandler::BuildSubId("Level/Doors"));
    }

    TEST(SpawnableAssetHandler, DescribesTheSpawnableTypeOnTheTypeInfoBus)
    {
        SpawnableAssetHandler handler;
        // Null stays in place if nobody answers on the bus, and EXPECT_STREQ then fails against
        // "Prefab". Constructing the handler is enough to get an answer; there is no separate
        // connect call.
        const char* group = nullptr;
        VQ::AssetTypeInfoBus::EventResult(group, VQ::VqTypeInfo<Spawnable>::Uuid(), &VQ::AssetTypeInfo::GetGroup);
        EXPECT_STREQ(group, "Prefab");
        EXPECT_STREQ(handler.GetAssetTypeDisplayName(), "Spawnable");
        EXPECT_STREQ(handler.GetBrowserIcon(), "Icons/Components/Viewport/EntityInSlice.png");
        // The list starts with an entry so that the expectation proves the handler appends: {
        // "prefab" } becomes { "prefab", "spawnable" }, not just { "spawnable" }.
        VQStd::vector<VQStd::string> extensions{ "prefab" };
        handler.GetAssetTypeExtensions(extensions);
        EXPECT_EQ(extensions, (VQStd::vector<VQStd::string>{ "prefab", "spawnable" }));
        VQ::Data::AssetTypeList types;
        handler.GetHandledAssetTypes(types);
        EXPECT_EQ(types, (VQ::Data::AssetTypeList{ VQ::VqTypeInfo<Spawnable>::Uuid() }));
        // There is nothing to compare here; the test only has to survive the call, so null must be
        // accepted.
        handler.DestroyAsset(nullptr);
    }

    TEST(SpawnableAssetHandler, AnotherTypeIsReportedButASpawnableIsStillCreated)
    {
        VqTest::RecordingTrace trace;
        SpawnableAssetHandler handler;
        const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 7);
        // This id is fixed because its text is part of the expected assert message, while the
        // asset id can be random as it is only compared with itself.
        const VQ::Uuid other = VQ::Uuid::CreateString("{01234567-89AB-CDEF-0123-456789ABCDEF}");
        VQ::Data::AssetData* created = handler.CreateAsset(id, other);
        // The cast succeeds even though another type was asked for: the mismatch is reported, and
        // the object is a Spawnable all the same.
        auto* spawnable = VQ::RttiCast<Spawnable>(created);
        ASSERT_NE(spawnable, nullptr);
        EXPECT_EQ(spawnable->GetId(), id);
        EXPECT_TRUE(spawnable->IsEmpty());
        EXPECT_EQ(spawnable->GetStatus(), VQ::Data::AssetStatus::NotLoaded);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Asset handler for Spawnable was given a type that's not a Spawnable: {01234567-89AB-CDEF-0123-456789ABCDEF}" }));
        // The created object belongs to the caller until it is handed back to the handler, so it
        // is released here and not with delete.
        handler.DestroyAsset(created);
    }

    // Holds one spawnable in the Loading state and a reference to it, the way a load request would
    // present them. Members are destroyed in reverse order, so m_asset lets go of its raw pointer
    // before m_spawnable deletes the object.
    class SpawnableLoadTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            VQ::Data::AssetData::Reflect(&m_application.Serialize());
            VQ::Entity::Reflect(&m_application.Serialize());
            VqFramework::SpawnableMetaData::Reflect(&m_application.Serialize());
            Spawnable::Reflect(&m_application.Serialize());
            // Without this extra count, m_asset letting go could bring the count to zero and
            // destroy an object that the unique_ptr deletes as well.
            m_spawnable->Acquire(); // owned by the test, not by the reference
        }

        // The bytes are moved into the stream, which then owns them, so a temporary such as the
        // result of Product() can be passed directly.
        std::shared_ptr<VQ::Data::AssetDataStream> StreamOf(VQStd::vector<VQ::u8> bytes)
        {
            auto stream = std::make_shared<VQ::Data::AssetDataStream>();
            stream->Open(std::move(bytes));
            return stream;
        }

        //! A product file whose aliases are stored unsorted.
        VQStd::vector<VQ::u8> Product()
        {
            Spawnable source;
            for (int i = 0; i < 3; ++i)
            {
                source.GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(100 + i), "e"));
            }
            {
                Spawnable::EntityAliasVisitor writer = source.TryGetAliases();
                // The list is written directly, because the point is to store an order that the
                // load has to repair. The writer lives in its own scope so that its lock is gone
                // before the spawnable is serialized.
                auto& list = const_cast<Spawnable::EntityAliasList&>(*writer.GetEntityAliasList());
                Spawnable::EntityAlias later;
                later.m_sourceIndex = 2;
                later.m_aliasType = Type::Disable;
                Spawnable::EntityAlias earlier;
                earlier.m_sourceIndex = 1;
                earlier.m_aliasType = Type::Replace;
                // Source index 2 comes before 1, which makes the list unsorted. Disable and
                // Replace both survive the optimization, so two aliases are expected after
                // loading.
                list = { later, earlier };
            }
            VQStd::vector<VQ::u8> bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            // EXPECT is used because an ASSERT returns without a value and so cannot be used in a
            // function that returns the bytes.
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamBinary, &source, VQ::VqTypeInfo<Spawnable>::Uuid(), &m_application.Serialize()));
            return bytes;
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        SpawnableAssetHandler m_handler;
        AliasEventCounter m_events;
        // The sub id 0x1F shows up as ":1f" after the uuid in the error messages the tests
        // compare, so the two must be changed together.
        std::unique_ptr<Spawnable> m_spawnable =
            std::make_unique<Spawnable>(VQ::Data::AssetId(VQ::Uuid::CreateString("{6B4D2A10-0000-4000-8000-0000000000BB}"), 0x1F), VQ::Data::AssetStatus::Loading);
        // The reference is typed to the AssetData base, so the handler has to find out by itself
        // whether a Spawnable is behind it.
        VQ::Data::Asset<VQ::Data::AssetData> m_asset{ m_spawnable.get(), VQ::Data::AssetLoadBehavior::Default };
    };

    TEST_F(SpawnableLoadTest, ALoadedSpawnableHasItsAliasesResolved)
    {
        EXPECT_EQ(m_handler.LoadAssetData(m_asset, StreamOf(Product()), {}), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        EXPECT_EQ(m_spawnable->GetEntities().size(), 3u);
        // One load raises exactly one event, however many aliases the product holds; here there
        // are two.
        EXPECT_EQ(m_events.m_calls, 1);
        Spawnable::EntityAliasConstVisitor reader = m_spawnable->TryGetAliasesConst();
        ASSERT_EQ(std::distance(reader.begin(), reader.end()), 2);
        EXPECT_EQ(reader.begin()->m_sourceIndex, 1u) << "sorted on load";
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Spawnables: Spawnable '' has an unsorted entity alias list." }));
    }

    TEST_F(SpawnableLoadTest, ABrokenStreamIsAnErrorAndNoAliasIsResolved)
    {
        VQStd::vector<VQ::u8> bytes = Product();
        // Half of a valid product starts correctly and then ends too soon, so the failure comes up
        // while reading and not at the first byte.
        bytes.resize(bytes.size() / 2);
        EXPECT_EQ(m_handler.LoadAssetData(m_asset, StreamOf(std::move(bytes)), {}), VQ::Data::AssetHandler::LoadResult::Error);
        EXPECT_EQ(m_events.m_calls, 0);
        // Reading a broken stream may report errors before the handler adds its own, so only the
        // last entry is compared.
        const std::vector<std::string> errors = m_trace.Errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), "Spawnable: Failed to deserialize asset {6B4D2A10-0000-4000-8000-0000000000BB}:1f.");
    }

    TEST_F(SpawnableLoadTest, DataThatIsNotASpawnableIsRefused)
    {
        VQ::Data::AssetData other(VQ::Data::AssetId(VQ::Uuid::CreateRandom()));
        // The object lives on the stack. The extra count keeps the reference below from trying to
        // destroy it when it goes out of scope.
        other.Acquire();
        {
            VQ::Data::Asset<VQ::Data::AssetData> asset(&other, VQ::Data::AssetLoadBehavior::Default);
            // The stream holds a valid product, so the refusal can only come from the object it
            // should be loaded into.
            EXPECT_EQ(m_handler.LoadAssetData(asset, StreamOf(Product()), {}), VQ::Data::AssetHandler::LoadResult::Error);
        }
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Spawnables: Loaded asset data handed to the SpawnableAssetHandler didn't contain a Spawanble." }));
    }

    // The object stream skips an entity of a class it does not know and leaves its place empty; the spawnable
    // is not reported loaded without it.
    TEST_F(SpawnableLoadTest, AnEntityThatDidNotLoadMakesTheLoadAnError)
    {
        Spawnable source;
        for (int i = 0; i < 3; ++i)
        {
            source.GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(100 + i), "e"));
        }
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        // XML keeps the type ids as readable text, so one of them can be swapped by a plain string
        // replacement. LoadAssetData gets no hint about the format and has to recognise it from
        // the data.
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &source, VQ::VqTypeInfo<Spawnable>::Uuid(), &m_application.Serialize()));
        std::string text(bytes.begin(), bytes.end());
        const std::string entityType = VQ::VqTypeInfo<VQ::Entity>::Uuid().ToString<std::string>();
        // Searching from one past the first match finds the second occurrence of the entity type
        // id, so just one occurrence is altered and the others stay loadable.
        const std::size_t second = text.find(entityType, text.find(entityType) + 1);
        ASSERT_NE(second, std::string::npos);
        text.replace(second, entityType.size(), "{75651658-0000-478D-9090-2432DFCAFA44}");

        EXPECT_EQ(m_handler.LoadAssetData(m_asset, StreamOf(VQStd::vector<VQ::u8>(text.begin(), text.end())), {}),
            VQ::Data::AssetHandler::LoadResult::Error);
        const std::vector<std::string> errors = m_trace.Errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), "Spawnable: Failed to deserialize asset {6B4D2A10-0000-4000-8000-0000000000BB}:1f.");
    }
} // namespace
