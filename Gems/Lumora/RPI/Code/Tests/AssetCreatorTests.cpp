#include <Lumora/RPI.Reflect/Asset/AssetCreator.h>

#include <Asset/AssetTestFixture.h>

#include <string>
#include <vector>

namespace
{
    class ReadyTextAsset : public VqAssetTest::TextAsset
    {
    public:
        VQ_RTTI(ReadyTextAsset, "{9D2A3C51-7E0B-4F1A-9B7C-2E61D4A8F0C3}", VqAssetTest::TextAsset)
        void SetReady() { ExchangeStatus(VQ::Data::AssetStatus::Ready); }
    };

    //! A creator of text assets with one step of each kind.
    class TextCreator : public VQ::RPI::AssetCreator<ReadyTextAsset>
    {
    public:
        void Begin(const VQ::Data::AssetId& id) { BeginCommon(id); }
        void Append(const char* text)
        {
            if (ValidateIsReady())
            {
                m_asset->m_text += text;
            }
        }
        void Fail() { ReportError("no %s", "good"); }
        void Warn() { ReportWarning("odd %d", 7); }
        bool End(VQ::Data::Asset<ReadyTextAsset>& result, bool setReady = true)
        {
            if (!ValidateIsReady())
            {
                return false;
            }
            if (setReady)
            {
                m_asset->SetReady();
            }
            return EndCommon(result);
        }
        bool HoldsAsset() const { return m_asset.GetData() != nullptr; }
    };

    class AssetCreatorTest : public VqAssetTest::AssetFixture
    {
    protected:
        void SetUp() override
        {
            AssetFixture::SetUp();
            // Released assets go back through their type's handler; the manager deletes it at the end.
            VQ::Data::AssetManager::Instance().RegisterHandler(new VqAssetTest::TextAssetHandler(), ReadyTextAsset::RTTI_Type());
        }

        const VQ::Data::AssetId m_id{ VQ::Uuid::CreateName("text"), 3 };
        VqTest::RecordingTrace m_trace;
    };

    TEST_F(AssetCreatorTest, ABuiltAssetGoesToTheManagerAndTheCreatorCanBeginAgain)
    {
        TextCreator creator;
        creator.Begin(m_id);
        creator.Append("a");
        creator.Append("b");
        VQ::Data::Asset<ReadyTextAsset> result;
        ASSERT_TRUE(creator.End(result));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->m_text, "ab");
        EXPECT_EQ(result.GetId(), m_id);
        EXPECT_FALSE(creator.HoldsAsset());
        EXPECT_EQ(VQ::Data::AssetManager::Instance().FindAsset(m_id, VQ::Data::AssetLoadBehavior::NoLoad).GetData(), result.GetData());

        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateName("second"), 0));
        creator.Append("c");
        VQ::Data::Asset<ReadyTextAsset> second;
        EXPECT_TRUE(creator.End(second));
        EXPECT_EQ(second->m_text, "c");
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(AssetCreatorTest, ASecondBeginWhileABuildIsGoingOnIsRefusedAndTheBuildGoesOn)
    {
        TextCreator creator;
        creator.Begin(m_id);
        creator.Append("a");
        creator.Warn();
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateName("second"), 0));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Begin() was already called" });
        EXPECT_EQ(creator.GetWarningCount(), 1) << "the counts of the build are kept";
        creator.Append("b");
        VQ::Data::Asset<ReadyTextAsset> result;
        ASSERT_TRUE(creator.End(result));
        EXPECT_EQ(result->m_text, "ab");
        EXPECT_EQ(result.GetId(), m_id);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(AssetCreatorTest, AfterTheFirstErrorEveryStepIsRefusedAndReportedOnce)
    {
        TextCreator creator;
        creator.Begin(m_id);
        creator.Fail();
        creator.Append("a");
        creator.Append("b");
        VQ::Data::Asset<ReadyTextAsset> result;
        EXPECT_FALSE(creator.End(result));
        EXPECT_FALSE(result);
        EXPECT_EQ(creator.GetErrorCount(), 2);
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{ "ReadyTextAsset: no good", "ReadyTextAsset: Cannot continue building ReadyTextAsset because 1 error(s) reported" }));

        // An end refused before the hand-over leaves the creator begun and holding its asset.
        EXPECT_TRUE(creator.HoldsAsset());
        m_trace.Clear();
        creator.Begin(m_id);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Begin() was already called", "Asset should be null at Begin()" }));
        EXPECT_EQ(creator.GetErrorCount(), 0);
        EXPECT_EQ(creator.GetWarningCount(), 0);
        creator.Append("x");
        EXPECT_TRUE(creator.End(result));
        EXPECT_EQ(result->m_text, "x");
    }

    TEST_F(AssetCreatorTest, ClosingChecksRefuseUnreadyAssetsUnbegunCreatorsAndWarningsWhenTheyCount)
    {
        TextCreator creator;
        VQ::Data::Asset<ReadyTextAsset> result;
        creator.Append("a");
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Begin() was not called" });
        EXPECT_FALSE(creator.HoldsAsset());

        m_trace.Clear();
        creator.Begin(m_id);
        EXPECT_FALSE(creator.End(result, false));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Asset must be put into the Ready state before calling EndCommon()." });
        EXPECT_FALSE(creator.HoldsAsset());
        EXPECT_FALSE(result);

        // Warnings are counted, and fail the build only when they count as errors.
        m_trace.Clear();
        creator.Begin(m_id);
        creator.Warn();
        EXPECT_TRUE(creator.End(result));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "ReadyTextAsset: odd 7" });
        creator.SetWarningsAsErrors(true);
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateName("warned"), 0));
        creator.Warn();
        VQ::Data::Asset<ReadyTextAsset> warned;
        EXPECT_FALSE(creator.End(warned));
        EXPECT_FALSE(warned);
        EXPECT_EQ(m_trace.Errors().back(), "ReadyTextAsset: Failed to build ReadyTextAsset because 1 warning(s) reported");
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    //! Begins the next build on the creator when it hears that the asset of its id was handed to the manager.
    class BeginNextOnHandOver : public VQ::Data::AssetBus::Handler
    {
    public:
        BeginNextOnHandOver(TextCreator& creator, const VQ::Data::AssetId& id, const VQ::Data::AssetId& next)
            : m_creator(creator)
            , m_next(next)
        {
            BusConnect(id);
        }
        ~BeginNextOnHandOver() override { BusDisconnect(); }
        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData>) override
        {
            BusDisconnect();
            m_creator.Begin(m_next);
            m_creator.Append("next");
        }

    private:
        TextCreator& m_creator;
        VQ::Data::AssetId m_next;
    };

    // The manager tells the asset's listeners of the hand-over while End runs. A listener that began the next build
    // there was told the creator was begun and held an asset still, and End then gave the caller that unfinished next
    // asset in place of the one it built, leaving the next build unbegun.
    TEST_F(AssetCreatorTest, ABuildBegunByAListenerOfTheHandOverIsNotTakenForTheBuiltOne)
    {
        TextCreator creator;
        const VQ::Data::AssetId next(VQ::Uuid::CreateName("next"), 0);
        BeginNextOnHandOver listener(creator, m_id, next);
        creator.Begin(m_id);
        creator.Append("built");
        VQ::Data::Asset<ReadyTextAsset> result;
        ASSERT_TRUE(creator.End(result));
        ASSERT_TRUE(result);
        EXPECT_EQ(result.GetId(), m_id);
        EXPECT_EQ(result->m_text, "built");
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});

        // The build the listener began goes on.
        EXPECT_TRUE(creator.HoldsAsset());
        VQ::Data::Asset<ReadyTextAsset> second;
        ASSERT_TRUE(creator.End(second));
        EXPECT_EQ(second.GetId(), next);
        EXPECT_EQ(second->m_text, "next");
    }

    // The manager refuses data of another type under an id it already lists (with an assertion, and nothing
    // changed): End reported the build done and handed the caller an asset that the manager does not hold under its
    // id, so a later lookup of the id found the other asset. The build now fails, reported, and hands out nothing.
    TEST_F(AssetCreatorTest, AnAssetTheManagerCannotTakeUnderItsIdFailsTheBuild)
    {
        const VQ::Data::Asset<VQ::Data::AssetData> other =
            VQ::Data::AssetManager::Instance().CreateAsset(m_id, VqAssetTest::TextAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
        ASSERT_TRUE(other);
        TextCreator creator;
        creator.Begin(m_id);
        creator.Append("x");
        VQ::Data::Asset<ReadyTextAsset> result;
        EXPECT_FALSE(creator.End(result));
        EXPECT_FALSE(result);
        EXPECT_FALSE(creator.HoldsAsset());
        EXPECT_EQ(m_trace.Errors(),
            std::vector<std::string>{ "ReadyTextAsset: Another kind of asset is registered under the id of this ReadyTextAsset" });
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        EXPECT_EQ(VQ::Data::AssetManager::Instance().FindAsset(m_id, VQ::Data::AssetLoadBehavior::NoLoad).GetData(), other.GetData());

        // The creator is free for the next build.
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateName("free"), 0));
        creator.Append("y");
        EXPECT_TRUE(creator.End(result));
        EXPECT_EQ(result->m_text, "y");
    }
} // namespace
