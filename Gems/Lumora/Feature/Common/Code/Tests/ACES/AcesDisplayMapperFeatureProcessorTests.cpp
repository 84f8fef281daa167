/*
 * Checks the ACES display mapper feature processor from three sides: the LUT images it makes and
 * keeps by name, the display mapper configuration it holds, and the lookup tables it turns into
 * streaming images. The tests that make GPU images set up an RHI environment before the processor
 * or destroy the processor explicitly, because its images must go before the device does. Reported
 * errors are captured by a recording trace, and several tests take the number of reports as the
 * sign of whether a failed attempt was repeated. AssetLutTest adds a running asset manager and
 * writes real table files, so that loading, reloading and caching go through the normal asset
 * path.
 */
#include <ACES/AcesDisplayMapperFeatureProcessor.h>
#include <ACES/LookupTableAsset.h>

#include <Asset/AssetTestFixture.h>
#include <Common/NameDictionaryScope.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <RHI/TestRhiEnvironment.h>

#include <Lumora/RPI.Public/Image/ImageSystem.h>
#include <Lumora/RPI.Reflect/System/AnyAsset.h>

#include <VqCore/IO/ByteContainerStream.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

namespace
{
    using VQ::Render::AcesDisplayMapperFeatureProcessor;
    using VQ::Render::DisplayMapperAssetLut;
    using VQ::Render::DisplayMapperLut;

    TEST(AcesDisplayMapperFeatureProcessor, OwnedLutsAreMadeOncePerNameAndAgainAfterDeactivation)
    {
        // Declared first and so destroyed last: the processor and the LUT structs below release
        // their images while the environment still exists.
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        AcesDisplayMapperFeatureProcessor processor;
        DisplayMapperLut first, again, other, aces;
        processor.GetOwnedLut(first, VQ::Name("Grading"));
        processor.GetOwnedLut(again, VQ::Name("Grading"));
        processor.GetOwnedLut(other, VQ::Name("Other"));
        processor.GetDisplayMapperLut(aces);
        ASSERT_TRUE(first.m_lutImage && first.m_lutImageView);
        EXPECT_EQ(first.m_lutImage, again.m_lutImage);
        // The view is compared as well as the image, so a second request may not build a new view
        // over the cached image.
        EXPECT_EQ(first.m_lutImageView, again.m_lutImageView);
        EXPECT_NE(first.m_lutImage, other.m_lutImage);
        EXPECT_EQ(aces.m_lutImage->GetName(), VQ::Name("AcesLutImage"));
        const VQ::RHI::ImageDescriptor& descriptor = first.m_lutImage->GetDescriptor();
        EXPECT_EQ(descriptor.m_size.m_width, 32u);
        EXPECT_EQ(descriptor.m_size.m_depth, 32u);
        EXPECT_EQ(descriptor.m_format, VQ::RHI::Format::R16G16B16A16_FLOAT);
        EXPECT_EQ(first.m_lutImageViewDescriptor.m_overrideFormat, VQ::RHI::Format::R16G16B16A16_FLOAT);
        // The streamed message is evaluated only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();

        processor.Deactivate();
        DisplayMapperLut remade;
        processor.GetOwnedLut(remade, VQ::Name("Grading"));
        // first still refers to the old image here, so the new one cannot pass for it by being
        // created at the same address.
        EXPECT_NE(remade.m_lutImage, first.m_lutImage);
    }

    // Second calls of each step, and steps out of order: one state as after one call, and no LUT handed out twice.
    TEST(AcesDisplayMapperFeatureProcessor, RepeatedAndOutOfOrderCallsLeaveOneState)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        AcesDisplayMapperFeatureProcessor processor;
        // Nothing has been made or registered yet: both calls must do nothing rather than rely on
        // an earlier step.
        processor.Deactivate();
        processor.UnregisterDisplayMapperConfiguration();
        EXPECT_EQ(processor.GetDisplayMapperConfiguration(), nullptr);

        DisplayMapperLut first;
        processor.GetDisplayMapperLut(first);
        ASSERT_TRUE(first.m_lutImage);
        // The second call finds the LUTs already dropped and must neither report anything nor stop
        // later requests from making new ones.
        processor.Deactivate();
        processor.Deactivate();
        DisplayMapperLut second, again;
        processor.GetDisplayMapperLut(second);
        processor.GetDisplayMapperLut(again);
        ASSERT_TRUE(second.m_lutImage);
        EXPECT_NE(second.m_lutImage, first.m_lutImage) << "made again after the deactivation";
        EXPECT_EQ(again.m_lutImage, second.m_lutImage) << "made once however often it is asked for";

        VQ::Render::DisplayMapperConfigurationDescriptor config;
        config.m_name = "First";
        processor.RegisterDisplayMapperConfiguration(config);
        config.m_name = "Second";
        // No unregistration comes in between: a second registration replaces the first instead of
        // being refused or stacked, so one unregistration is enough to leave none.
        processor.RegisterDisplayMapperConfiguration(config);
        ASSERT_NE(processor.GetDisplayMapperConfiguration(), nullptr);
        EXPECT_EQ(processor.GetDisplayMapperConfiguration()->m_name, "Second");
        processor.UnregisterDisplayMapperConfiguration();
        processor.UnregisterDisplayMapperConfiguration();
        EXPECT_EQ(processor.GetDisplayMapperConfiguration(), nullptr);
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    TEST(AcesDisplayMapperFeatureProcessor, TheConfigurationIsHeldUntilUnregistered)
    {
        // No RHI environment is set up, since holding a configuration involves no images.
        AcesDisplayMapperFeatureProcessor processor;
        EXPECT_EQ(processor.GetDisplayMapperConfiguration(), nullptr);
        VQ::Render::DisplayMapperConfigurationDescriptor config;
        config.m_name = "Main";
        config.m_operationType = VQ::Render::DisplayMapperOperationType::Reinhard;
        processor.RegisterDisplayMapperConfiguration(config);
        // Changes the caller's descriptor after registration; a processor that kept a pointer to
        // it would now answer "Changed".
        config.m_name = "Changed";
        ASSERT_NE(processor.GetDisplayMapperConfiguration(), nullptr);
        EXPECT_EQ(processor.GetDisplayMapperConfiguration()->m_name, "Main") << "a copy is kept";
        processor.UnregisterDisplayMapperConfiguration();
        EXPECT_EQ(processor.GetDisplayMapperConfiguration(), nullptr);

        // The defaults are written over a descriptor that is already filled in. The operation type
        // goes from Reinhard back to Aces and the grading flag is cleared, while the name and the
        // gamma override stay, so a caller cannot count on this call to reset every field.
        config.m_ldrGradingLutEnabled = true;
        config.m_acesParameterOverrides.m_gamma = 3.0f;
        AcesDisplayMapperFeatureProcessor::GetDefaultDisplayMapperConfiguration(config);
        EXPECT_EQ(config.m_operationType, VQ::Render::DisplayMapperOperationType::Aces);
        EXPECT_FALSE(config.m_ldrGradingLutEnabled);
        EXPECT_EQ(config.m_name, "Changed");
        EXPECT_EQ(config.m_acesParameterOverrides.m_gamma, 3.0f);
    }

    // Two intervals make a 2 × 2 × 2 grid: 8 points with 3 integers each go in, and 8 texels of 4
    // half floats come out. The table runs through its last coordinate fastest, whereas the texels
    // run through x fastest, so the conversion has to reorder the points as well as scale them.
    TEST(AcesDisplayMapperFeatureProcessor, LookupTablesBecomeHalfFloatTexelsInGridOrder)
    {
        VQ::Render::LookupTableAsset table;
        table.m_intervals = { 0, 4095 };
        // Every point starts at 2048, and the loop then marks three of them: point 0 as black,
        // point 7 as white and point 1 as one third.
        table.m_values.assign(8 * 3, 2048);
        for (int channel = 0; channel < 3; ++channel)
        {
            table.m_values[channel] = 0;
            table.m_values[7 * 3 + channel] = 4095;
            table.m_values[1 * 3 + channel] = 1365; // triple 1: grid point (0, 0, 1)
        }
        const VQStd::vector<uint16_t> texels = AcesDisplayMapperFeatureProcessor::BuildLutTexels(table);
        ASSERT_EQ(texels.size(), 8u * 4u);
        // Half-float bit patterns: 0x3C00 is 1.0 and 0x3B00 is 0.875. The fourth channel does not
        // come from the table and is the same for the black and the white texel.
        const uint16_t one = 0x3C00, zero = 0, alpha = 0x3B00;
        // The first and last points have the same index in both orders, so these two checks cover
        // scaling and alpha; only the points between them can show a wrong order.
        EXPECT_EQ((std::vector<uint16_t>(texels.begin(), texels.begin() + 4)), (std::vector<uint16_t>{ zero, zero, zero, alpha }));
        EXPECT_EQ((std::vector<uint16_t>(texels.end() - 4, texels.end())), (std::vector<uint16_t>{ one, one, one, alpha }));
        // Grid point (0, 0, 1) lies at x + y × 2 + z × 4 = 4; 1365 / 4095 is a third, 0x3555 as a half.
        EXPECT_EQ(texels[4 * 4], 0x3555);
        // Texel 1 is grid point (1, 0, 0), which is triple 4 of the table and still holds 2048.
        // 2048 / 4095 is about 0.50012, and halves just above 0.5 are about 0.00049 apart, so the
        // nearest one is 0.5, or 0x3800.
        EXPECT_EQ(texels[1 * 4], 0x3800) << "2048 / 4095 rounds to one half";

        // 23 values where the grid needs 24: the size must be checked before the walk, or the last
        // triple would be read past the end.
        table.m_values.resize(8 * 3 - 1);
        EXPECT_TRUE(AcesDisplayMapperFeatureProcessor::BuildLutTexels(table).empty()) << "too few values";
        table.m_intervals.clear();
        EXPECT_TRUE(AcesDisplayMapperFeatureProcessor::BuildLutTexels(table).empty());

        // A grid whose N³ does not fit 64 bits (2^22 intervals: N³ wraps around to 0) is refused, not walked.
        table.m_intervals.assign(size_t(1) << 22, 0);
        // With no values the sizes would agree if N³ were computed with wrap-around, since 0 × 3
        // is 0. Only a check that notices the overflow itself refuses this grid.
        table.m_values.clear();
        EXPECT_TRUE(AcesDisplayMapperFeatureProcessor::BuildLutTexels(table).empty()) << "a grid too large to hold";
    }

    TEST(AcesDisplayMapperFeatureProcessor, AssetLutRequestsWithoutAUsableAssetLeaveTheLutAlone)
    {
        VqTest::RecordingTrace trace;
        AcesDisplayMapperFeatureProcessor processor;
        DisplayMapperAssetLut lut;
        processor.GetLutFromAssetId(lut, VQ::Data::AssetId());
        EXPECT_FALSE(lut.m_lutStreamingImage);
        EXPECT_TRUE(trace.Errors().empty()) << "a null id returns at once";

        processor.GetLutFromAssetLocation(lut, "lut/missing.vqasset");
        EXPECT_FALSE(lut.m_lutStreamingImage);

        // Drops whatever the request by location reported, so that the count below covers the two
        // requests by id alone.
        trace.Clear();
        // A valid id with nothing behind it, so the request gets past the early return for null
        // ids and fails at reading the table.
        const VQ::Data::AssetId unloadable(VQ::Uuid::CreateName("unloadable"), 0);
        processor.GetLutFromAssetId(lut, unloadable);
        processor.GetLutFromAssetId(lut, unloadable);
        EXPECT_FALSE(lut.m_lutStreamingImage);
        std::vector<std::string> errors = trace.Errors();
        // One report per request shows that the second call tried to read the table again. An
        // image that cannot be made from a readable table is treated differently: AssetLutTest
        // expects one report per version of the asset.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), "AcesDisplayMapperFeatureProcessor: Unable to read LUT from asset."), 2)
            << "an unreadable table is not cached";
    }

    TEST(AcesDisplayMapperFeatureProcessor, OperationTypesAreSavedByNameAndSeenByScriptsAsConstants)
    {
        VQ::SerializeContext serialize;
        // Reflecting the pass data alone must bring in the configuration and the parameter
        // overrides nested in it, as the three lookups check.
        VQ::Render::DisplayMapperPassData::Reflect(&serialize);
        EXPECT_NE(serialize.FindClassData(VQ::VqTypeInfo<VQ::Render::DisplayMapperConfigurationDescriptor>::Uuid()), nullptr);
        EXPECT_NE(serialize.FindClassData(VQ::VqTypeInfo<VQ::Render::DisplayMapperPassData>::Uuid()), nullptr);
        EXPECT_NE(serialize.FindClassData(VQ::VqTypeInfo<VQ::Render::AcesParameterOverrides>::Uuid()), nullptr);

        VQ::BehaviorContext behavior;
        VQ::Render::DisplayMapperConfigurationDescriptor::Reflect(&behavior);
        // Scripts see each enum value as a global property named after its type and value; the
        // list samples two enums rather than covering them in full.
        for (const char* name : { "DisplayMapperOperationType_Aces", "DisplayMapperOperationType_AgxWarm", "DisplayMapperOperationType_PbrNeutral",
                 "OutputDeviceTransformType_4000Nits" })
        {
            EXPECT_NE(behavior.FindPropertyByReflectedName(name), nullptr) << name;
        }
        EXPECT_NE(behavior.FindClassByReflectedName("AcesParameterOverrides"), nullptr);
    }
    //! A running asset manager whose catalog holds a lookup-table product on disk.
    class AssetLutTest : public VqAssetTest::AssetFixture
    {
    protected:
        void SetUp() override
        {
            // The base comes first because the steps below use what it sets up; TearDown undoes
            // them in reverse and calls the base last.
            AssetFixture::SetUp();
            // An any-asset can wrap any type, so the table's own type must be reflected here
            // before a table can be saved or loaded through the handler.
            VQ::Render::LookupTableAsset::Reflect(&m_application.Serialize());
            m_anyHandler = new VQ::RPI::AnyAssetHandler();
            VQ::Data::AssetManager::Instance().RegisterHandler(m_anyHandler, VQ::RPI::AnyAsset::RTTI_Type());
            VQ::Data::AssetManager::Instance().RegisterCatalog(m_catalog, VQ::RPI::AnyAsset::RTTI_Type());
        }
        void TearDown() override
        {
            // Left before it is destroyed: its own destructor leaves the manager only once the handler class's part
            // is gone, while a load job may still be releasing a table through it.
            VQ::Data::AssetManager::Instance().UnregisterHandler(m_anyHandler);
            delete m_anyHandler;
            AssetFixture::TearDown();
        }
        //! Writes a 2 × 2 × 2 table as the product of the id.
        VQ::Data::AssetId AddTable(const std::string& name)
        {
            VQ::Render::LookupTableAsset table;
            table.m_intervals = { 0, 4095 };
            table.m_values.assign(8 * 3, 2048);
            std::string text;
            {
                VQ::Data::Asset<VQ::RPI::AnyAsset> source;
                // The in-memory source gets an id of its own. The product's id is then known only
                // through the catalog, and a request for it has to load the file.
                EXPECT_TRUE(VQ::RPI::AnyAssetCreator::CreateAnyAsset(VQStd::any(table), VQ::Data::AssetId(VQ::Uuid::CreateName("source"), 0), source));
                source->SetReady();
                VQ::IO::ByteContainerStream::Container bytes;
                VQ::IO::ByteContainerStream out(&bytes);
                EXPECT_TRUE(m_anyHandler->SaveAssetData(source, &out));
                text.assign(bytes.begin(), bytes.end());
            }
            const std::string path = (m_folder / name).string();
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the catalog points to it. Binary mode keeps the bytes free of newline
            // translation.
            std::ofstream(path, std::ios::binary) << text;
            const VQ::Data::AssetId id(VQ::Uuid::CreateName(name.c_str()), 0);
            m_catalog->Add(id, path, VQ::RPI::AnyAsset::RTTI_Type());
            return id;
        }
        int Failures() const
        {
            // Counts over the whole test, as the trace is never cleared in this fixture: the
            // expected numbers are running totals, not counts since the last check.
            const std::vector<std::string> errors = m_trace.Errors();
            return int(std::count_if(errors.begin(), errors.end(),
                [](const std::string& error) { return error.find("Failed to initialize the lut assetId") != std::string::npos; }));
        }

        // Members are built in this order and destroyed in reverse, so the name dictionary is in
        // place before the reflection stub and outlasts it.
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        VQ::RPI::AnyAssetHandler* m_anyHandler = nullptr;
    };

    TEST_F(AssetLutTest, AnImageThatCouldNotBeMadeIsTriedAgainOnceItsAssetIsReloaded)
    {
        // Without an image system the image cannot be made: reported once for each version of the asset, and
        // tried again once the asset is reloaded, instead of kept as a null image for the feature processor's life.
        const VQ::Data::AssetId id = AddTable("grading.vqasset");
        AcesDisplayMapperFeatureProcessor processor;
        DisplayMapperAssetLut lut;
        processor.GetLutFromAssetId(lut, id);
        processor.GetLutFromAssetId(lut, id);
        EXPECT_FALSE(lut.m_lutStreamingImage);
        EXPECT_EQ(Failures(), 1) << "reported once while the asset stays as it was";

        VQ::Data::AssetManager::Instance().ReloadAsset(id, VQ::Data::AssetLoadBehavior::Default);
        // The reload finishes asynchronously. Without pumping until it is no longer pending, the
        // next request could still meet the old version, for which the failure is already
        // recorded, and the count would stay at 1.
        ASSERT_TRUE(DispatchUntil([&] { return !VQ::Data::AssetManager::Instance().IsReloadPending(id); }));
        processor.GetLutFromAssetId(lut, id);
        EXPECT_EQ(Failures(), 2) << "the reloaded asset was tried again";
        // The failure is now remembered for the reloaded version too, so a further request adds no
        // report.
        processor.GetLutFromAssetId(lut, id);
        EXPECT_EQ(Failures(), 2);
        EXPECT_FALSE(lut.m_lutStreamingImage);
    }
    TEST_F(AssetLutTest, AnImageThatCouldNotBeMadeIsMadeOnTheNextUseOnceAnImageSystemRuns)
    {
        const VQ::Data::AssetId id = AddTable("grading.vqasset");
        // Held by pointer so that it can be destroyed by hand before the image system shuts down;
        // as a plain local declared ahead of the environment, it would outlive both.
        auto processor = std::make_unique<AcesDisplayMapperFeatureProcessor>();
        DisplayMapperAssetLut lut;
        processor->GetLutFromAssetId(lut, id);
        ASSERT_FALSE(lut.m_lutStreamingImage);
        ASSERT_EQ(Failures(), 1);

        VqTest::Rhi::TestRhiEnvironment rhi;
        VQ::RPI::ImageSystem images;
        images.Init({});
        ASSERT_NE(VQ::RPI::ImageSystemInterface::Get(), nullptr);
        processor->GetLutFromAssetId(lut, id);
        EXPECT_TRUE(lut.m_lutStreamingImage) << "the asset is the same, but what kept its image from being made is gone";
        // Still the one report from before the image system ran: the retry succeeds silently.
        EXPECT_EQ(Failures(), 1);
        DisplayMapperAssetLut again;
        processor->GetLutFromAssetId(again, id);
        EXPECT_EQ(again.m_lutStreamingImage, lut.m_lutStreamingImage) << "made once, then cached";
        // The test's own references go first, so that resetting the processor releases the last
        // hold on the cached image.
        lut = {};
        again = {};
        // Its cached image goes before the system that made it.
        processor.reset();
        images.Shutdown();
    }
} // namespace
namespace
{
    // Two lifetimes are covered: images dropped by a deactivation must give their pool memory
    // back, and an image still held by a user must survive the processor that made it.
    TEST(AcesDisplayMapperFeatureProcessor, ALutItsUserHoldsOutlivesTheProcessorAndDeactivationsLeaveThePoolRoom)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        DisplayMapperLut kept;
        {
            AcesDisplayMapperFeatureProcessor processor;
            // 24 images are made in all, with no more than four needed at a time. If deactivation
            // kept them, they would pile up in the pool over the cycles.
            for (int cycle = 0; cycle < 6; ++cycle)
            {
                for (int name = 0; name < 4; ++name)
                {
                    // Scoped to the iteration, so by the time of Deactivate the processor's own
                    // references are the ones that keep the images alive.
                    DisplayMapperLut lut;
                    processor.GetOwnedLut(lut, VQ::Name("L" + std::to_string(name)));
                    EXPECT_TRUE(lut.m_lutImage) << cycle << " " << name;
                }
                processor.Deactivate();
            }
            processor.GetDisplayMapperLut(kept);
            ASSERT_TRUE(kept.m_lutImage);
        }
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
        // The last reference goes after the processor is gone but before the environment, and the
        // release must work without the processor and report nothing.
        kept = {};
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }
}
