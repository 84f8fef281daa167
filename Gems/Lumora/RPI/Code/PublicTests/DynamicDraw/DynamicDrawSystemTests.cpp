#include "../Buffer/BufferTestFixture.h"

#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawSystem.h>
#include <Lumora/RPI.Public/View.h>

#include <Lumora/RHI/DrawPacketBuilder.h>

#include <memory>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::RHI::DrawListTag;
        using VQ::RPI::DynamicDrawSystem;
        using VQ::RPI::View;
        using VQ::RPI::ViewPtr;

        //! A packet of one draw item under the tag.
        VQStd::intrusive_ptr<VQ::RHI::DrawPacket> Packet(DrawListTag tag)
        {
            VQ::RHI::DrawPacketBuilder builder(0b1);
            builder.Begin(nullptr);
            VQ::RHI::DrawPacketBuilder::DrawRequest request;
            request.m_listTag = tag;
            builder.AddDrawItem(request);
            return builder.End();
        }

        //! The number of items the view got under the tag.
        size_t Items(View& view, DrawListTag tag)
        {
            view.FinalizeDrawLists();
            const size_t count = view.GetDrawList(tag).size();
            view.Reset();
            return count;
        }
    } // namespace

    class DynamicDrawSystemTest : public BufferTest
    {
    protected:
        ViewPtr MakeView(const char* name)
        {
            ViewPtr view = View::CreateView(VQ::Name(name), View::UsageCameraView);
            VQ::RHI::DrawListMask mask;
            mask.set(m_tag.GetIndex());
            view->SetDrawListMask(mask);
            return view;
        }

        DrawListTag m_tag{ 3 };
        // Only their addresses key the packets.
        int m_sceneA = 0;
        int m_sceneB = 0;
        VQ::RPI::Scene* SceneA() { return reinterpret_cast<VQ::RPI::Scene*>(&m_sceneA); }
        VQ::RPI::Scene* SceneB() { return reinterpret_cast<VQ::RPI::Scene*>(&m_sceneB); }
    };

    TEST_F(DynamicDrawSystemTest, ScratchBuffersComeFromAPoolOfTheDescriptorsSizeBetweenInitAndShutdown)
    {
        DynamicDrawSystem system;
        EXPECT_FALSE(system.GetDynamicBuffer(4, 4));
        VQ::RPI::DynamicDrawSystemDescriptor descriptor;
        EXPECT_EQ(descriptor.m_dynamicBufferPoolSize, 16u * 1024u * 1024u);
        descriptor.m_dynamicBufferPoolSize = 64;
        system.Init(descriptor);
        EXPECT_FALSE(system.GetDynamicBuffer(65, 1));
        EXPECT_TRUE(system.GetDynamicBuffer(64, 1));
        EXPECT_FALSE(system.GetDynamicBuffer(1, 1)) << "the frame's buffer is full";
        system.FrameEnd();
        EXPECT_TRUE(system.GetDynamicBuffer(64, 1)) << "the next frame has a buffer of its own";

        // A second Init starts over with a new allocator.
        system.Init(descriptor);
        EXPECT_TRUE(system.GetDynamicBuffer(64, 1));
        system.Shutdown();
        EXPECT_FALSE(system.GetDynamicBuffer(4, 4));
        system.FrameEnd();
        system.Shutdown();
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DynamicDrawSystemTest, PacketsReachTheViewsOfTheSceneThatSubmitsAndAreDroppedAtFrameEnd)
    {
        DynamicDrawSystem system;
        const VQStd::intrusive_ptr<VQ::RHI::DrawPacket> shared = Packet(m_tag);
        const VQStd::intrusive_ptr<VQ::RHI::DrawPacket> forB = Packet(m_tag);
        system.AddDrawPacket(SceneA(), shared);
        // The system takes over a packet handed to it alone (this one has no items).
        system.AddDrawPacket(SceneA(), std::make_unique<const VQ::RHI::DrawPacket>());
        system.AddDrawPacket(SceneA(), Packet(m_tag));
        system.AddDrawPacket(SceneB(), forB);
        EXPECT_EQ(shared->use_count(), 2u);

        const ViewPtr first = MakeView("First");
        const ViewPtr second = MakeView("Second");
        system.SubmitDrawData(SceneA(), { first, second });
        EXPECT_EQ(Items(*first, m_tag), 2u);
        EXPECT_EQ(Items(*second, m_tag), 2u);
        // A scene without packets submits nothing.
        int otherScene = 0;
        system.SubmitDrawData(reinterpret_cast<VQ::RPI::Scene*>(&otherScene), { first });
        EXPECT_EQ(Items(*first, m_tag), 0u);

        // Scene B never submitted: its packet goes with the frame all the same.
        system.FrameEnd();
        EXPECT_EQ(shared->use_count(), 1u);
        EXPECT_EQ(forB->use_count(), 1u);
        system.SubmitDrawData(SceneA(), { first });
        EXPECT_EQ(Items(*first, m_tag), 0u);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DynamicDrawSystemTest, AContextLetGoByItsOwnerIsDroppedAtTheNextFrameEnd)
    {
        DynamicDrawSystem system;
        VQ::RHI::Ptr<VQ::RPI::DynamicDrawContext> kept = system.CreateDynamicDrawContext();
        VQ::RHI::Ptr<VQ::RPI::DynamicDrawContext> dropped = system.CreateDynamicDrawContext();
        ASSERT_TRUE(kept && dropped);
        EXPECT_EQ(kept->use_count(), 2u);
        EXPECT_EQ(system.GetDynamicDrawContextCount(), 2u);
        dropped = nullptr;
        EXPECT_EQ(system.GetDynamicDrawContextCount(), 2u) << "kept until the frame ends";
        system.FrameEnd();
        EXPECT_EQ(system.GetDynamicDrawContextCount(), 1u);
        EXPECT_EQ(kept->use_count(), 2u);

        // After Shutdown the owner's context lives on unserved.
        system.Shutdown();
        EXPECT_EQ(system.GetDynamicDrawContextCount(), 0u);
        EXPECT_EQ(kept->use_count(), 1u);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace RpiTest
