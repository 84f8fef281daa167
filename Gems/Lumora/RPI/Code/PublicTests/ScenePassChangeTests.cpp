/*
 * Checks when a scene builds passes: on activation for passes queued in the pass system without a
 * pipeline, and on AddRenderPipeline for a pipeline's root and for what feature processors put
 * under it. A processor owned by the scene records the root's state and the pass it adds, and the
 * test then reads that pass's build and initialization counters. The fixture lets go of its scene
 * before the base fixture tears down.
 */
#include "Pass/PassSystemTestFixture.h"

#include <Lumora/RPI.Public/FeatureProcessor.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Scene.h>

#include <gtest/gtest.h>

#include <memory>

namespace RpiTest
{
    namespace
    {
        //! Puts one pass under every modifiable pipeline's root, and notes what state the root was in at that moment.
        class PassContributor final : public FeatureProcessor
        {
        public:
            VQ_RTTI(PassContributor, "{8E4B2A61-3C7D-4F90-A1B5-6D2E9C0F7A34}", FeatureProcessor)

            void Activate() override {}
            void Deactivate() override {}
            void Simulate(const SimulatePacket&) override {}
            void Render(const RenderPacket&) override {}
            void ContributePipelinePasses(RenderPipeline* pipeline) override
            {
                // Read before the child is added, so the value is the state the scene left the
                // root in and AddChild cannot have affected it.
                m_rootStateWhenContributing = pipeline->GetRootPass()->GetPassState();
                // The member shares ownership with the root, so the test can still read the pass's
                // counters through it. It also shows whether a contribution took place, since it
                // stays null for a pipeline that was not offered.
                m_contributed = TestPass::Create(PassDescriptor(VQ::Name("Contributed")));
                pipeline->GetRootPass()->AddChild(Ptr<Pass>(m_contributed.get()), false);
            }

            PassState m_rootStateWhenContributing = PassState::Uninitialized;
            Ptr<TestPass> m_contributed;
        };

        class ScenePassChangeTest : public PassSystemTest
        {
        protected:
            void TearDown() override
            {
                // Members are destroyed only after TearDown returns, so without this reset the
                // scene would outlive what the base fixture tears down.
                m_scene = nullptr;
                PassSystemTest::TearDown();
            }

            static RenderPipelinePtr MakePipeline(const char* name, bool allowModification)
            {
                RenderPipelineDescriptor descriptor;
                descriptor.m_name = name;
                descriptor.m_allowModification = allowModification;
                return RenderPipeline::CreateRenderPipeline(descriptor);
            }

            ScenePtr m_scene = Scene::CreateScene({});
        };
    } // namespace

    TEST_F(ScenePassChangeTest, ActivationBuildsThePassesQueuedInThePassSystem)
    {
        Ptr<TestPass> loose = TestPass::Create(PassDescriptor(VQ::Name("Loose")));
        m_passSystem.AddPassWithoutPipeline(Ptr<Pass>(loose.get()));
        // Queueing alone builds nothing; with the count at 0 here, the step to 1 below is the work
        // of Activate.
        EXPECT_EQ(loose->m_builds, 0);
        m_scene->Activate();
        EXPECT_EQ(loose->m_builds, 1);
        EXPECT_EQ(loose->m_initializations, 1);
        EXPECT_EQ(loose->GetPassState(), PassState::Idle);
        loose = nullptr;
    }

    TEST_F(ScenePassChangeTest, AnAddedPipelineIsBuiltBeforeFeatureProcessorsContributeAndTheirPassesAreBuiltToo)
    {
        auto owned = std::make_unique<PassContributor>();
        // Ownership moves into the scene on the next line. The raw pointer stays usable because
        // the fixture keeps the scene until TearDown.
        PassContributor* contributor = owned.get();
        m_scene->AddFeatureProcessor(std::move(owned));

        struct Case
        {
            const char* m_name;
            bool m_allowModification;
        };
        for (const Case& c : { Case{ "Modifiable", true }, Case{ "Fixed", false } })
        {
            // Without the reset the fixed pipeline, which comes second, would still find the
            // modifiable one's pass here and fail its null check.
            contributor->m_contributed = nullptr;
            RenderPipelinePtr pipeline = MakePipeline(c.m_name, c.m_allowModification);
            m_scene->AddRenderPipeline(pipeline);
            EXPECT_EQ(pipeline->GetRootPass()->GetPassState(), PassState::Idle) << c.m_name;
            const auto& children = pipeline->GetRootPass()->GetChildren();
            if (!c.m_allowModification)
            {
                EXPECT_EQ(contributor->m_contributed, nullptr) << "a fixed pipeline takes no contributions";
                EXPECT_TRUE(children.empty());
                continue;
            }
            EXPECT_EQ(contributor->m_rootStateWhenContributing, PassState::Idle) << "the root is built before contributions";
            ASSERT_EQ(children.size(), 1u) << "the contributed pass hangs under the root";
            EXPECT_EQ(children[0].get(), contributor->m_contributed.get());
            EXPECT_EQ(contributor->m_contributed->m_builds, 1);
            EXPECT_EQ(contributor->m_contributed->m_initializations, 1);
            EXPECT_EQ(contributor->m_contributed->GetPassState(), PassState::Idle);
        }
        contributor->m_contributed = nullptr;
    }
} // namespace RpiTest
