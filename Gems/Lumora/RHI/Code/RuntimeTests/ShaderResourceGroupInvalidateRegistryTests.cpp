/*
 * Checks the bookkeeping that links a resource to the groups whose views use it. OnAttach and
 * OnDetach keep a use count for a pair of resource and group, an invalidation event sent to the
 * resource's address reaches the registry, and the registry calls the compile function for the
 * attached groups. The fixture's registry records those groups in m_compiled, while the last two
 * tests use local registries whose compile function changes the function itself or the attachments
 * during the walk. A registry is disconnected from the event bus before it is destroyed.
 */
#include <Lumora/RHI/ShaderResourceGroupInvalidateRegistry.h>

#include <Common/ClosureWitness.h>
#include <Common/RecordingTrace.h>
#include <RHI/TestResources.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;

    class InvalidateRegistryTest : public ::testing::Test
    {
    protected:
        InvalidateRegistryTest()
        {
            // Stores the address in call order and calls nothing on the group, because no group
            // object is ever constructed behind it.
            m_registry.SetCompileGroupFunction([this](DeviceShaderResourceGroup& group) { m_compiled.push_back(&group); });
        }
        ~InvalidateRegistryTest() override { m_registry.BusDisconnect(); }

        // The registry only keeps and hands back group addresses; these stand for two groups.
        DeviceShaderResourceGroup* Group(int i) { return reinterpret_cast<DeviceShaderResourceGroup*>(&m_groupStorage[i]); }

        void Invalidate(const DeviceResource& resource)
        {
            // The resource's address is the bus id, so the registry hears the event only while it
            // is connected for this very resource.
            ResourceEventBus::Event(&resource, &ResourceEventInterface::OnResourceInvalidate);
        }

        // Declared before the resources because their initialisers use it; members die in reverse
        // order, so it also outlasts them.
        VqTest::Rhi::TestCallLog m_log;
        Ptr<VqTest::Rhi::TestDeviceResource> m_image = new VqTest::Rhi::TestDeviceResource(m_log);
        Ptr<VqTest::Rhi::TestDeviceResource> m_buffer = new VqTest::Rhi::TestDeviceResource(m_log);
        // Room for two addresses, so Group() takes 0 or 1 only. The bytes stay raw storage:
        // compare the pointers, but never call a member through them.
        alignas(16) unsigned char m_groupStorage[2][64] = {};
        ShaderResourceGroupInvalidateRegistry m_registry;
        std::vector<DeviceShaderResourceGroup*> m_compiled;
    };

    TEST_F(InvalidateRegistryTest, AnInvalidatedResourceCompilesEveryGroupThatUsesIt)
    {
        EXPECT_TRUE(m_registry.IsEmpty());
        EXPECT_EQ(m_registry.OnAttach(m_image.get(), Group(0)), 1u);
        // The result counts the uses by this one group: a second group on the same image starts at
        // 1 again, not at 2.
        EXPECT_EQ(m_registry.OnAttach(m_image.get(), Group(1)), 1u);
        EXPECT_EQ(m_registry.OnAttach(m_buffer.get(), Group(1)), 1u);
        EXPECT_FALSE(m_registry.IsEmpty());

        Invalidate(*m_image);
        // Compared as a set, since the order in which the groups are compiled is not part of what
        // is checked.
        EXPECT_EQ(std::set<DeviceShaderResourceGroup*>(m_compiled.begin(), m_compiled.end()),
            (std::set<DeviceShaderResourceGroup*>{ Group(0), Group(1) }));
        m_compiled.clear();
        Invalidate(*m_buffer);
        EXPECT_EQ(m_compiled, std::vector<DeviceShaderResourceGroup*>{ Group(1) });
    }

    TEST_F(InvalidateRegistryTest, TwoViewsOfOneResourceKeepItWatchedUntilBothAreGone)
    {
        m_registry.OnAttach(m_buffer.get(), Group(0));
        // The second attach of the same pair raises its count to 2, so two detaches are needed: 2,
        // then 1, then 0.
        EXPECT_EQ(m_registry.OnAttach(m_buffer.get(), Group(0)), 2u);
        m_registry.OnDetach(m_buffer.get(), Group(0));
        Invalidate(*m_buffer);
        EXPECT_EQ(m_compiled.size(), 1u) << "one view still points at the buffer";
        m_registry.OnDetach(m_buffer.get(), Group(0));
        EXPECT_TRUE(m_registry.IsEmpty());
        EXPECT_FALSE(m_registry.BusIsConnectedId(m_buffer.get()));
        // m_compiled was not cleared after the first invalidation, so a size that stays at 1 shows
        // that this event compiled nothing.
        Invalidate(*m_buffer);
        EXPECT_EQ(m_compiled.size(), 1u) << "no longer listening";
    }

    TEST_F(InvalidateRegistryTest, UnknownDetachesAreReportedAndChangeNothing)
    {
        VqTest::RecordingTrace trace;
        m_registry.OnDetach(m_image.get(), Group(0));
        m_registry.OnAttach(m_image.get(), Group(0));
        // Here the resource is known but the group is not, which gives the second message; the
        // detach above failed earlier, on the resource itself.
        m_registry.OnDetach(m_image.get(), Group(1));
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "No SRG registry found.", "No SRG found." }));
        Invalidate(*m_image);
        EXPECT_EQ(m_compiled, std::vector<DeviceShaderResourceGroup*>{ Group(0) });
    }

    // The compile function may replace or clear itself from inside its call: the running closure must outlive it, and
    // the walk goes on with what was set.
    TEST_F(InvalidateRegistryTest, TheCompileFunctionMayReplaceOrClearItselfWhileItRuns)
    {
        struct Case
        {
            const char* m_name;
            bool m_clear;
        };
        for (const Case& c : { Case{ "replaced", false }, Case{ "cleared", true } })
        {
            // A registry of its own for each case, so the function and attachments of one case
            // cannot leak into the next.
            ShaderResourceGroupInvalidateRegistry registry;
            registry.OnAttach(m_image.get(), Group(0));
            registry.OnAttach(m_image.get(), Group(1));
            VqTest::ClosureProbe probe;
            int firstCalls = 0;
            int replacementCalls = 0;
            // The witness is moved into the closure and so dies with it. Enter() marks the time
            // the closure runs, which lets the probe count a destruction that falls inside the
            // call.
            registry.SetCompileGroupFunction(
                [&, witness = VqTest::ClosureWitness(probe)](DeviceShaderResourceGroup&)
                {
                    const auto call = witness.Enter();
                    ++firstCalls;
                    // An empty function clears the callback. Either assignment would destroy the
                    // closure now running if the registry called its stored function directly.
                    registry.SetCompileGroupFunction(c.m_clear ? ShaderResourceGroupInvalidateRegistry::CompileGroupFunction()
                                                               : [&replacementCalls](DeviceShaderResourceGroup&) { ++replacementCalls; });
                });
            Invalidate(*m_image);
            EXPECT_EQ(probe.m_destroyedInCall, 0) << c.m_name;
            // Two groups are attached, so the walk makes at most two calls: the first closure
            // takes one, and the other goes to the replacement or, after a clear, to nobody.
            EXPECT_EQ(firstCalls, 1) << c.m_name;
            EXPECT_EQ(replacementCalls, c.m_clear ? 0 : 1) << c.m_name;
            registry.BusDisconnect();
        }
    }

    // What a compile function may do to the registry while an invalidation walks the resource's groups: a pool
    // that compiles at once changes the group's views there, which detaches and attaches. Every group that used the
    // resource when the walk began and still uses it when its turn comes is compiled once, and the walk ends.
    TEST_F(InvalidateRegistryTest, AnInvalidationSurvivesWhatTheCompileFunctionDoesToTheRegistry)
    {
        // Three groups are attached before the walk and the "many more" row adds the other 37 from
        // inside it, enough to make a container grow while it is being walked.
        constexpr int GroupCount = 40;
        alignas(16) unsigned char storage[GroupCount][64] = {};
        const auto group = [&storage](int i) { return reinterpret_cast<DeviceShaderResourceGroup*>(&storage[i]); };
        using Act = std::function<void(ShaderResourceGroupInvalidateRegistry&, DeviceShaderResourceGroup&)>;
        // One act, done during the first compile call, with the result expected for three groups
        // attached at the start.
        struct Row
        {
            const char* name;
            Act act;
            size_t compiled; //!< calls of the compile function in all
            bool emptyAfter;
        };
        const Row rows[] = {
            { "detaches the group compiled",
                [&](ShaderResourceGroupInvalidateRegistry& r, DeviceShaderResourceGroup& g) { r.OnDetach(m_image.get(), &g); }, 3,
                false },
            { "detaches another group",
                [&](ShaderResourceGroupInvalidateRegistry& r, DeviceShaderResourceGroup& g)
                { r.OnDetach(m_image.get(), group(&g == group(0) ? 1 : 0)); },
                2, false },
            { "detaches every group",
                [&](ShaderResourceGroupInvalidateRegistry& r, DeviceShaderResourceGroup&)
                {
                    // The other two groups have lost their attachment before their turn, so the
                    // call already running remains the only one.
                    for (int i = 0; i < 3; ++i)
                    {
                        r.OnDetach(m_image.get(), group(i));
                    }
                },
                1, true },
            { "attaches many more groups",
                [&](ShaderResourceGroupInvalidateRegistry& r, DeviceShaderResourceGroup&)
                {
                    for (int i = 3; i < GroupCount; ++i)
                    {
                        r.OnAttach(m_image.get(), group(i));
                    }
                },
                3, false },
            { "invalidates the resource again", [&](ShaderResourceGroupInvalidateRegistry&, DeviceShaderResourceGroup&)
                { Invalidate(*m_image); }, 6, false },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            ShaderResourceGroupInvalidateRegistry registry;
            for (int i = 0; i < 3; ++i)
            {
                registry.OnAttach(m_image.get(), group(i));
            }
            std::vector<DeviceShaderResourceGroup*> compiled;
            bool acted = false;
            registry.SetCompileGroupFunction(
                [&](DeviceShaderResourceGroup& g)
                {
                    compiled.push_back(&g);
                    // The flag is set before the act runs. Otherwise the row that invalidates
                    // again would recurse without end; with it, the outer walk makes 3 calls and
                    // the nested walk 3, which gives 6.
                    if (!acted)
                    {
                        acted = true;
                        row.act(registry, g);
                    }
                });
            Invalidate(*m_image);
            EXPECT_EQ(compiled.size(), row.compiled);
            // Also catches a group compiled twice in place of another: for 2 calls two different
            // groups are expected, and for 6 calls min(6, 3) = 3.
            EXPECT_EQ(std::set<DeviceShaderResourceGroup*>(compiled.begin(), compiled.end()).size(), std::min<size_t>(row.compiled, 3))
                << "only the three groups of the resource are compiled";
            EXPECT_EQ(registry.IsEmpty(), row.emptyAfter);
            // The fixture's destructor disconnects m_registry only, so a local registry has to
            // leave the bus here, before the next row invalidates the same image.
            registry.BusDisconnect();
        }
    }
} // namespace
