/*
 * Checks how RPISystem brings up the services that depend on assets, after Initialize has started
 * the system itself. The common shader asset must offer the view, scene and bindless groups at
 * their slots; when one is missing, the error names it, and neither pass template loading nor the
 * waiting XR display is set off. The second test makes the same calls on a system that never
 * started, alone or beside a running one, and expects a refusal that leaves the running one
 * untouched.
 */
#include <Tests/RPI/ShaderAssetTestFixture.h>
#include "TestPipelineSystem.h"

#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawInterface.h>
#include <Lumora/RPI.Public/Pass/PassSystemInterface.h>
#include <Lumora/RPI.Public/RPISystem.h>
#include <Lumora/RPI.Public/Scene.h>

#include <Lumora/RHI/DrawPacket.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::RPI::RPISystem;

        //! A pipeline system over the test back end whose common shader asset is built in memory and entered in the
        //! catalog under the descriptor's product path.
        class RPISystemAssetsTest : public ShaderAssetTest
        {
        protected:
            void SetUp() override
            {
                ShaderAssetTest::SetUp();
                // XR support is switched on before the back end is put to use, as the first test
                // registers a display and counts its hardware calls.
                m_factory.SetSupportsXR(true);
                UseBackEnd(true);
            }
            void TearDown() override
            {
                // Released before the base class takes down its part, since the member itself
                // would outlive TearDown.
                m_asset.Reset();
                ShaderAssetTest::TearDown();
            }

            // The product path is the one in the default descriptor, which the tests use by
            // passing {} to Initialize. Under another path the system would not find the asset.
            void PublishCommonSrgs(std::initializer_list<VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>> layouts)
            {
                m_asset = CreateCommonSrgsAsset(layouts);
                m_catalog->AddAt(m_asset.GetId(), "shaders/sceneandviewsrgs.vqshader", (m_folder / "common.vqshader").string(),
                    ShaderAsset::RTTI_Type());
            }

            VQ::Data::Asset<ShaderAsset> m_asset;
        };
    } // namespace

    TEST_F(RPISystemAssetsTest, TheCommonShaderAssetMustHoldTheSceneViewAndBindlessGroups)
    {
        struct Case
        {
            std::vector<uint32_t> m_slots;
            std::string m_error; //!< empty: initialised
        };
        // Slot 5 is the view group, 6 the scene group and 7 the bindless group. Each failing row
        // leaves out one of them: { 5, 7 } lacks 6, so the error names SceneSrg.
        const Case cases[] = {
            { { 5, 6, 7 }, "" },
            { { 5, 7 }, "RPISystem: Failed to find SceneSrg by slot=<6> from shader asset at path <shaders/sceneandviewsrgs.vqshader>" },
            { { 6, 7 }, "RPISystem: Failed to find ViewSrg by slot=<5> from shader asset at path <shaders/sceneandviewsrgs.vqshader>" },
            { { 5, 6 }, "RPISystem: Failed to find BindlessSrg by slot=<7> from shader asset at path <shaders/sceneandviewsrgs.vqshader>" },
        };
        // Indexed by slot; the empty entries fill the places below 5, which no case uses.
        const char* names[8] = { "", "", "", "", "", "ViewSrg", "SceneSrg", "BindlessSrg" };
        for (const Case& c : cases)
        {
            const std::string label = std::to_string(c.m_slots.size()) + " groups, error " + c.m_error;
            std::vector<VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>> layouts;
            for (uint32_t slot : c.m_slots)
            {
                layouts.push_back(SrgLayout(names[slot], slot));
            }
            // The length of an initializer list is fixed in the source, so the vector cannot be
            // passed on directly and each of the two sizes needs its own call.
            if (layouts.size() == 3)
            {
                PublishCommonSrgs({ layouts[0], layouts[1], layouts[2] });
            }
            else
            {
                PublishCommonSrgs({ layouts[0], layouts[1] });
            }

            RPISystem system;
            system.Initialize({});
            // A display waits for the system assets before it is brought up.
            TestXRSystem display(2);
            RecordingHardwareXR hardwareXr;
            display.m_hardware = &hardwareXr;
            // The display is registered before the assets are there, so its bring-up has to be
            // started by InitializeSystemAssets. The three hardware calls counted below show that,
            // and a failed start makes none.
            system.RegisterXRSystem(&display);
            // Pass templates are added once the system assets are there, by whoever waits for that moment.
            int templateLoads = 0;
            VQ::EventHandler<> templateLoader([&templateLoads] { ++templateLoads; });
            VQ::RPI::PassSystemInterface::Get()->ConnectEvent(templateLoader);
            // Clears what start-up reported, so that the errors gathered below belong to
            // InitializeSystemAssets.
            m_trace.Clear();
            system.InitializeSystemAssets();
            EXPECT_EQ(templateLoads, c.m_error.empty() ? 1 : 0) << label;
            std::vector<std::string> errors;
            // Keeps the system's own messages, recognised by either prefix, so that a report from
            // another part does not disturb the exact comparison.
            for (const std::string& error : m_trace.Errors())
            {
                if (error.rfind("RPISystem:", 0) == 0 || error.rfind("RPI system:", 0) == 0)
                {
                    errors.push_back(error);
                }
            }
            EXPECT_EQ(errors, c.m_error.empty() ? std::vector<std::string>() : std::vector<std::string>{ c.m_error }) << label;
            EXPECT_EQ(system.IsInitialized(), c.m_error.empty()) << label;
            EXPECT_EQ(hardwareXr.m_calls.size(), c.m_error.empty() ? 3u : 0u) << label;
            if (c.m_error.empty())
            {
                EXPECT_EQ(system.GetCommonShaderAssetForSrgs().GetId(), m_asset.GetId());
                ASSERT_NE(system.GetSceneSrgLayout(), nullptr);
                EXPECT_EQ(system.GetSceneSrgLayout()->GetName(), VQ::Name("SceneSrg"));
                EXPECT_EQ(system.GetViewSrgLayout()->GetName(), VQ::Name("ViewSrg"));
                EXPECT_NE(m_trace.Printed().find("System assets initialized"), std::string::npos);
                m_trace.Clear();
                // A repeated call must not signal the template loader again either, hence the
                // count of 1 below.
                system.InitializeSystemAssets();
                EXPECT_TRUE(m_trace.Reports().empty()) << "a second call returns at once, silently";
                EXPECT_EQ(templateLoads, 1);

                // The dynamic draw service runs with the system: its packets last until the render tick ends.
                VQ::RPI::DynamicDrawInterface* dynamicDraw = VQ::RPI::DynamicDrawInterface::Get();
                ASSERT_NE(dynamicDraw, nullptr);
                VQ::RPI::ScenePtr scene = VQ::RPI::Scene::CreateScene({});
                VQ::RHI::Ptr<VQ::RHI::DrawPacket> packet = new VQ::RHI::DrawPacket();
                dynamicDraw->AddDrawPacket(scene.get(), packet);
                // One reference is the local variable and the other the service's. After the tick
                // the count is back at 1, so the service has let go of the packet.
                EXPECT_EQ(packet->use_count(), 2u);
                system.RenderTick();
                EXPECT_EQ(packet->use_count(), 1u);
            }
            else if (c.m_slots == std::vector<uint32_t>{ 6, 7 })
            {
                EXPECT_NE(system.GetSceneSrgLayout(), nullptr) << "the scene layout found before the failure stays";
                EXPECT_EQ(system.GetViewSrgLayout(), nullptr);
            }
            // The display is declared after the system and so destroyed before it; it is
            // unregistered first so that the system keeps no pointer to it.
            system.UnregisterXRSystem();
            system.Shutdown();
            EXPECT_EQ(VQ::RPI::DynamicDrawInterface::Get(), nullptr);
            // The catalog cannot forget an entry: move the old asset off the path for the next case.
            m_catalog->AddAt(m_asset.GetId(), "retired/" + label, (m_folder / "retired.vqshader").string(), ShaderAsset::RTTI_Type());
            m_asset.Reset();
        }
    }
    TEST_F(RPISystemAssetsTest, ASystemThatDidNotStartRefusesToStartItsAssetServices)
    {
        // The asset is complete, so a refusal below cannot be put down to a missing group.
        PublishCommonSrgs({ SrgLayout("ViewSrg", 5), SrgLayout("SceneSrg", 6), SrgLayout("BindlessSrg", 7) });
        struct Case
        {
            const char* m_label;
            bool m_otherRuns;
            bool m_forTests;
        };
        // Two independent flags give four rows: whether another system is running, and which of
        // the two start functions is called. The same refusal is expected from both.
        const Case cases[] = {
            { "never started", false, false },
            { "never started, test start-up", false, true },
            { "refused beside a running system", true, false },
            { "refused beside a running system, test start-up", true, true },
        };
        for (const Case& c : cases)
        {
            std::unique_ptr<RPISystem> running;
            if (c.m_otherRuns)
            {
                running = std::make_unique<RPISystem>();
                running->Initialize({});
            }
            // Taken before the idle system exists, so the handler listens to the running system's
            // passes. With no system running there may be nothing to connect to.
            VQ::RPI::PassSystemInterface* const runningPasses = VQ::RPI::PassSystemInterface::Get();
            int templateLoads = 0;
            VQ::EventHandler<> templateLoader([&templateLoads] { ++templateLoads; });
            if (runningPasses)
            {
                runningPasses->ConnectEvent(templateLoader);
            }
            {
                RPISystem idle;
                if (c.m_otherRuns)
                {
                    // Only one system can run at a time, so this Initialize is turned down and the
                    // object stays unstarted.
                    idle.Initialize({});
                }
                // Drops the messages of that refused Initialize; the comparison below expects
                // exactly one error.
                m_trace.Clear();
                if (c.m_forTests)
                {
                    idle.InitializeSystemAssetsForTests();
                }
                else
                {
                    idle.InitializeSystemAssets();
                }
                EXPECT_FALSE(idle.IsInitialized()) << c.m_label << ": a system that is not running reports its asset services up";
                EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "RPISystem: InitializeSystemAssets needs a started system; nothing is started" }))
                    << c.m_label;
                EXPECT_TRUE(m_trace.Asserts().empty()) << c.m_label << ": it tried to start what the running system holds";
                EXPECT_EQ(templateLoads, 0) << c.m_label << ": the running system's pass templates were loaded again";
                // Ticks on an unstarted system must do nothing, so the counter stays at 0.
                idle.SimulationTick();
                idle.RenderTick();
                EXPECT_EQ(idle.GetCurrentTick(), 0u) << c.m_label << ": a system that never started rendered a frame";
                // Shutting down the unstarted system must not unregister the running one, which
                // the check of the interface below confirms.
                idle.Shutdown();
            }
            if (running)
            {
                EXPECT_EQ(VQ::RPI::RPISystemInterface::Get(), running.get()) << c.m_label;
                running->Shutdown();
            }
        }
    }
} // namespace RpiTest
