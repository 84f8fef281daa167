/*
 * Checks how a PassFilter decides whether a pass matches by its name, ancestors, owner, class or
 * template. The tests build small chains of passes, run filters on the last pass of a chain, and
 * compare the answers and enabled option bits with the expected ones. A recording trace collects
 * asserts and warnings, so the tests can also pin down when a filter complains.
 */
#include <Tests/RPI/PassTestFixture.h>

#include <Lumora/RPI.Public/Pass/PassFilter.h>
#include <Lumora/RPI.Public/RenderPipeline.h>

namespace RpiTest
{
    namespace
    {
        class PassFilterTest : public ::testing::Test
        {
        protected:
            //! A chain of parents named by the path, ending in a plain pass; the passes stay alive in the fixture.
            Pass* MakePath(const std::vector<const char*>& names)
            {
                Ptr<TestParentPass> parent;
                // Stops one name short, because the last name belongs to the leaf made below. A
                // single name skips the loop and gives a pass without a parent. The list must not
                // be empty, as names.back() needs an element.
                for (size_t index = 0; index + 1 < names.size(); ++index)
                {
                    Ptr<TestParentPass> next = TestParentPass::Create(names[index]);
                    if (parent)
                    {
                        parent->AddChild(Ptr<Pass>(next.get()), true);
                    }
                    m_keep.push_back(Ptr<Pass>(next.get()));
                    parent = next;
                }
                Ptr<TestPass> pass = TestPass::Create(PassDescriptor(VQ::Name(names.back())));
                if (parent)
                {
                    parent->AddChild(Ptr<Pass>(pass.get()), true);
                }
                m_keep.push_back(Ptr<Pass>(pass.get()));
                return pass.get();
            }

            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VqTest::RecordingTrace m_trace;
            // Declared last and so destroyed first: these references are let go while the trace
            // and the RHI environment still exist.
            std::vector<Ptr<Pass>> m_keep;
        };
    } // namespace

    TEST_F(PassFilterTest, AHierarchyMatchesItsAncestorsInOrderWithGapsAllowed)
    {
        const PassFilter filter = PassFilter::CreateWithPassHierarchy(VQStd::vector<VQStd::string>{ "A", "B", "C" });
        EXPECT_EQ(filter.GetEnabledFilterOptions(), PassFilter::MatchPassName | PassFilter::MatchHierarchy);
        struct Case
        {
            std::vector<const char*> m_path;
            bool m_matches;
        };
        // In A, X, B, Y, C the wanted ancestors A and B keep their order around X and Y, so the
        // pass matches. B, A, C has the same names in the wrong order, and A, B, D has the right
        // ancestors but the wrong pass name.
        const Case cases[] = {
            { { "A", "B", "C" }, true },
            { { "A", "X", "B", "Y", "C" }, true },
            { { "Root", "B", "C" }, false },
            { { "B", "A", "C" }, false },
            { { "A", "B", "D" }, false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(filter.Matches(MakePath(c.m_path)), c.m_matches) << c.m_path.size();
        }
    }

    TEST_F(PassFilterTest, FiltersWithoutCriteriaMatchEveryPass)
    {
        EXPECT_TRUE(PassFilter().Matches(MakePath({ "Any" })));
        EXPECT_TRUE(PassFilter().Matches(MakePath({ "Root", "" })));
    }

    // A hierarchy that names no pass is a search for nothing, not for everything under its ancestors.
    TEST_F(PassFilterTest, AHierarchyWithoutAPassNameMatchesNoPass)
    {
        struct Case
        {
            std::vector<std::string> m_hierarchy;
            size_t m_asserts;
        };
        const Case cases[] = {
            { {}, 1 },
            { { "" }, 0 },
            { { "Root", "" }, 0 },
        };
        // One of these passes has an empty name: comparing it with an empty last entry of the
        // hierarchy must not count as a match.
        const std::vector<Pass*> passes = { MakePath({ "Root", "Any" }), MakePath({ "Root", "" }), MakePath({ "Any" }) };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_hierarchy.size());
            // The trace keeps its entries until cleared, so without this the assert of the first
            // case would be counted in the second, which expects none.
            m_trace.Clear();
            const PassFilter filter = PassFilter::CreateWithPassHierarchy(VQStd::vector<VQStd::string>(c.m_hierarchy.begin(), c.m_hierarchy.end()));
            EXPECT_EQ(m_trace.Asserts().size(), c.m_asserts);
            for (Pass* pass : passes)
            {
                EXPECT_FALSE(filter.Matches(pass)) << pass->GetPathName().GetStringView();
            }
        }
    }

    TEST_F(PassFilterTest, OwnersNamesAndClassesAreCriteriaOfTheirOwn)
    {
        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "Pipeline";
        RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);
        // No Scene lives at this address. It only serves as a non-null scene pointer, so nothing
        // here may dereference it.
        const Scene* someScene = reinterpret_cast<const Scene*>(0x20);

        // The cast picks between the pipeline and the scene overload. A null owner adds no
        // criterion, so only the name bit is set.
        EXPECT_EQ(PassFilter::CreateWithPassName(VQ::Name("P"), static_cast<const RenderPipeline*>(nullptr)).GetEnabledFilterOptions(),
            PassFilter::MatchPassName);
        PassFilter both = PassFilter::CreateWithPassName(VQ::Name("P"), pipeline.get());
        both.SetOwnerScene(someScene);
        EXPECT_EQ(both.GetEnabledFilterOptions(), PassFilter::MatchPassName | PassFilter::MatchOwnerPipeline);
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "RPI: The owner scene filter doesn't match owner render pipeline. It will be skipped." });

        Pass* withoutPipeline = MakePath({ "P" });
        EXPECT_FALSE(PassFilter::CreateWithPassName(VQ::Name("P"), someScene).Matches(withoutPipeline));
        EXPECT_FALSE(both.Matches(withoutPipeline));
        withoutPipeline->SetRenderPipeline(pipeline.get());
        EXPECT_TRUE(both.Matches(withoutPipeline));

        PassFilter byClass;
        byClass.SetPassClass<Pass>();
        EXPECT_TRUE(byClass.Matches(withoutPipeline)) << "a derived class matches";
        // Each call replaces the class set before. The pass under test is not a ParentPass, and
        // the default Uuid below removes the criterion again.
        byClass.SetPassClass<ParentPass>();
        EXPECT_FALSE(byClass.Matches(withoutPipeline));
        byClass.SetPassClass(VQ::Uuid());
        EXPECT_EQ(byClass.GetEnabledFilterOptions(), 0u);

        const PassFilter byTemplate = PassFilter::CreateWithTemplateName(VQ::Name("T"), static_cast<const Scene*>(nullptr));
        EXPECT_FALSE(byTemplate.Matches(withoutPipeline)) << "a pass without template";
        Ptr<TestPass> templated = TestPass::Create(MakeDescriptor("Q", MakeTemplate("T", "TestPass")));
        EXPECT_TRUE(byTemplate.Matches(templated.get()));

        // The given options are used all the same: the empty pass name does not match "Q".
        EXPECT_FALSE(byTemplate.Matches(templated.get(), PassFilter::MatchTemplateName | PassFilter::MatchPassName));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "options should be a subset of m_filterOptions" });
    }
} // namespace RpiTest
