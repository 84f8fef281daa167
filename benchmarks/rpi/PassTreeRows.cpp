// Building a pass tree through the pass system and running its frames, beside
// a plain tree of callbacks. The tree is made from templates, as a pipeline's
// is: each level's parent template requests ten passes of the next level's
// template, and the last level's are plain leaf passes, so 10^2, 10^3 and
// 10^4 leaves hang under 11, 111 and 1,111 parents. Building creates every
// pass from its request through the pass factory, adds it to its parent and
// runs the queued build and initialisation of the whole tree; a frame is the
// pass system's frame update and frame end over the tree (the pass-system
// work of a frame, with the test hardware interface's frame-graph builder).
// The honest peer is what a program without a pass system would keep: a
// tree of nodes, each with its name and children, the leaves holding a
// callback; building allocates the same nodes, a frame walks them and calls
// every leaf's callback. Both must reach every leaf once a frame. Taking the
// tree down is the queued removal of its top pass, which unregisters every
// pass from the pass library, beside releasing the plain tree; no pass may
// be left behind.

#include "RpiRows.h"

#include <Tests/RPI/PassTestFixture.h>
#include <RHI/TestFrameGraphBuilders.h>

#include <Lumora/RPI.Public/Pass/PassSystem.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace RpiBenchmark
{
    namespace
    {
        using namespace VQ::RPI;

        constexpr int Fanout = 10;
        constexpr int Frames = 10;

        struct PlainNode
        {
            VQ::Name m_name;
            std::vector<std::unique_ptr<PlainNode>> m_children;
            std::function<void()> m_frame;
        };

        std::unique_ptr<PlainNode> BuildPlain(const VQ::Name& name, int levels, const std::vector<VQ::Name>& childNames, std::size_t& calls)
        {
            auto node = std::make_unique<PlainNode>();
            node->m_name = name;
            if (levels == 0)
            {
                node->m_frame = [&calls] { ++calls; };
                return node;
            }
            node->m_children.reserve(Fanout);
            for (const VQ::Name& childName : childNames)
            {
                node->m_children.push_back(BuildPlain(childName, levels - 1, childNames, calls));
            }
            return node;
        }

        void RunPlain(const PlainNode& node)
        {
            if (node.m_frame)
            {
                node.m_frame();
            }
            for (const std::unique_ptr<PlainNode>& child : node.m_children)
            {
                RunPlain(*child);
            }
        }

        std::size_t CountFrames(const Pass& pass)
        {
            if (const ParentPass* parent = pass.AsParent())
            {
                std::size_t frames = 0;
                for (const Ptr<Pass>& child : parent->GetChildren())
                {
                    frames += CountFrames(*child);
                }
                return frames;
            }
            return static_cast<std::size_t>(static_cast<const RpiTest::TestPass&>(pass).m_frameBegins);
        }
    } // namespace

    void PassTreeRows(std::size_t passes, int rounds, Rows& rows)
    {
        int levels = 0;
        for (std::size_t leaves = 1; leaves < passes; leaves *= Fanout)
        {
            ++levels;
        }
        VqTest::Rhi::TestRhiEnvironment rhi;
        PassSystem passSystem;
        passSystem.Init();
        passSystem.AddPassCreator(VQ::Name("BenchmarkLeafPass"), [](const PassDescriptor& descriptor) { return Ptr<Pass>(RpiTest::TestPass::Create(descriptor).get()); });
        std::vector<VQ::Name> childNames;
        for (int child = 0; child < Fanout; ++child)
        {
            childNames.emplace_back("Child" + std::to_string(child));
        }
        // Level 0 is the top of the tree, level `levels` its leaves.
        for (int level = levels; level > 0; --level)
        {
            const std::string name = "Level" + std::to_string(level);
            std::shared_ptr<PassTemplate> levelTemplate = RpiTest::MakeTemplate(name.c_str(), level == levels ? "BenchmarkLeafPass" : "ParentPass");
            for (int child = 0; level < levels && child < Fanout; ++child)
            {
                levelTemplate->m_passRequests.push_back(RpiTest::MakeRequest(childNames[child].GetCStr(), ("Level" + std::to_string(level + 1)).c_str()));
            }
            passSystem.AddPassTemplate(levelTemplate->m_name, levelTemplate);
        }
        std::shared_ptr<PassTemplate> topTemplate = RpiTest::MakeTemplate("Level0", "ParentPass");
        for (int child = 0; child < Fanout; ++child)
        {
            topTemplate->m_passRequests.push_back(RpiTest::MakeRequest(childNames[child].GetCStr(), "Level1"));
        }
        passSystem.AddPassTemplate(topTemplate->m_name, topTemplate);

        Ptr<Pass> top;
        std::unique_ptr<PlainNode> plain;
        std::size_t calls = 0;
        const auto clear = [&]
        {
            if (top)
            {
                top->QueueForRemoval();
                passSystem.ProcessQueuedChanges();
                top = nullptr;
            }
            plain.reset();
        };
        const auto buildOurs = [&]
        {
            top = passSystem.CreatePassFromTemplate(topTemplate->m_name, VQ::Name("Top"));
            passSystem.AddPassWithoutPipeline(top);
            passSystem.ProcessQueuedChanges();
        };
        const VQ::Name topName("Top");
        const auto buildPlain = [&] { plain = BuildPlain(topName, levels, childNames, calls); };
        rows.push_back(VqBenchmark::TimeInTurn("build", double(passes), rounds, clear, { buildOurs, buildPlain }));

        VqBenchmark::RunOnceMore(clear, buildOurs);
        buildPlain();
        if (!top || top->GetPassState() != PassState::Idle)
        {
            Disagree("the pass tree of %zu leaves was not built\n", passes);
        }
        VqTest::Rhi::NullFrameGraphBuilder builder;
        const auto runOurs = [&]
        {
            for (int frame = 0; frame < Frames; ++frame)
            {
                passSystem.FrameUpdate(builder);
                passSystem.FrameEnd();
            }
        };
        const auto runPlain = [&]
        {
            for (int frame = 0; frame < Frames; ++frame)
            {
                RunPlain(*plain);
            }
        };
        calls = 0;
        rows.push_back(VqBenchmark::TimeInTurn("10 frames", double(passes), rounds, [] {}, { runOurs, runPlain }));
        const std::size_t frames = CountFrames(*top);
        if (frames != calls || frames != passes * Frames * static_cast<std::size_t>(rounds))
        {
            Disagree("%zu leaves: the passes began %zu frames, the callbacks ran %zu times\n", passes, frames, calls);
        }
        g_sink += frames;

        // Taking the tree down: the queued removal of its top pass, beside releasing the plain tree.
        const auto buildBoth = [&]
        {
            clear();
            buildOurs();
            buildPlain();
        };
        const auto removeOurs = [&]
        {
            top->QueueForRemoval();
            passSystem.ProcessQueuedChanges();
            top = nullptr;
        };
        const auto removePlain = [&] { plain.reset(); };
        rows.push_back(VqBenchmark::TimeInTurn("remove", double(passes), rounds, buildBoth, { removeOurs, removePlain }));
        VqBenchmark::RunOnceMore(buildBoth, removeOurs);
        if (passSystem.GetPassesWithoutPipeline()->GetChildren().size() != 0 || passSystem.HasPassesForTemplateName(VQ::Name("Level1")))
        {
            Disagree("%zu leaves: passes were left after the removal\n", passes);
        }
        clear();
        passSystem.Shutdown();
    }
} // namespace RpiBenchmark
