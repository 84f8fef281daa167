#include <Lumora/RHI/ShaderResourceGroupInvalidateRegistry.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestResources.h>

#include <gtest/gtest.h>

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
            m_registry.SetCompileGroupFunction([this](DeviceShaderResourceGroup& group) { m_compiled.push_back(&group); });
        }
        ~InvalidateRegistryTest() override { m_registry.BusDisconnect(); }

        // The registry only keeps and hands back group addresses; these stand for two groups.
        DeviceShaderResourceGroup* Group(int i) { return reinterpret_cast<DeviceShaderResourceGroup*>(&m_groupStorage[i]); }

        void Invalidate(const DeviceResource& resource)
        {
            ResourceEventBus::Event(&resource, &ResourceEventInterface::OnResourceInvalidate);
        }

        VqTest::Rhi::TestCallLog m_log;
        Ptr<VqTest::Rhi::TestDeviceResource> m_image = new VqTest::Rhi::TestDeviceResource(m_log);
        Ptr<VqTest::Rhi::TestDeviceResource> m_buffer = new VqTest::Rhi::TestDeviceResource(m_log);
        alignas(16) unsigned char m_groupStorage[2][64] = {};
        ShaderResourceGroupInvalidateRegistry m_registry;
        std::vector<DeviceShaderResourceGroup*> m_compiled;
    };

    TEST_F(InvalidateRegistryTest, AnInvalidatedResourceCompilesEveryGroupThatUsesIt)
    {
        EXPECT_TRUE(m_registry.IsEmpty());
        EXPECT_EQ(m_registry.OnAttach(m_image.get(), Group(0)), 1u);
        EXPECT_EQ(m_registry.OnAttach(m_image.get(), Group(1)), 1u);
        EXPECT_EQ(m_registry.OnAttach(m_buffer.get(), Group(1)), 1u);
        EXPECT_FALSE(m_registry.IsEmpty());

        Invalidate(*m_image);
        EXPECT_EQ(std::set<DeviceShaderResourceGroup*>(m_compiled.begin(), m_compiled.end()),
            (std::set<DeviceShaderResourceGroup*>{ Group(0), Group(1) }));
        m_compiled.clear();
        Invalidate(*m_buffer);
        EXPECT_EQ(m_compiled, std::vector<DeviceShaderResourceGroup*>{ Group(1) });
    }

    TEST_F(InvalidateRegistryTest, TwoViewsOfOneResourceKeepItWatchedUntilBothAreGone)
    {
        m_registry.OnAttach(m_buffer.get(), Group(0));
        EXPECT_EQ(m_registry.OnAttach(m_buffer.get(), Group(0)), 2u);
        m_registry.OnDetach(m_buffer.get(), Group(0));
        Invalidate(*m_buffer);
        EXPECT_EQ(m_compiled.size(), 1u) << "one view still points at the buffer";
        m_registry.OnDetach(m_buffer.get(), Group(0));
        EXPECT_TRUE(m_registry.IsEmpty());
        EXPECT_FALSE(m_registry.BusIsConnectedId(m_buffer.get()));
        Invalidate(*m_buffer);
        EXPECT_EQ(m_compiled.size(), 1u) << "no longer listening";
    }

    TEST_F(InvalidateRegistryTest, UnknownDetachesAreReportedAndChangeNothing)
    {
        VqTest::RecordingTrace trace;
        m_registry.OnDetach(m_image.get(), Group(0));
        m_registry.OnAttach(m_image.get(), Group(0));
        m_registry.OnDetach(m_image.get(), Group(1));
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "No SRG registry found.", "No SRG found." }));
        Invalidate(*m_image);
        EXPECT_EQ(m_compiled, std::vector<DeviceShaderResourceGroup*>{ Group(0) });
    }
} // namespace
