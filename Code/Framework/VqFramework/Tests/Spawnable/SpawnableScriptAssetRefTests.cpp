/*
 * Checks that a script's spawnable reference listens on the asset bus at exactly the id it holds,
 * however that id got there: by setting, copying, moving, reloading or reading from a stream. Most
 * cases use spawnables pinned by the test and need no asset manager; the case that sets a bare id
 * creates a real one with a handler. The last case looks at what is reflected to scripts.
 */
#include <VqFramework/Spawnable/SpawnableAssetHandler.h>
#include <VqFramework/Spawnable/SpawnableScriptAssetRef.h>

#include <Common/RecordingTrace.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    using VqFramework::Spawnable;
    using VqFramework::Scripts::SpawnableScriptAssetRef;
    using VQ::Data::Asset;
    using VQ::Data::AssetBus;
    using VQ::Data::AssetId;

    const AssetId DoorId(VQ::Uuid::CreateString("{6B4D2A10-0000-4000-8000-0000000000D1}"), 3);
    const AssetId LidId(VQ::Uuid::CreateString("{6B4D2A10-0000-4000-8000-0000000000D2}"), 4);

    // True if anyone at all listens at the id, not one particular reference. A test that expects
    // false must first have destroyed or redirected its other references to that id.
    bool Followed(const AssetId& id) { return AssetBus::HasHandlers(id); }

    //! A spawnable owned by the test and kept alive by it, so references may come and go without an asset manager.
    class Pinned
    {
    public:
        // The count taken here is never given back, so it cannot reach zero while references come
        // and go. Tests declare the Pinned before the references, so that it is destroyed after
        // them.
        explicit Pinned(const AssetId& id)
            : m_spawnable(std::make_unique<Spawnable>(id, VQ::Data::AssetStatus::Ready))
        {
            m_spawnable->Acquire();
        }
        Asset<Spawnable> Ref() const { return Asset<Spawnable>(m_spawnable.get(), VQ::Data::AssetLoadBehavior::Default); }

    private:
        std::unique_ptr<Spawnable> m_spawnable;
    };

    TEST(SpawnableScriptAssetRef, FollowsTheEventsOfAValidIdOnly)
    {
        const Pinned door(DoorId);
        const Pinned lid(LidId);
        SpawnableScriptAssetRef reference;
        EXPECT_FALSE(reference.IsValid());
        // An empty reference already has the spawnable type and the queue-load behavior, before
        // any asset is set.
        EXPECT_EQ(reference.GetAsset().GetType(), VQ::VqTypeInfo<Spawnable>::Uuid());
        EXPECT_EQ(reference.GetAsset().GetAutoLoadBehavior(), VQ::Data::AssetLoadBehavior::QueueLoad);

        // This asset has a type but a null id. There is no address to listen at, so the reference
        // must stay unconnected.
        reference.SetAsset(Asset<Spawnable>(AssetId(), VQ::VqTypeInfo<Spawnable>::Uuid()));
        EXPECT_FALSE(reference.IsValid());
        EXPECT_FALSE(reference.BusIsConnected());

        reference.SetAsset(door.Ref());
        EXPECT_TRUE(reference.IsValid());
        EXPECT_TRUE(Followed(DoorId));
        reference.SetAsset(lid.Ref());
        EXPECT_FALSE(Followed(DoorId)) << "the old id is left";
        EXPECT_TRUE(Followed(LidId));
        EXPECT_EQ(reference.GetAssetId(), LidId);
    }

    TEST(SpawnableScriptAssetRef, CopiesAreIndependentReferencesToTheSameId)
    {
        const Pinned door(DoorId);
        // Held on the heap so that it can be destroyed halfway through. After that only the copies
        // can account for a listener at DoorId.
        auto original = std::make_unique<SpawnableScriptAssetRef>();
        original->SetAsset(door.Ref());
        SpawnableScriptAssetRef copy(*original);
        SpawnableScriptAssetRef assigned;
        assigned = *original;
        EXPECT_EQ(copy.GetAssetId(), DoorId);
        // Both hold the same spawnable: copying a reference does not duplicate the data.
        EXPECT_EQ(assigned.GetAsset().Get(), original->GetAsset().Get());
        original.reset();
        EXPECT_TRUE(Followed(DoorId)) << "the copies still follow the asset";
        EXPECT_TRUE(copy.BusIsConnected() && assigned.BusIsConnected());
        SpawnableScriptAssetRef moved(std::move(copy));
        EXPECT_EQ(moved.GetAssetId(), DoorId);
        EXPECT_TRUE(moved.BusIsConnected());
    }

    TEST(SpawnableScriptAssetRef, AReloadOfTheHeldIdReplacesTheData)
    {
        const Pinned door(DoorId);
        // Same id as door but a different object, standing for the data after a reload. Only the
        // pointer comparison can tell the two apart.
        const Pinned newer(DoorId);
        const Pinned lid(LidId);
        SpawnableScriptAssetRef reference;
        reference.SetAsset(door.Ref());
        const Asset<Spawnable> reloaded = newer.Ref();
        // The event passes assets by their base type, hence the conversion from Asset<Spawnable>.
        AssetBus::Event(DoorId, &VQ::Data::AssetEvents::OnAssetReloaded, Asset<VQ::Data::AssetData>(reloaded));
        EXPECT_EQ(reference.GetAsset().Get(), reloaded.Get());
        EXPECT_TRUE(reference.BusIsConnected());

        AssetBus::Event(LidId, &VQ::Data::AssetEvents::OnAssetReloaded, Asset<VQ::Data::AssetData>(lid.Ref()));
        EXPECT_EQ(reference.GetAsset().Get(), reloaded.Get()) << "another id's reload is not heard";
    }

    TEST(SpawnableScriptAssetRef, ANewIdIsTakenFromTheAssetManagerWithoutLoading)
    {
        VqTest::RecordingTrace trace;
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        {
            // The nested scopes fix the order of teardown: the reference goes first, then the
            // handler is unregistered, and the manager is destroyed last. The final check covers
            // asserts raised by any of these steps.
            VqFramework::SpawnableAssetHandler handler;
            VQ::Data::AssetManager::Instance().RegisterHandler(&handler, VQ::VqTypeInfo<Spawnable>::Uuid());
            {
                SpawnableScriptAssetRef reference;
                reference.SetAssetId(DoorId);
                // The manager hands out an asset object for the id at once. It exists although its
                // status is still NotLoaded.
                ASSERT_TRUE(reference.GetAsset());
                EXPECT_EQ(reference.GetAssetId(), DoorId);
                EXPECT_EQ(reference.GetAsset().GetStatus(), VQ::Data::AssetStatus::NotLoaded) << "no load is started";
                EXPECT_TRUE(reference.BusIsConnected());

                const Spawnable* held = reference.GetAsset().Get();
                reference.SetAssetId(DoorId);
                EXPECT_EQ(reference.GetAsset().Get(), held) << "the id already held changes nothing";
            }
            VQ::Data::AssetManager::Instance().UnregisterHandler(&handler);
        }
        VQ::Data::AssetManager::Destroy();
        // The streamed front() is evaluated only when the check fails, so it is not called on an
        // empty list.
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    TEST(SpawnableScriptAssetRef, ALoadedReferenceFollowsItsAssetWithoutAFurtherCall)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context;
        VQ::Data::AssetData::Reflect(&context);
        SpawnableScriptAssetRef::Reflect(&context);
        // Reflecting the reference must register these containers of it too, so that they can be
        // serialized.
        EXPECT_NE(context.FindClassData(VQ::VqTypeInfo<VQStd::vector<SpawnableScriptAssetRef>>::Uuid()), nullptr);
        EXPECT_NE(context.FindClassData(VQ::VqTypeInfo<VQStd::unordered_map<double, SpawnableScriptAssetRef>>::Uuid()), nullptr);

        VQStd::vector<VQ::u8> bytes;
        {
            SpawnableScriptAssetRef original;
            original.SetAsset(Asset<Spawnable>(LidId, VQ::VqTypeInfo<Spawnable>::Uuid(), "props/lid.spawnable"));
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &original, VQ::VqTypeInfo<SpawnableScriptAssetRef>::Uuid(), &context));
        }
        EXPECT_FALSE(Followed(LidId));
        VQ::IO::ByteContainerStream in(&bytes);
        // The loader returns a raw pointer to a new object, which the test has to own.
        std::unique_ptr<SpawnableScriptAssetRef> loaded(VQ::Utils::LoadObjectFromStream<SpawnableScriptAssetRef>(in, &context));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetAssetId(), LidId);
        // Nothing was set on the loaded object, so the connection can only have been made as part
        // of loading.
        EXPECT_TRUE(loaded->BusIsConnected());
        EXPECT_TRUE(Followed(LidId));
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    TEST(SpawnableScriptAssetRef, ScriptsSeeTheReferenceAndItsOperations)
    {
        VQ::BehaviorContext behavior;
        SpawnableScriptAssetRef::Reflect(&behavior);
        VQ::BehaviorClass* reference = behavior.FindClassByReflectedName("SpawnableScriptAssetRef");
        ASSERT_NE(reference, nullptr);
        for (const char* method : { "GetAsset", "SetAsset", "GetAssetId", "SetAssetId", "IsValid" })
        {
            EXPECT_EQ(reference->m_methods.count(method), 1u) << method;
        }
        EXPECT_EQ(reference->m_constructors.size(), 1u);
    }
} // namespace
