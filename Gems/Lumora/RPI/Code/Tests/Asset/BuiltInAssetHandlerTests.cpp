/*
 * Checks a handler that makes and destroys assets of one type through functions its owner passes
 * in, and that answers a load request with an error. The first two tests call the handler
 * directly; the others take it through registration with the asset manager, where it can be looked
 * up by type. A static count of live assets shows whether destruction really freed them, and
 * recorded assertions show which misuse was noticed. The handlers stay the property of the tests,
 * so registering, unregistering and destroying them in different orders is what the later tests
 * vary.
 */
#include <Lumora/RPI.Reflect/Asset/BuiltInAssetHandler.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetManager.h>

#include <Tests/Asset/AssetTestFixture.h>
#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <memory>

namespace BuiltInAssetHandlerTests
{
    using VQ::Data::AssetData;
    using VQ::Data::AssetStatus;
    using VQ::RPI::BuiltInAssetHandler;

    //! Made in code; counts the live instances.
    class MadeAsset final : public AssetData
    {
    public:
        VQ_RTTI(MadeAsset, "{3D6A0B59-1F2C-4E8D-A7B3-5C9E0D1F2A48}", AssetData)
        explicit MadeAsset(AssetStatus status = AssetStatus::Ready)
            : AssetData(VQ::Data::AssetId(), status)
        {
            // The count is static and is not reset between tests, so an instance leaked by an
            // earlier test in the same process would upset later checks for zero.
            ++s_live;
        }
        ~MadeAsset() override { --s_live; }
        static inline int s_live = 0;
    };

    class BuiltInAssetHandlerTest : public VqAssetTest::AssetFixture
    {
    protected:
        // GoogleTest makes a new fixture object for each test, so each one starts with its own
        // recording.
        VqTest::RecordingTrace m_trace;
    };

    TEST_F(BuiltInAssetHandlerTest, AssetsAreMadeAndDestroyedThroughItsFunctionsAndNeverLoaded)
    {
        int destroyed = 0;
        // The destroy function refers to the local count, which is declared before the handler and
        // therefore outlives it.
        BuiltInAssetHandler custom(MadeAsset::RTTI_Type(),
            BuiltInAssetHandler::AssetHandlerFunctions([] { return new MadeAsset(); },
                [&destroyed](AssetData* asset)
                {
                    // Counted apart from the destructor: the live count alone could not tell this
                    // function from a plain delete.
                    ++destroyed;
                    delete asset;
                }));
        // A valid id goes in, yet the asset comes back with an invalid one, because the create
        // function takes no arguments and MadeAsset passes a default id to its base.
        AssetData* asset = custom.CreateAsset(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 1), MadeAsset::RTTI_Type());
        ASSERT_NE(asset, nullptr);
        EXPECT_FALSE(asset->GetId().IsValid()) << "the id argument is not used";
        EXPECT_EQ(custom.LoadAssetData(VQ::Data::Asset<AssetData>(), std::make_shared<VQ::Data::AssetDataStream>(), {}),
            VQ::Data::AssetHandler::LoadResult::Error);
        custom.DestroyAsset(asset);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(MadeAsset::s_live, 0);

        BuiltInAssetHandler standard(MadeAsset::RTTI_Type(), [] { return new MadeAsset(); });
        standard.DestroyAsset(standard.CreateAsset({}, MadeAsset::RTTI_Type()));
        EXPECT_EQ(MadeAsset::s_live, 0) << "deleted by the standard function";
        // Destroying null must pass quietly; the check for no assertions at the end of the test
        // covers this call too.
        standard.DestroyAsset(nullptr);

        // The list starts with one foreign type, so a size of 2 with the handled type at index 1
        // proves that the handler appends and keeps what was there.
        VQ::Data::AssetTypeList types = { VQ::Uuid::CreateRandom() };
        standard.GetHandledAssetTypes(types);
        ASSERT_EQ(types.size(), 2u);
        EXPECT_EQ(types[1], MadeAsset::RTTI_Type());
        // The streamed front() is evaluated only when the check fails, and then the list has an
        // element.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(BuiltInAssetHandlerTest, MisuseIsAssertedButCarriedOn)
    {
        BuiltInAssetHandler loading(MadeAsset::RTTI_Type(), [] { return new MadeAsset(AssetStatus::Loading); });
        // One call sets off two assertions: the random type is not the handled one, and the asset
        // made is still Loading.
        AssetData* asset = loading.CreateAsset({}, VQ::Uuid::CreateRandom());
        ASSERT_NE(asset, nullptr) << "returned even though it is not ready";
        EXPECT_TRUE(m_trace.HasAssert("Handler called with wrong asset type"));
        EXPECT_TRUE(m_trace.HasAssert("Asset must be the in the Ready state after CreateFunction is called."));
        loading.DestroyAsset(asset);

        // The cast gives the lambda the return type AssetData*; a bare nullptr would make it
        // return std::nullptr_t.
        BuiltInAssetHandler failing(MadeAsset::RTTI_Type(), [] { return static_cast<AssetData*>(nullptr); });
        EXPECT_EQ(failing.CreateAsset({}, MadeAsset::RTTI_Type()), nullptr);
        EXPECT_TRUE(m_trace.HasAssert("CreateFunction failed to create an asset of type " + MadeAsset::RTTI_Type().ToString<std::string>()));
    }

    TEST_F(BuiltInAssetHandlerTest, ItJoinsAndLeavesTheAssetManager)
    {
        auto handler = std::make_unique<BuiltInAssetHandler>(MadeAsset::RTTI_Type(), [] { return new MadeAsset(); });
        handler->Register();
        EXPECT_TRUE(handler->IsRegistered());
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(MadeAsset::RTTI_Type()), handler.get());
        VQ::Data::Asset<AssetData> made = VQ::Data::AssetManager::Instance().CreateAsset(
            VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), MadeAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
        EXPECT_TRUE(made.IsReady());
        // Dropped before Unregister, so that the asset is released while the handler that made it
        // is still registered.
        made.Reset();
        handler->Unregister();
        EXPECT_FALSE(handler->IsRegistered());
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(MadeAsset::RTTI_Type()), nullptr);

        handler->Register();
        handler.reset();
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(MadeAsset::RTTI_Type()), nullptr) << "destruction leaves the manager";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // The handler belongs to whoever made it; an application that ends the asset manager first leaves it
    // unregistered and whole, and it registers with the next manager.
    TEST_F(BuiltInAssetHandlerTest, AnAssetManagerDestroyedWhileItIsRegisteredLeavesItToItsOwner)
    {
        auto handler = std::make_unique<BuiltInAssetHandler>(MadeAsset::RTTI_Type(), [] { return new MadeAsset(); });
        handler->Register();
        // The handler must survive the end of the old manager, or the calls below would reach
        // freed memory.
        ReplaceAssetManager();
        EXPECT_EQ(handler->GetHandledTypeCount(), 0);
        EXPECT_FALSE(handler->IsRegistered()) << "registered with a manager that is gone";
        handler->Register();
        EXPECT_TRUE(handler->IsRegistered());
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(MadeAsset::RTTI_Type()), handler.get());
        handler.reset();
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(MadeAsset::RTTI_Type()), nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(BuiltInAssetHandlerTest, ARegistrationTheManagerRefusedIsNotReportedAsMade)
    {
        BuiltInAssetHandler first(MadeAsset::RTTI_Type(), [] { return new MadeAsset(); });
        BuiltInAssetHandler second(MadeAsset::RTTI_Type(), [] { return new MadeAsset(); });
        first.Register();
        second.Register();
        EXPECT_TRUE(first.IsRegistered());
        EXPECT_FALSE(second.IsRegistered()) << "the manager kept the first handler of the type";
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(MadeAsset::RTTI_Type()), &first);
        // The second handler gets the type only after the first has left; its refused attempt is
        // not kept waiting, so Register has to be called again.
        first.Unregister();
        second.Register();
        EXPECT_TRUE(second.IsRegistered()) << "the type is free again";
        second.Unregister();
    }
} // namespace BuiltInAssetHandlerTests
