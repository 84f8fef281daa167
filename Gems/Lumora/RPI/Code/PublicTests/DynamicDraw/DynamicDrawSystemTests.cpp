/*
 * Drives a dynamic draw system and its contexts through whole frames and checks what comes out. A
 * context records draws, FinalizeDrawList turns them into a sorted list of draw items and closes
 * recording, and FrameEnd empties the list and opens the context again. The system hands out
 * contexts and scratch buffers, passes the draws on to a scene's views or to a raster pass, and
 * ends the frame for the contexts it holds. The later tests cover lifetimes: scenes, passes,
 * systems and draw groups that go away while a context still refers to them, and starts and stops
 * in unusual orders.
 */
#include "DynamicDrawFixture.h"

#include <Lumora/RPI.Public/Buffer/BufferSystem.h>
#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawSystem.h>
#include <Lumora/RPI.Public/View.h>

#include <Lumora/RHI/DrawPacket.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <VqCore/Interface/Interface.h>

#include <Tests/RPI/RunningBufferSystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
    using namespace VQ::RPI;

    // Laid out as the vertex format SystemContext declares: three floats for POSITION, then four
    // bytes for COLOR.
    struct Vertex
    {
        float m_position[3];
        uint8_t m_color[4];
    };
    // The tests expect byte counts built on this size, such as 48 for three vertices, so padding
    // must not creep in: 3 * 4 + 4 = 16.
    static_assert(sizeof(Vertex) == 16);

    const Vertex Triangle[3] = { { { 0, 0, 0 }, { 255, 0, 0, 255 } }, { { 1, 0, 0 }, { 0, 255, 0, 255 } }, { { 0, 1, 0 }, { 0, 0, 255, 255 } } };
    const uint16_t TriangleIndices[3] = { 0, 1, 2 };

    // Adds a running buffer system and a started dynamic draw system to the scene and shader of
    // the base fixture. Tests that stop or restart m_system themselves rely on TearDown being able
    // to stop it once more.
    class DynamicDrawRecordingTest : public RpiTest::DynamicDrawContextTest
    {
    protected:
        void SetUp() override
        {
            // The base comes first, because SystemContext needs its shader and scene.
            DynamicDrawContextTest::SetUp();
            // The scratch buffers come from the buffer system's common pools; their products go
            // back to handlers that delete them.
            m_buffers = std::make_unique<VqTest::Rpi::RunningBufferSystem>();
            DynamicDrawSystemDescriptor descriptor;
            // Small on purpose in effect: one buffer of 3000 bytes fits and a second does not, and
            // 300 vertices of 16 bytes (4800) are too many. Tests that start the system again pass
            // the same size.
            descriptor.m_dynamicBufferPoolSize = 4096;
            m_system.Init(descriptor);
            m_trace.Clear();
        }
        void TearDown() override
        {
            // The system stops while the buffer system its scratch memory came from still runs;
            // the scene and shader go last.
            m_system.Shutdown();
            m_buffers.reset();
            DynamicDrawContextTest::TearDown();
        }

        //! A context made by the system, ready on the scene.
        VQ::RHI::Ptr<DynamicDrawContext> SystemContext()
        {
            // The system keeps a reference to the context as well as the caller, so its use count
            // is 2 until the system lets go.
            VQ::RHI::Ptr<DynamicDrawContext> context = m_system.CreateDynamicDrawContext();
            context->InitShader(m_shader);
            context->InitVertexFormat({ { "POSITION", VQ::RHI::Format::R32G32B32_FLOAT }, { "COLOR", VQ::RHI::Format::R8G8B8A8_UNORM } });
            context->SetOutputScope(m_scene.get());
            // Closes the configuration: the shader, vertex format and options can no longer be
            // changed, while the output scope still can.
            context->EndInit();
            EXPECT_TRUE(context->IsReady());
            return context;
        }

        // Makes a camera view whose mask has a single bit set, the one at the tag's index, so the
        // view takes draws of that tag and of no other.
        ViewPtr ViewDrawing(VQ::RHI::DrawListTag tag)
        {
            ViewPtr view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
            VQ::RHI::DrawListMask mask;
            mask.set(tag.GetIndex());
            view->SetDrawListMask(mask);
            return view;
        }

        // Reaches the item of device 0, the one device these tests look at. The properties must
        // hold an item, since the pointer is followed without a check.
        static const VQ::RHI::DeviceDrawItem& DeviceItem(const VQ::RHI::DrawItemProperties& properties)
        {
            return *properties.m_item->GetDeviceDrawItem(0);
        }

        std::unique_ptr<VqTest::Rpi::RunningBufferSystem> m_buffers;
        // Declared after m_buffers and so destroyed before it, which keeps the buffer system alive
        // for as long as the draw system may need it.
        DynamicDrawSystem m_system;
    };

    TEST_F(DynamicDrawRecordingTest, DrawsGetRisingSortKeysTheirOwnGeometryAndTheCurrentStates)
    {
        // Four draws take the keys 0, 1, 5 and 6: the key rises by one with each draw, and
        // SetSortKey moves the count to 5 for the third.
        const auto context = SystemContext();
        context->SetStencilReference(7);
        context->SetScissor(VQ::RHI::Scissor(1, 2, 30, 40));
        context->DrawIndexed(Triangle, 3, TriangleIndices, 3, VQ::RHI::IndexFormat::Uint16, context->NewDrawSrg());
        // From here on draws carry no scissor, so the first draw has a scissor count of 1 and the
        // second of 0.
        context->UnsetScissor();
        context->DrawLinear(Triangle, 3, context->NewDrawSrg());
        context->SetSortKey(5);
        context->DrawIndexed(Triangle, 3, TriangleIndices, 3, VQ::RHI::IndexFormat::Uint16, context->NewDrawSrg());
        context->DrawIndexed(Triangle, 3, TriangleIndices, 3, VQ::RHI::IndexFormat::Uint16, context->NewDrawSrg());
        EXPECT_TRUE(context->GetDrawList().empty()) << "built only by FinalizeDrawList";
        context->FinalizeDrawList();
        // A second call in the same frame must leave the list as it is, not build the four items
        // again.
        context->FinalizeDrawList();
        const auto list = context->GetDrawList();
        ASSERT_EQ(list.size(), 4u);
        const int64_t keys[] = { 0, 1, 5, 6 };
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            EXPECT_EQ(list[i].m_sortKey, keys[i]) << i;
            EXPECT_EQ(list[i].m_drawFilterMask, 0xFFFFFFFFu);
            const VQ::RHI::DeviceDrawItem& item = DeviceItem(list[i]);
            ASSERT_NE(item.m_geometryView, nullptr) << i;
            EXPECT_EQ(item.m_pipelineState, context->GetCurrentPipelineState()->GetDevicePipelineState(0).get());
            // One stream, because position and colour are interleaved in a single vertex buffer.
            EXPECT_EQ(item.m_streamIndices.Size(), 1u);
        }
        EXPECT_EQ(DeviceItem(list[0]).m_stencilRef, 7);
        EXPECT_EQ(DeviceItem(list[1]).m_stencilRef, 0) << "linear draws keep the default stencil reference";
        EXPECT_EQ(std::get<VQ::RHI::DrawIndexed>(DeviceItem(list[0]).m_geometryView->GetDrawArguments()).m_indexCount, 3u);
        EXPECT_EQ(std::get<VQ::RHI::DrawLinear>(DeviceItem(list[1]).m_geometryView->GetDrawArguments()).m_vertexCount, 3u);
        const VQ::RHI::DeviceGeometryView& indexedGeometry = *DeviceItem(list[0]).m_geometryView;
        ASSERT_EQ(indexedGeometry.GetStreamBufferViews().size(), 1u);
        // Each draw has a view of just its own bytes in the scratch memory: 3 * 16 = 48 for the
        // vertices and, below, 3 * 2 = 6 for the 16-bit indices.
        EXPECT_EQ(indexedGeometry.GetStreamBufferViews()[0].GetByteCount(), 48u) << "three 16-byte vertices";
        EXPECT_EQ(indexedGeometry.GetStreamBufferViews()[0].GetByteStride(), 16u);
        ASSERT_TRUE(indexedGeometry.GetIndexBufferView());
        EXPECT_EQ(indexedGeometry.GetIndexBufferView()->GetByteCount(), 6u);
        EXPECT_FALSE(DeviceItem(list[1]).m_geometryView->GetIndexBufferView());
        ASSERT_EQ(DeviceItem(list[0]).m_scissorsCount, 1);
        EXPECT_EQ(DeviceItem(list[1]).m_scissorsCount, 0);
        // Set after the list was built: if the item pointed at the context's current scissor, its
        // left edge would now read 9 instead of 1.
        context->SetScissor(VQ::RHI::Scissor(9, 9, 99, 99));
        EXPECT_EQ(DeviceItem(list[0]).m_scissors->m_minX, 1) << "a draw keeps the scissor it was recorded with";

        // The list is closed until the frame ends, so this draw is reported and dropped and the
        // size stays 4.
        context->DrawLinear(Triangle, 3, context->NewDrawSrg());
        EXPECT_TRUE(m_trace.Saw("Can't add draw calls after draw data was finalized"));
        EXPECT_EQ(context->GetDrawList().size(), 4u);

        // Ends the frame of this one context directly: the list empties, recording opens again,
        // and the sort key goes back to 0 instead of going on from 7.
        context->FrameEnd();
        EXPECT_TRUE(context->GetDrawList().empty());
        context->DrawLinear(Triangle, 3, context->NewDrawSrg());
        context->FinalizeDrawList();
        ASSERT_EQ(context->GetDrawList().size(), 1u);
        EXPECT_EQ(context->GetDrawList()[0].m_sortKey, 0);
    }

    TEST_F(DynamicDrawRecordingTest, DrawsAfterTheLargestSortKeyStayLastInsteadOfWrappingToTheFirst)
    {
        // The largest key is how an owner asks for its draws to come last: the draws it records next came first.
        const auto context = SystemContext();
        // Three draws from one below the largest key get Largest - 1, Largest and Largest: the key
        // stops rising once it is at the top.
        context->SetSortKey(std::numeric_limits<VQ::RPI::DynamicDrawContext::DrawItemSortKey>::max() - 1);
        for (int i = 0; i < 3; ++i)
        {
            context->DrawLinear(Triangle, 3, context->NewDrawSrg());
        }
        context->FinalizeDrawList();
        const auto list = context->GetDrawList();
        ASSERT_EQ(list.size(), 3u);
        constexpr VQ::RPI::DynamicDrawContext::DrawItemSortKey Largest = std::numeric_limits<VQ::RPI::DynamicDrawContext::DrawItemSortKey>::max();
        EXPECT_EQ(list[0].m_sortKey, Largest - 1);
        EXPECT_EQ(list[1].m_sortKey, Largest);
        EXPECT_EQ(list[2].m_sortKey, Largest);
        // The stored key stays at the top too, so further draws in the frame would share it.
        EXPECT_EQ(context->GetSortKey(), Largest);
        context->FrameEnd();
    }

    // Runs each configuring call on a context that is already ready, then checks the message, the
    // settings and a recorded draw, so that a call which reports a refusal but still changes
    // something is caught.
    TEST_F(DynamicDrawRecordingTest, ConfigurationAfterEndInitIsRefusedAndChangesNothing)
    {
        using Options = DynamicDrawContext::DrawStateOptions;
        struct Case
        {
            // The name is put into the expected message, so it has to match the one the context
            // reports.
            const char* m_call;
            std::function<void(DynamicDrawContext&)> m_configure;
        };
        // One index away from the shader's own tag, so a change that got through would show in
        // GetDrawListTag.
        const VQ::RHI::DrawListTag otherTag(static_cast<uint8_t>(m_shader->GetDrawListTag().GetIndex() + 1));
        const Case cases[] = {
            { "InitVertexFormat",
              [](DynamicDrawContext& context)
              {
                  // These formats would make vertices of 16 + 16 = 32 bytes, which the check for
                  // 16 tells apart from the format in use.
                  context.InitVertexFormat({ { "POSITION", VQ::RHI::Format::R32G32B32A32_FLOAT }, { "COLOR", VQ::RHI::Format::R32G32B32A32_FLOAT } });
              } },
            { "InitDrawListTag", [otherTag](DynamicDrawContext& context) { context.InitDrawListTag(otherTag); } },
            { "AddDrawStateOptions", [](DynamicDrawContext& context) { context.AddDrawStateOptions(Options::DepthState); } },
            { "InitShader", [this](DynamicDrawContext& context) { context.InitShader(m_shader); } },
            { "CustomizePipelineState",
              [](DynamicDrawContext& context)
              {
                  context.CustomizePipelineState([](VQ::RHI::Ptr<PipelineStateForDraw> state)
                      { state->RenderStatesOverlay().m_rasterState.m_cullMode = VQ::RHI::CullMode::Front; });
              } },
        };
        // One case at a time: an assertion that fails ends its own case, not the others.
        const auto check = [this](const Case& c)
        {
            // A fresh context for each case, so that one call cannot hide or cause the effect of
            // another.
            const auto context = SystemContext();
            const VQ::RHI::DrawListTag tag = context->GetDrawListTag();
            const VQ::RHI::PipelineState* pipelineState = context->GetCurrentPipelineState();
            // Cleared after the set-up, so that the message found below comes from the refused
            // call or the rebuild.
            m_trace.Clear();

            c.m_configure(*context);
            // Rebuilt for its output, the context still has only the configuration it was made ready with.
            context->ReInit();

            EXPECT_TRUE(m_trace.Saw(std::string("Can't call ") + c.m_call + " after context was initialized (EndInit was called)")) << c.m_call;
            EXPECT_EQ(context->GetPerVertexDataSize(), 16u) << c.m_call;
            EXPECT_EQ(context->GetDrawListTag(), tag) << c.m_call;
            EXPECT_FALSE(context->HasDrawStateOptions(Options::DepthState)) << c.m_call;
            // Compares addresses, not contents: after the rebuild the context has to come back to
            // the very same pipeline state.
            EXPECT_EQ(context->GetCurrentPipelineState(), pipelineState) << c.m_call;
            // The caller's vertices are still read as the 16 bytes each they are.
            context->DrawLinear(Triangle, 3, context->NewDrawSrg());
            context->FinalizeDrawList();
            ASSERT_EQ(context->GetDrawList().size(), 1u) << c.m_call;
            const VQ::RHI::DeviceDrawItem& item = DeviceItem(context->GetDrawList()[0]);
            ASSERT_NE(item.m_geometryView, nullptr) << c.m_call;
            ASSERT_EQ(item.m_geometryView->GetStreamBufferViews().size(), 1u) << c.m_call;
            EXPECT_EQ(item.m_geometryView->GetStreamBufferViews()[0].GetByteCount(), 48u) << c.m_call;
            EXPECT_EQ(item.m_geometryView->GetStreamBufferViews()[0].GetByteStride(), 16u) << c.m_call;
            EXPECT_EQ(item.m_pipelineState, pipelineState->GetDevicePipelineState(0).get()) << c.m_call;
            // Ends the frame of this case's context, which the system goes on holding until its
            // own frame end.
            context->FrameEnd();
        };
        for (const Case& c : cases)
        {
            check(c);
        }
    }

    TEST_F(DynamicDrawRecordingTest, EachDrawKeepsTheScissorAndViewportItWasRecordedWith)
    {
        // Clipped draws of one frame, each with its own rectangle, as a user interface records them.
        const auto context = SystemContext();
        const VQ::RHI::Scissor scissors[] = { VQ::RHI::Scissor(1, 2, 30, 40), VQ::RHI::Scissor(5, 6, 70, 80) };
        const VQ::RHI::Viewport viewports[] = { VQ::RHI::Viewport(0, 10, 0, 20), VQ::RHI::Viewport(3, 30, 4, 40) };
        for (int draw = 0; draw < 2; ++draw)
        {
            context->SetScissor(scissors[draw]);
            context->SetViewport(viewports[draw]);
            context->DrawLinear(Triangle, 3, context->NewDrawSrg());
        }
        // Set after both draws. Items that referred to the context's current rectangles would both
        // show 9 and 99 here instead of their own values.
        context->SetScissor(VQ::RHI::Scissor(9, 9, 99, 99));
        context->SetViewport(VQ::RHI::Viewport(9, 99, 9, 99));
        context->FinalizeDrawList();
        const auto list = context->GetDrawList();
        ASSERT_EQ(list.size(), 2u);
        for (int draw = 0; draw < 2; ++draw)
        {
            const VQ::RHI::DeviceDrawItem& item = DeviceItem(list[draw]);
            ASSERT_EQ(item.m_scissorsCount, 1) << draw;
            ASSERT_EQ(item.m_viewportsCount, 1) << draw;
            // Compared edge by edge, so both the values and their places must match the rectangle
            // that was current when the draw was recorded.
            EXPECT_EQ(std::make_tuple(item.m_scissors->m_minX, item.m_scissors->m_minY, item.m_scissors->m_maxX, item.m_scissors->m_maxY),
                std::make_tuple(scissors[draw].m_minX, scissors[draw].m_minY, scissors[draw].m_maxX, scissors[draw].m_maxY))
                << draw;
            EXPECT_EQ(std::make_tuple(item.m_viewports->m_minX, item.m_viewports->m_maxX, item.m_viewports->m_minY, item.m_viewports->m_maxY),
                std::make_tuple(viewports[draw].m_minX, viewports[draw].m_maxX, viewports[draw].m_minY, viewports[draw].m_maxY))
                << draw;
        }
    }

    // Covers three ways a draw can come to nothing: bad arguments, which assert on each call; a
    // context that was not made ready, which warns once for each function; and scratch memory that
    // is too small, which is silent.
    TEST_F(DynamicDrawRecordingTest, InvalidDrawsAreRefusedAndNotReadyContextsWarnOnce)
    {
        const auto context = SystemContext();
        struct Case
        {
            const void* m_vertices;
            uint32_t m_vertexCount;
            const void* m_indices;
            uint32_t m_indexCount;
        };
        // In turn: no vertices, null vertices, null indices and no indices. The rest of each case
        // is valid, so a single fault is enough for the refusal.
        const Case cases[] = { { Triangle, 0, TriangleIndices, 3 }, { nullptr, 3, TriangleIndices, 3 }, { Triangle, 3, nullptr, 3 }, { Triangle, 3, TriangleIndices, 0 } };
        for (const Case& c : cases)
        {
            context->DrawIndexed(c.m_vertices, c.m_vertexCount, c.m_indices, c.m_indexCount, VQ::RHI::IndexFormat::Uint16, context->NewDrawSrg());
        }
        // Exactly four equal messages: one for each refused draw, and none from anything else
        // since the set-up.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>(4, "Failed to draw due to invalid index or vertex data"));
        m_trace.Clear();
        // The linear draw has the same two checks on its vertices, with a message of its own that
        // does not mention indices.
        context->DrawLinear(nullptr, 3, context->NewDrawSrg());
        context->DrawLinear(Triangle, 0, context->NewDrawSrg());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>(2, "Failed to draw due to invalid vertex data"));
        context->FinalizeDrawList();
        // Six draws were asked for and none was kept.
        EXPECT_TRUE(context->GetDrawList().empty());

        // No Init call and no EndInit, so both draw functions are disabled. No draw group is
        // passed, as the readiness check comes before the need for one.
        DynamicDrawContext notReady;
        notReady.DrawIndexed(Triangle, 3, TriangleIndices, 3, VQ::RHI::IndexFormat::Uint16);
        notReady.DrawIndexed(Triangle, 3, TriangleIndices, 3, VQ::RHI::IndexFormat::Uint16);
        notReady.DrawLinear(Triangle, 3);
        // Three calls give two warnings: the second DrawIndexed is silent, while DrawLinear still
        // has its own first warning to give.
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{
                                          "DynamicDrawContext: DrawIndexed This function has been disabled because of failed initialization.\n",
                                          "DynamicDrawContext: DrawLinear This function has been disabled because of failed initialization.\n" }));

        // The frame's scratch memory runs out: the draw is dropped without a report of its own.
        std::vector<Vertex> many(300, Triangle[0]);
        m_trace.Clear();
        // The list was finalized above, so without this the draws below would be refused for that
        // reason and not for their size.
        context->FrameEnd();
        // 300 * 16 = 4800 bytes do not fit in the pool of 4096.
        context->DrawLinear(many.data(), static_cast<uint32_t>(many.size()), context->NewDrawSrg());
        // So do counts whose bytes do not fit 32 bits, instead of wrapping to a few bytes while the draw claims them all.
        context->DrawLinear(Triangle, 0x10000001u, context->NewDrawSrg());
        context->DrawIndexed(Triangle, 0x10000001u, TriangleIndices, 3, VQ::RHI::IndexFormat::Uint16, context->NewDrawSrg());
        // 0x80000001 * 2 is 0x100000002, or 2 bytes when cut to 32 bits. The array has three
        // indices, so the size must be refused before the index values are read.
        context->DrawIndexed(Triangle, 3, TriangleIndices, 0x80000001u, VQ::RHI::IndexFormat::Uint16, context->NewDrawSrg());
        context->FinalizeDrawList();
        EXPECT_TRUE(context->GetDrawList().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // The back end reads each vertex an index names from the frame's shared scratch buffer: one past the draw's own
    // vertices lies in another draw's data or past the buffer.
    TEST_F(DynamicDrawRecordingTest, IndexedDrawsNamingAVertexTheyDoNotGiveAreRefused)
    {
        const auto context = SystemContext();
        // With three vertices the valid indices are 0 to 2. Here the bad one stands in the middle,
        // and the message has to give both its place (1) and its value (3).
        const uint16_t pastTheLast16[3] = { 0, 3, 2 };
        const uint16_t farPast16[3] = { 0, 1, 0xFFFF };
        const uint32_t pastTheLast32[3] = { 0, 1, 3 };
        // The largest 32-bit value must be compared as unsigned: taken as signed it would be -1
        // and pass as less than 3.
        const uint32_t farPast32[3] = { 0xFFFFFFFFu, 1, 2 };
        struct Case
        {
            const void* m_indices;
            VQ::RHI::IndexFormat m_format;
            std::string m_error;
        };
        // The last two cases have valid indices and a format that is neither 16 nor 32 bits, so
        // only the format can be the cause.
        const Case cases[] = {
            { pastTheLast16, VQ::RHI::IndexFormat::Uint16, "Failed to draw: index 1 names vertex 3 of the 3 given" },
            { farPast16, VQ::RHI::IndexFormat::Uint16, "Failed to draw: index 2 names vertex 65535 of the 3 given" },
            { pastTheLast32, VQ::RHI::IndexFormat::Uint32, "Failed to draw: index 2 names vertex 3 of the 3 given" },
            { farPast32, VQ::RHI::IndexFormat::Uint32, "Failed to draw: index 0 names vertex 4294967295 of the 3 given" },
            { TriangleIndices, VQ::RHI::IndexFormat::Unknown, "Failed to draw: the index format 0 names no format of indices" },
            { TriangleIndices, static_cast<VQ::RHI::IndexFormat>(7), "Failed to draw: the index format 7 names no format of indices" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_error);
            // Each case is compared with the complete list of asserts, so those of the case before
            // must be gone.
            m_trace.Clear();
            context->DrawIndexed(Triangle, 3, c.m_indices, 3, c.m_format, context->NewDrawSrg());
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ c.m_error });
        }
        // The other side of the limit: 2 is the highest index three vertices allow, and this draw
        // has to be kept.
        const uint32_t lastVertex32[3] = { 2, 1, 0 };
        context->DrawIndexed(Triangle, 3, lastVertex32, 3, VQ::RHI::IndexFormat::Uint32, context->NewDrawSrg());
        context->FinalizeDrawList();
        EXPECT_EQ(context->GetDrawList().size(), 1u) << "only the draw that names its own vertices";
    }

    // Vertices of no bytes take no scratch space: the back end would read every one of them, at a stride of 0, from
    // where the next draw's data goes.
    TEST_F(DynamicDrawRecordingTest, DrawsOfAVertexFormatOfNoBytesAreRefused)
    {
        using Channels = VQStd::vector<DynamicDrawContext::VertexChannel>;
        // Two ways to reach a size of 0: no channels, and one channel whose format has no bytes.
        const Channels formats[] = { {}, { { "POSITION", VQ::RHI::Format::Unknown } } };
        for (const Channels& channels : formats)
        {
            SCOPED_TRACE(channels.size());
            // Not made by SystemContext, which sets the 16-byte format and expects the context to
            // be ready.
            VQ::RHI::Ptr<DynamicDrawContext> context = m_system.CreateDynamicDrawContext();
            context->InitShader(m_shader);
            context->InitVertexFormat(channels);
            context->SetOutputScope(m_scene.get());
            context->EndInit();
            // Leaves out whatever the initialisation reported, so that the two messages compared
            // below come from the two draws.
            m_trace.Clear();
            context->DrawLinear(Triangle, 3, context->NewDrawSrg());
            context->DrawIndexed(Triangle, 3, TriangleIndices, 3, VQ::RHI::IndexFormat::Uint16, context->NewDrawSrg());
            context->FinalizeDrawList();
            EXPECT_TRUE(context->GetDrawList().empty());
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>(2, "Failed to draw: the vertex format gives vertices of 0 bytes"));
        }
    }

    // Follows one frame through the system: a context on the scene reaches the view with the
    // matching tag, a context on the pass reaches that pass alone, and the frame end clears both
    // along with the packet.
    TEST_F(DynamicDrawRecordingTest, ScenesViewsGetTheDrawsOfTheirContextsAndPacketsAndFrameEndResetsThem)
    {
        const auto context = SystemContext();
        const auto passContext = SystemContext();
        // The output may be changed after EndInit, and the context records without being
        // initialised again, since the pass belongs to a pipeline of the same scene.
        passContext->SetOutputScope(m_raster.get());
        context->DrawIndexed(Triangle, 3, TriangleIndices, 3, VQ::RHI::IndexFormat::Uint16, context->NewDrawSrg());
        passContext->DrawLinear(Triangle, 3, passContext->NewDrawSrg());

        const ViewPtr drawing = ViewDrawing(m_shader->GetDrawListTag());
        // A tag other than the shader's, so this view stands for one that should receive nothing.
        const ViewPtr other = ViewDrawing(m_rhi->System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("shadow")));
        // The packet is empty and adds no items, so the size of 1 expected below is the indexed
        // draw alone.
        VQ::RHI::Ptr<VQ::RHI::DrawPacket> packet = new VQ::RHI::DrawPacket();
        m_system.AddDrawPacket(m_scene.get(), packet);
        // Builds the lists of the scene's contexts itself: nothing here calls FinalizeDrawList on
        // them.
        m_system.SubmitDrawData(m_scene.get(), { drawing, other });
        // A view's lists are read only after the view has finalized them, as on the next line for
        // the other view.
        drawing->FinalizeDrawLists();
        other->FinalizeDrawLists();
        EXPECT_EQ(drawing->GetDrawList(m_shader->GetDrawListTag()).size(), 1u) << "the pass's context submits to no view";
        EXPECT_EQ(other->GetDrawList(m_shader->GetDrawListTag()).size(), 0u);
        EXPECT_EQ(packet->use_count(), 2u) << "held for the frame";

        // Returns one list for each context drawing into the pass, and builds those lists on the
        // way.
        const auto passLists = m_system.GetDrawListsForPass(m_raster.get());
        ASSERT_EQ(passLists.size(), 1u);
        EXPECT_EQ(passLists[0].size(), 1u);

        // Ends the frame for the system's contexts too, so they need no FrameEnd call of their
        // own.
        m_system.FrameEnd();
        EXPECT_EQ(packet->use_count(), 1u) << "packets are dropped at the frame's end";
        EXPECT_TRUE(context->GetDrawList().empty());
        EXPECT_TRUE(m_system.GetDrawListsForPass(m_raster.get()).empty()) << "a context with no draws contributes nothing";
    }

    // A context kept past the scene it draws into must not take the next scene made at the same address for its own:
    // it would hand that scene's views draws built for another scene's pipelines.
    TEST_F(DynamicDrawRecordingTest, AContextWhoseSceneIsDestroyedDrawsIntoNoSceneUntilGivenAnother)
    {
        // The context and the packet are both tied to the scene, and both ties have to break when
        // the scene goes, without a frame end in between.
        const auto context = SystemContext();
        context->DrawIndexed(Triangle, 3, TriangleIndices, 3, VQ::RHI::IndexFormat::Uint16, context->NewDrawSrg());
        const VQ::RHI::Ptr<VQ::RHI::DrawPacket> packet = new VQ::RHI::DrawPacket();
        m_system.AddDrawPacket(m_scene.get(), packet);
        // Kept just to tell, in the message below, whether the new scene has the same address; it
        // is not followed after the reset.
        const Scene* gone = m_scene.get();
        m_scene.reset();
        // The context has to notice the loss at once: its output is null and it is not ready,
        // although its owner called nothing.
        EXPECT_EQ(context->GetOutputScene(), nullptr);
        EXPECT_FALSE(context->IsReady());
        EXPECT_EQ(packet->use_count(), 1u) << "so did the packets added for it";

        SceneDescriptor sceneDescriptor;
        sceneDescriptor.m_nameId = VQ::Name("Next");
        // Goes into m_scene, because TearDown takes the pipeline out of whatever scene that member
        // holds.
        m_scene = Scene::CreateScene(sceneDescriptor);
        m_scene->AddRenderPipeline(m_pipeline);
        const ViewPtr drawing = ViewDrawing(m_shader->GetDrawListTag());
        // The draw recorded for the old scene must not show up here, whether or not the two
        // addresses are equal.
        m_system.SubmitDrawData(m_scene.get(), { drawing });
        drawing->FinalizeDrawLists();
        EXPECT_TRUE(drawing->GetDrawList(m_shader->GetDrawListTag()).empty())
            << (m_scene.get() == gone ? "the new scene took the old one's address" : "a new address");
        // Ends the frame before the context is used again, so that the 1 counted further down is
        // the new draw alone.
        m_system.FrameEnd();

        // Given the new scene, the context draws there again.
        context->SetOutputScope(m_scene.get());
        // A new scope is not enough after the loss: EndInit has to run again to build the pipeline
        // state for the new scene and make the context ready.
        context->EndInit();
        ASSERT_TRUE(context->IsReady());
        context->DrawIndexed(Triangle, 3, TriangleIndices, 3, VQ::RHI::IndexFormat::Uint16, context->NewDrawSrg());
        const ViewPtr again = ViewDrawing(m_shader->GetDrawListTag());
        m_system.SubmitDrawData(m_scene.get(), { again });
        again->FinalizeDrawLists();
        EXPECT_EQ(again->GetDrawList(m_shader->GetDrawListTag()).size(), 1u);
        m_system.FrameEnd();
    }

    // The same for a raster pass: the next pass made at the address would take the context's draws for its own.
    TEST_F(DynamicDrawRecordingTest, AContextWhosePassIsDestroyedDrawsIntoNoPassUntilGivenAnother)
    {
        const auto context = SystemContext();
        context->SetOutputScope(m_raster.get());
        context->DrawLinear(Triangle, 3, context->NewDrawSrg());
        const RasterPass* gone = m_raster.get();
        // The pass is also a child of the pipeline's root, so it has to leave its parent before
        // dropping m_raster can destroy it.
        m_raster->RemoveFromParent();
        m_raster = nullptr;
        EXPECT_EQ(context->GetOutputPass(), nullptr);
        EXPECT_FALSE(context->IsReady());
        // The pointer now serves as a mere address to look up: no context may still be filed under
        // it.
        EXPECT_TRUE(m_system.GetDrawListsForPass(gone).empty());

        m_raster = RasterPass::Create(PassDescriptor(VQ::Name("Forward")));
        // The new pass gets the same tag and place in the pipeline as the one SetUp made, so a
        // context can become ready on it.
        m_raster->SetDrawListTag(m_shader->GetDrawListTag());
        m_raster->SetRenderAttachmentConfiguration({});
        m_pipeline->GetRootPass()->AddChild(m_raster.get());
        EXPECT_TRUE(m_system.GetDrawListsForPass(m_raster.get()).empty())
            << (m_raster.get() == gone ? "the new pass took the old one's address" : "a new address");
        m_system.FrameEnd();
        context->SetOutputScope(m_raster.get());
        context->EndInit();
        ASSERT_TRUE(context->IsReady());
        context->DrawLinear(Triangle, 3, context->NewDrawSrg());
        // One list from one context: the draw recorded for the destroyed pass has not come along.
        EXPECT_EQ(m_system.GetDrawListsForPass(m_raster.get()).size(), 1u);
        m_system.FrameEnd();
    }

    // The system's own reference keeps a dropped context alive for the current frame; the frame
    // end then destroys those that nobody else holds.
    TEST_F(DynamicDrawRecordingTest, ContextsTheirOwnersDroppedAreDestroyedAtFrameEnd)
    {
        VQ::RHI::Ptr<DynamicDrawContext> kept = SystemContext();
        VQ::RHI::Ptr<DynamicDrawContext> dropped = SystemContext();
        dropped->SetOutputScope(m_raster.get());
        dropped->DrawLinear(Triangle, 3, dropped->NewDrawSrg());
        DynamicDrawContext* droppedAddress = dropped.get();
        // The last reference outside the system. The draw recorded above still has to reach the
        // pass in this frame.
        dropped = nullptr;
        const auto lists = m_system.GetDrawListsForPass(m_raster.get());
        EXPECT_EQ(lists.size(), 1u) << "still served until the frame ends";
        // One reference here and one in the system, which is how the system can tell a context in
        // use from a dropped one.
        EXPECT_EQ(kept->use_count(), 2u);
        m_system.FrameEnd();
        EXPECT_TRUE(m_system.GetDrawListsForPass(m_raster.get()).empty());
        (void)droppedAddress;

        m_system.Shutdown();
        EXPECT_EQ(kept->use_count(), 1u) << "the system let go of its contexts";
        // A stopped system answers requests for scratch memory with null, not with an assert or a
        // crash.
        EXPECT_EQ(m_system.GetDynamicBuffer(16, 4), nullptr) << "no buffers after Shutdown";
        EXPECT_EQ(DynamicDrawInterface::Get(), nullptr);
        m_system.DrawGeometry(nullptr, GeometryData{}, nullptr);
        // The whole list of errors is compared, so the stop and the refused buffer above must not
        // have reported any.
        EXPECT_TRUE(m_trace.Errors() == std::vector<std::string>{ "RPI: Unimplemented function" });
    }

    TEST_F(DynamicDrawRecordingTest, PooledDrawGroupsAreReusedInOrderEveryFrame)
    {
        const auto context = SystemContext();
        // Plain addresses are enough: the pool keeps the groups alive across the frame end, so an
        // equal address means the same group.
        std::vector<ShaderResourceGroup*> first;
        for (int i = 0; i < 3; ++i)
        {
            auto srg = context->NewDrawSrg();
            ASSERT_TRUE(srg);
            first.push_back(srg.get());
        }
        // Sends the pool back to its first place without freeing the groups, so the next three
        // requests return them in the same order.
        context->FrameEnd();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(context->NewDrawSrg().get(), first[i]) << i;
        }
        // The pool holds three groups at this point, so a request past the end makes it grow.
        EXPECT_NE(context->NewDrawSrg().get(), nullptr) << "a fourth one is made";

        // The shader has a draw group, so a draw without one is refused.
        context->FrameEnd();
        // A null group, as a caller would pass who forgot it. The draw is refused with a message
        // because the shader cannot do without one.
        VQ::Data::Instance<ShaderResourceGroup> none;
        context->DrawLinear(Triangle, 3, none);
        EXPECT_TRUE(m_trace.Saw("drawSrg need to be provided since the shader requires it"));
    }

    // A draw group need not come from the pool: one only its caller held must outlive the caller's reference for
    // as long as the recorded draw binds it, and no longer than the frame.
    TEST_F(DynamicDrawRecordingTest, ADrawKeepsTheDrawGroupItBindsUntilTheFrameEnds)
    {
        const auto context = SystemContext();
        // The pool's group is used just to learn the layout's name; the group under test is
        // created separately below.
        const VQ::Name groupName = context->NewDrawSrg()->GetLayout()->GetName();
        auto& groups = VQ::Data::InstanceDatabase<ShaderResourceGroup>::Instance();
        // Outlives the block below, so that the group can be looked up in the instance database
        // without holding a reference to it.
        VQ::Data::InstanceId id;
        {
            const VQ::Data::Instance<ShaderResourceGroup> own = ShaderResourceGroup::Create(m_asset, m_shader->GetSupervariantIndex(), groupName);
            ASSERT_TRUE(own);
            id = own->GetId();
            // From here the recorded draw is to hold the group, as the caller's reference ends
            // with this block.
            context->DrawLinear(Triangle, 3, own);
        }
        context->FinalizeDrawList();
        ASSERT_EQ(context->GetDrawList().size(), 1u);
        {
            // The lookup returns a reference of its own, so it stays inside this block: held any
            // longer, it would keep the group alive and spoil the check after FrameEnd.
            const VQ::Data::Instance<ShaderResourceGroup> kept = groups.Find(id);
            ASSERT_TRUE(kept) << "the recorded draw binds a group that is gone";
            // The item must bind the device's version of this same group, not a group taken from
            // the pool.
            EXPECT_EQ(DeviceItem(context->GetDrawList()[0]).m_uniqueShaderResourceGroup,
                kept->GetRHIShaderResourceGroup()->GetDeviceShaderResourceGroup(0).get());
        }
        context->FrameEnd();
        EXPECT_FALSE(groups.Find(id)) << "the frame's draws are over";
    }

    // A draw group that could not be made is asked for again the next time its place in the pool comes round,
    // rather than left empty for good, with every frame's draw at that place refused.
    TEST_F(DynamicDrawRecordingTest, ADrawGroupThatCouldNotBeMadeIsMadeTheNextFrame)
    {
        // The pool's first place fails and its second succeeds. In the next frame the first place
        // must be filled with a new group while the second still gives the old one.
        const auto context = SystemContext();
        const std::string create = "Factory.CreateShaderResourceGroup";
        // Makes group creation run out of memory until StopFailing; the request meanwhile gives
        // null.
        m_rhi->Log().FailOn(create, VQ::RHI::ResultCode::OutOfMemory);
        EXPECT_FALSE(context->NewDrawSrg());
        m_rhi->Log().StopFailing(create);
        const auto second = context->NewDrawSrg();
        ASSERT_TRUE(second) << "the failure is over";
        // Goes back to the start of the pool, and so to the place that was left without a group.
        context->FrameEnd();
        const auto first = context->NewDrawSrg();
        ASSERT_TRUE(first) << "the place whose group failed is filled now";
        EXPECT_NE(first.get(), second.get());
        // Filling the first place must not shift the others or overwrite them.
        EXPECT_EQ(context->NewDrawSrg().get(), second.get()) << "the pooled group keeps its place";
        EXPECT_FALSE(m_trace.Saw("Unexpected next draw srg index"));
    }

    TEST_F(DynamicDrawRecordingTest, DrawGroupsCarryTheKeyOfTheCurrentVariant)
    {
        VQ::RHI::Ptr<DynamicDrawContext> context = m_system.CreateDynamicDrawContext();
        context->InitShader(m_shader);
        // This option lets the variant change after EndInit. No vertex format is given, since the
        // test makes draw groups but records no draws.
        context->AddDrawStateOptions(DynamicDrawContext::DrawStateOptions::ShaderVariant);
        context->SetOutputScope(m_scene.get());
        context->EndInit();
        ASSERT_TRUE(context->IsReady());
        context->SetShaderVariant(context->UseShaderVariant({ { VQ::Name("o_fog"), VQ::Name("True") } }));
        const auto fogGroup = context->NewDrawSrg();
        ASSERT_TRUE(fogGroup);
        const auto key = fogGroup->FindShaderInputConstantIndex(VQ::Name("m_key"));
        // The fixture puts o_fog at the start of the key, so the lowest bit of its first constant
        // tells whether the option is on.
        EXPECT_EQ(fogGroup->GetConstantRaw(key)[0] & 1u, 1u);
        // An id with no options set: the next group has to carry a key with that bit at 0, so the
        // key is taken when the group is made.
        context->SetShaderVariant(ShaderVariantId());
        EXPECT_EQ(context->NewDrawSrg()->GetConstantRaw(key)[0] & 1u, 0u);

        // A context of one fixed variant lets its pipeline state decide; the root stands in, so the key travels.
        VQ::RHI::Ptr<DynamicDrawContext> fixed = m_system.CreateDynamicDrawContext();
        const ShaderOptionList fog = { { VQ::Name("o_fog"), VQ::Name("True") } };
        // The options are fixed at initialisation here, and without the ShaderVariant option there
        // is no SetShaderVariant call to supply the key.
        fixed->InitShaderWithVariant(m_shader, &fog);
        fixed->SetOutputScope(m_scene.get());
        fixed->EndInit();
        EXPECT_EQ(fixed->NewDrawSrg()->GetConstantRaw(key)[0] & 1u, 1u);
    }

    // Three contexts share one pass; the one in the middle records nothing, so the result must
    // skip it and keep the order of the other two.
    TEST_F(DynamicDrawRecordingTest, EveryContextOfAPassWithDrawsGivesItAListInCreationOrder)
    {
        VQ::RHI::Ptr<DynamicDrawContext> first = SystemContext();
        VQ::RHI::Ptr<DynamicDrawContext> empty = SystemContext();
        VQ::RHI::Ptr<DynamicDrawContext> second = SystemContext();
        for (const auto& context : { first, empty, second })
        {
            context->SetOutputScope(m_raster.get());
        }
        first->DrawLinear(Triangle, 3, first->NewDrawSrg());
        second->DrawLinear(Triangle, 3, second->NewDrawSrg());
        second->DrawLinear(Triangle, 3, second->NewDrawSrg());
        const auto lists = m_system.GetDrawListsForPass(m_raster.get());
        ASSERT_EQ(lists.size(), 2u) << "a context without draws adds nothing";
        // The same address, not just equal contents: the list handed to the pass is a view of the
        // context's own storage, valid while the context keeps it.
        EXPECT_EQ(lists[0].data(), first->GetDrawList().data());
        EXPECT_EQ(lists[1].size(), 2u);

        // A scene that has neither contexts nor packets this frame submits nothing.
        const ViewPtr view = ViewDrawing(m_shader->GetDrawListTag());
        // The three contexts now draw into the pass and no packet was added, so nothing is left to
        // submit for the scene itself.
        m_system.SubmitDrawData(m_scene.get(), { view });
        view->FinalizeDrawLists();
        EXPECT_TRUE(view->GetDrawList(m_shader->GetDrawListTag()).empty());
    }

    TEST_F(DynamicDrawRecordingTest, ASecondInitKeepsTheAllocatorItsBuffersCameFrom)
    {
        // SetUp has already started the system, so the Init below is the second. This buffer takes
        // 3000 of the 4096 bytes.
        const VQ::RHI::Ptr<DynamicBuffer> first = m_system.GetDynamicBuffer(3000, 4);
        ASSERT_TRUE(first);
        DynamicDrawSystemDescriptor descriptor;
        descriptor.m_dynamicBufferPoolSize = 4096;
        m_system.Init(descriptor);
        EXPECT_EQ(VQ::Interface<DynamicDrawInterface>::Get(), &m_system);
        // Still the frame's one allocator: 3000 more bytes do not fit beside the first 3000.
        EXPECT_FALSE(m_system.GetDynamicBuffer(3000, 4)) << "a second allocator replaced the one the frame's buffers came from";
        // The buffer handed out before the second Init still describes its full size.
        const VQ::RHI::IndexBufferView view = first->GetIndexBufferView(VQ::RHI::IndexFormat::Uint16);
        EXPECT_EQ(view.GetByteCount(), 3000u);
        m_system.Shutdown();
        // Stopping twice must do no harm; TearDown adds a third stop.
        m_system.Shutdown();
        EXPECT_EQ(VQ::Interface<DynamicDrawInterface>::Get(), nullptr);
        EXPECT_FALSE(m_system.GetDynamicBuffer(16, 4));
        m_system.Init(descriptor);
        EXPECT_TRUE(m_system.GetDynamicBuffer(3000, 4)) << "a start after the stop has its own allocator";
    }

    // A start that found no memory to map leaves the system registered but empty: the next start maps it, or the
    // system would hand out no scratch memory until it is stopped and started again.
    TEST_F(DynamicDrawRecordingTest, AStartThatMappedNothingIsMappedByTheNextStart)
    {
        DynamicDrawSystemDescriptor descriptor;
        descriptor.m_dynamicBufferPoolSize = 4096;
        // SetUp's start did map memory, so the system is stopped first and then loses the buffer
        // system it would map from.
        m_system.Shutdown();
        m_buffers.reset();
        m_system.Init(descriptor);
        EXPECT_FALSE(m_system.GetDynamicBuffer(16, 4)) << "there is no buffer system to map memory from";
        // Being registered and having memory are separate: this start achieved the first without
        // the second.
        EXPECT_EQ(VQ::Interface<DynamicDrawInterface>::Get(), &m_system);

        m_buffers = std::make_unique<VqTest::Rpi::RunningBufferSystem>();
        m_system.Init(descriptor);
        EXPECT_EQ(VQ::Interface<DynamicDrawInterface>::Get(), &m_system);
        const VQ::RHI::Ptr<DynamicBuffer> buffer = m_system.GetDynamicBuffer(3000, 4);
        ASSERT_TRUE(buffer) << "the second start left the system without memory";
        m_system.Init(descriptor);
        // Once memory is mapped, a further start changes nothing, so the rest of the 4096 bytes is
        // still too small for another 3000.
        EXPECT_FALSE(m_system.GetDynamicBuffer(3000, 4)) << "a third start replaced the mapped allocator";
        EXPECT_EQ(buffer->GetIndexBufferView(VQ::RHI::IndexFormat::Uint16).GetByteCount(), 3000u);
    }

    // Two systems compete for one interface. The second is refused at first, works without being
    // registered, must not unregister the other when it stops, and takes over once the place is
    // free.
    TEST_F(DynamicDrawRecordingTest, ASystemRefusedAsTheInterfaceLeavesTheOtherAloneAndRegistersOnceItIsGone)
    {
        DynamicDrawSystemDescriptor descriptor;
        descriptor.m_dynamicBufferPoolSize = 4096;
        DynamicDrawSystem second;
        const auto registrationAsserts = [this]
        {
            const std::vector<std::string> asserts = m_trace.Asserts();
            // A search backwards from position 0 can match only at the start of the text, so this
            // counts messages that begin with the phrase, whatever follows it.
            return std::count_if(asserts.begin(), asserts.end(),
                [](const std::string& text) { return text.rfind("Interface 'DynamicDrawInterface' already registered!", 0) == 0; });
        };
        second.Init(descriptor);
        EXPECT_EQ(registrationAsserts(), 1);
        EXPECT_TRUE(second.GetDynamicBuffer(16, 4)) << "it keeps working";

        // Its stop and start again concern nobody else: the registered system stays the one.
        second.Shutdown();
        second.Init(descriptor);
        EXPECT_EQ(DynamicDrawInterface::Get(), &m_system);
        // The total equals the number of refusals, so nothing else has asserted.
        EXPECT_EQ(m_trace.Asserts().size(), static_cast<size_t>(registrationAsserts())) << "only the refusals are reported";

        m_system.Shutdown();
        // The second system is already running here. Init on it does not restart it, but does try
        // again to register.
        second.Init(descriptor);
        EXPECT_EQ(DynamicDrawInterface::Get(), &second) << "a start after its refusal is refused no longer";
        second.Shutdown();
        EXPECT_EQ(DynamicDrawInterface::Get(), nullptr);
    }

    TEST_F(DynamicDrawRecordingTest, AStopEndsTheFrameOfTheContextsItLetsGo)
    {
        // Their owners keep them and may still submit them to views themselves.
        const auto context = SystemContext();
        context->DrawIndexed(Triangle, 3, TriangleIndices, 3, VQ::RHI::IndexFormat::Uint16, context->NewDrawSrg());
        m_system.Shutdown();
        // One reference left: the system has let the context go and the test is its sole owner.
        ASSERT_EQ(context->use_count(), 1u);
        context->FinalizeDrawList();
        EXPECT_TRUE(context->GetDrawList().empty()) << "a draw reads scratch buffers the stop freed";

        const ViewPtr view = ViewDrawing(m_shader->GetDrawListTag());
        // Goes straight from the context to the view without the system, as an owner could do
        // after the stop.
        context->SubmitDrawList(view);
        view->FinalizeDrawLists();
        EXPECT_TRUE(view->GetDrawList(m_shader->GetDrawListTag()).empty());
    }

    // Nobody ends the frames of a context the stop let go: draws its owner goes on recording would pile up for ever.
    TEST_F(DynamicDrawRecordingTest, AContextLetGoByAStopTakesNoMoreDrawsAfterTheNextStart)
    {
        // Made before the stop. The restart uses the same system object, yet the context must not
        // count as one of its contexts again.
        const auto context = SystemContext();
        m_system.Shutdown();
        DynamicDrawSystemDescriptor descriptor;
        descriptor.m_dynamicBufferPoolSize = 4096;
        m_system.Init(descriptor);
        m_trace.Clear();
        for (int frame = 0; frame < 3; ++frame)
        {
            const auto drawSrg = context->NewDrawSrg();
            EXPECT_EQ(drawSrg, nullptr) << "each frame's group would be one more in a pool no frame end resets";
            // The group is null here, but the stop has to be noticed first: a complaint about the
            // missing group would add to the messages.
            context->DrawIndexed(Triangle, 3, TriangleIndices, 3, VQ::RHI::IndexFormat::Uint16, drawSrg);
            m_system.SubmitDrawData(m_scene.get(), { ViewDrawing(m_shader->GetDrawListTag()) });
            m_system.FrameEnd();
        }
        context->FinalizeDrawList();
        EXPECT_EQ(context->GetDrawList().size(), 0u);
        // Three frames with two refused calls each give six refusals, but just one warning.
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "DynamicDrawContext: The dynamic draw system that made this context has stopped; it takes no more draws." });

        // The control case: a context made after the restart records as usual, so the refusals
        // above come from the old context and not from the system.
        const auto served = SystemContext();
        served->DrawIndexed(Triangle, 3, TriangleIndices, 3, VQ::RHI::IndexFormat::Uint16, served->NewDrawSrg());
        served->FinalizeDrawList();
        EXPECT_EQ(served->GetDrawList().size(), 1u) << "a context of the running system draws";
    }

    TEST_F(DynamicDrawRecordingTest, AStopDropsThePacketsOfTheFrameItEnded)
    {
        // One reference here and a second in the system until the stop. The frame is deliberately
        // not ended before it.
        VQ::RHI::Ptr<VQ::RHI::DrawPacket> packet = new VQ::RHI::DrawPacket();
        m_system.AddDrawPacket(m_scene.get(), packet);
        m_system.Shutdown();
        EXPECT_EQ(packet->use_count(), 1u) << "the stopped system still holds a packet of a frame that never ended";

        DynamicDrawSystemDescriptor descriptor;
        descriptor.m_dynamicBufferPoolSize = 4096;
        m_system.Init(descriptor);
        const ViewPtr view = ViewDrawing(m_shader->GetDrawListTag());
        m_system.SubmitDrawData(m_scene.get(), { view });
        // Still 1 after submitting: the restarted system has not found the old packet again and
        // handed it on.
        EXPECT_EQ(packet->use_count(), 1u) << "the started system gave a view a packet from before its stop";
    }

    // A system that goes without a stop lets its contexts go as a stop does: their owners would otherwise record into
    // them every frame for a system that no longer ends their frames.
    TEST_F(DynamicDrawRecordingTest, AContextOfASystemDestroyedWhileStartedTakesNoMoreDraws)
    {
        DynamicDrawSystemDescriptor descriptor;
        descriptor.m_dynamicBufferPoolSize = 4096;
        // Frees the interface, so that the system below can register and be the current one when
        // it is destroyed.
        m_system.Shutdown();
        // Declared outside the block, so the context outlives the system that made it.
        VQ::RHI::Ptr<DynamicDrawContext> orphan;
        {
            DynamicDrawSystem dying;
            dying.Init(descriptor);
            ASSERT_EQ(DynamicDrawInterface::Get(), &dying);
            orphan = dying.CreateDynamicDrawContext();
            orphan->InitShader(m_shader);
            orphan->InitVertexFormat({ { "POSITION", VQ::RHI::Format::R32G32B32_FLOAT }, { "COLOR", VQ::RHI::Format::R8G8B8A8_UNORM } });
            orphan->SetOutputScope(m_scene.get());
            orphan->EndInit();
            ASSERT_TRUE(orphan->IsReady());
            // Recorded while the system lives. Its vertices and indices lie in scratch memory that
            // goes with the system, so the draw must be gone afterwards too.
            orphan->DrawIndexed(Triangle, 3, TriangleIndices, 3, VQ::RHI::IndexFormat::Uint16, orphan->NewDrawSrg());
        }
        // The destructor has to unregister the system as a stop would, or the interface would
        // point at a destroyed object.
        EXPECT_EQ(DynamicDrawInterface::Get(), nullptr);

        // Another system now runs and ends frames, but the orphan is not one of its contexts and
        // must not start recording again because of it.
        m_system.Init(descriptor);
        for (int frame = 0; frame < 3; ++frame)
        {
            orphan->DrawIndexed(Triangle, 3, TriangleIndices, 3, VQ::RHI::IndexFormat::Uint16, orphan->NewDrawSrg());
            m_system.FrameEnd();
        }
        orphan->FinalizeDrawList();
        EXPECT_EQ(orphan->GetDrawList().size(), 0u)
            << "the draw that reads the destroyed system's scratch buffers and those no frame end clears stay";
    }

    // Scratch memory is asked for by the threads that record draws while the frame's owner may stop the system: the
    // allocator they reach must not be freed under them.
    TEST_F(DynamicDrawRecordingTest, BuffersAskedForWhileTheSystemStopsComeFromALiveAllocatorOrNone)
    {
        // Shared between the two threads, hence atomic. They are captured by reference, so the
        // recorder must be joined before they go out of scope.
        std::atomic<int> served{ 0 };
        std::atomic<bool> stopped{ false };
        std::atomic<int> servedAfterStop{ 0 };
        std::atomic<bool> done{ false };
        std::thread recorder(
            [&]
            {
                // A fixed number of rounds, so the thread ends even if the stop comes late.
                for (int round = 0; round < 20000; ++round)
                {
                    // Read before the request: if it is true, Shutdown had already returned, and a
                    // buffer served now is a real failure. Read afterwards, it could blame a
                    // buffer served just before the stop.
                    const bool after = stopped.load();
                    if (m_system.GetDynamicBuffer(16, 4))
                    {
                        ++served;
                        servedAfterStop += after ? 1 : 0;
                    }
                    // Gives the frame's memory back. Without it the pool would run dry after at
                    // most 4096 / 16 = 256 requests. It also puts FrameEnd in competition with
                    // Shutdown.
                    m_system.FrameEnd();
                    // One full round after the stop is enough to show that the system refuses.
                    if (after)
                    {
                        break;
                    }
                }
                done = true;
            });
        // Lets the recorder get going, so the stop falls among its requests. The done flag ends
        // the wait if the thread finishes without reaching 50.
        while (served.load() < 50 && !done.load())
        {
            std::this_thread::yield();
        }
        m_system.Shutdown();
        // Set after Shutdown has returned, not before, since a request during the stop may still
        // be served.
        stopped = true;
        recorder.join();
        EXPECT_GE(served.load(), 50) << "the running system handed out no scratch memory";
        EXPECT_EQ(servedAfterStop.load(), 0) << "a stopped system handed out scratch memory";
    }
} // namespace
