/*
 * Takes ImGui passes through the steps of a frame and checks what they hand to the renderer. Draw
 * data is queued directly or drawn as a window in the pass's context. SetUpFrame then supplies a
 * viewport and returns the number of draw items expected, Compile leaves the draw infos with their
 * buffer views, and BuildCommandList submits a range of them. The steps run in this order, as the
 * later ones use what the earlier ones left. Tick moves the ImGui contexts on to their next frame,
 * so where it is used it comes before the drawing.
 */
#include "ImGuiDrawFixture.h"
#include "ImGuiFrameSteps.h"
#include "ImGuiTestDrawData.h"

#include <ImGui/ImGuiContextScope.h>

#include <imgui_internal.h>

#include <Lumora/RPI.Public/Image/ImageSystemInterface.h>
#include <Lumora/RPI.Public/Image/StreamingImagePool.h>

#include <Lumora/RHI/FrameGraphExecuteContext.h>

#include <RHI/TestBufferPool.h>
#include <RHI/TestQuery.h>

#include <VqCore/Component/TickBus.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <variant>

namespace ImGuiTest
{
    namespace
    {
        //! The bytes a view of a device buffer of the test back end covers.
        template<class View>
        std::vector<uint8_t> Bytes(const View& view)
        {
            const VQ::RHI::DeviceBuffer* buffer = view.GetBuffer()->GetDeviceBuffer(0).get();
            // The cast holds because the fixture runs on the test back end, whose pools let their
            // memory be read.
            const auto& pool = static_cast<const VqTest::Rhi::TestDeviceBufferPool&>(*buffer->GetPool());
            const std::vector<uint8_t> memory = pool.Memory(*buffer);
            // A view that is too long is reported here, before the iterators below could run past
            // the copied memory. The empty result then also fails a comparison with non-empty
            // data.
            if (view.GetByteOffset() + view.GetByteCount() > memory.size())
            {
                ADD_FAILURE() << "the view reaches past its buffer";
                return {};
            }
            return std::vector<uint8_t>(memory.begin() + view.GetByteOffset(), memory.begin() + view.GetByteOffset() + view.GetByteCount());
        }

        // Size counts elements, not bytes: six 16-bit indices give 12 bytes. The result can be
        // compared directly with the bytes of an uploaded view.
        template<class T>
        std::vector<uint8_t> Bytes(const ImVector<T>& values)
        {
            const auto* begin = reinterpret_cast<const uint8_t*>(values.Data);
            return std::vector<uint8_t>(begin, begin + values.Size * sizeof(T));
        }

        // Asking the variant for the indexed kind throws if the draw holds another, so a draw that
        // is not indexed fails the test.
        const VQ::RHI::DrawIndexed& Indexed(const VQ::Render::ImGuiPass::DrawInfo& info)
        {
            return std::get<VQ::RHI::DrawIndexed>(info.m_geometryView.GetDrawArguments());
        }

        // Order is left, top, right, bottom. As a vector, the four edges are compared at once and
        // printed when they differ.
        std::vector<int64_t> Corners(const VQ::RHI::Scissor& scissor)
        {
            return { scissor.m_minX, scissor.m_minY, scissor.m_maxX, scissor.m_maxY };
        }

        //! A one-pixel image of its own, to stand for a user texture.
        VQ::Data::Instance<VQ::RPI::StreamingImage> UserTexture()
        {
            const uint32_t pixel = 0xFF00FF00u;
            // A new random id on each call keeps two textures from being taken for the same image,
            // which the slot tests depend on.
            return VQ::RPI::StreamingImage::CreateFromCpuData(*VQ::RPI::ImageSystemInterface::Get()->GetSystemStreamingPool(),
                VQ::RHI::ImageDimension::Image2D, VQ::RHI::Size(1, 1, 1), VQ::RHI::Format::R8G8B8A8_UNORM, &pixel, sizeof pixel,
                VQ::Uuid::CreateRandom());
        }

        // The id is an untyped pointer and keeps whichever address it is given, so the image is
        // converted to its Image base first.
        ImTextureID Id(const VQ::Data::Instance<VQ::RPI::StreamingImage>& image)
        {
            return static_cast<ImTextureID>(static_cast<VQ::RPI::Image*>(image.get()));
        }

        // The broadcast runs the connected handlers before it returns, so a test can look at the
        // new ImGui frame right after the call.
        void Tick(float deltaTime)
        {
            VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, deltaTime, VQ::ScriptTimePoint());
        }
    } // namespace

    TEST_F(ImGuiDrawTest, InitialisationBindsTheFontAtlasAsTextureZeroAndReportsNothing)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui");
        // The message is built only when the expectation fails, so front() is not reached with an
        // empty list.
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
        const VQ::Data::Instance<VQ::RPI::StreamingImage>& font = pass->GetFontAtlas();
        ASSERT_TRUE(font);
        // ImGui::GetIO reads the current context, so the pass's own must be current for the atlas
        // to be the right one.
        VQ::Render::ImGuiContextScope scope(pass->GetContext());
        const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        EXPECT_EQ(atlas.TexID, static_cast<ImTextureID>(font.get()));
        const VQ::RHI::ImageDescriptor& descriptor = font->GetRHIImage()->GetDescriptor();
        EXPECT_EQ(descriptor.m_size.m_width, static_cast<uint32_t>(atlas.TexWidth));
        EXPECT_EQ(descriptor.m_size.m_height, static_cast<uint32_t>(atlas.TexHeight));
        EXPECT_EQ(descriptor.m_format, VQ::RHI::Format::R8G8B8A8_UNORM_SRGB);
        EXPECT_EQ(ImGui::GetFrameCount(), 1) << "initialisation begins the first ImGui frame";
    }

    TEST_F(ImGuiDrawTest, APassInitialisedBeforeItsShaderWasThereTakesItOnTheNextInitialisation)
    {
        const std::string product = (m_folder / "imgui.vqshader").string();
        // Moves the shader's id to another path, so the path the pass asks for leads nowhere. The
        // first initialisation therefore reports an error and leaves the pass without an atlas.
        m_catalog->AddAt(m_shaderAsset.GetId(), "shaders/notyetbuilt.vqshader", product, VQ::RPI::ShaderAsset::RTTI_Type());
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui");
        ASSERT_FALSE(m_trace.Errors().empty());
        ASSERT_FALSE(pass->GetFontAtlas());
        ImGuiContext* context = pass->GetContext();

        // Puts the entry back under the expected path. The trace is cleared as well, or the error
        // from the first attempt would fail the check below.
        m_catalog->AddAt(m_shaderAsset.GetId(), VQ::Render::ImGuiPass::ShaderPath, product, VQ::RPI::ShaderAsset::RTTI_Type());
        m_trace.Clear();
        BuildAndInitialize(*pass, m_passSystem);
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
        EXPECT_EQ(pass->GetContext(), context) << "the context made the first time is kept";
        ASSERT_TRUE(pass->GetFontAtlas());
        VQ::Render::ImGuiContextScope scope(context);
        EXPECT_EQ(ImGui::GetIO().Fonts->TexID, static_cast<ImTextureID>(pass->GetFontAtlas().get()));
        EXPECT_EQ(ImGui::GetFrameCount(), 1) << "the frame the first initialisation could not begin";
    }

    TEST_F(ImGuiDrawTest, APassInitialisedWithinATickBeginsOneFrameInIt)
    {
        // Made before the tick, initialised within it between the frame's end and its start (a scene activated by a
        // game handler processes its passes there): the frame initialisation begins is the tick's one.
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = CreateImGuiPass("ImGui", false);
        m_passes.push_back(pass);
        // A tick handler whose order, 100, decides where in the tick the pass is initialised.
        struct Initialiser : VQ::TickBus::Handler
        {
            std::function<void()> m_initialise;
            int GetTickOrder() override { return 100; }
            void OnTick(float, VQ::ScriptTimePoint) override { m_initialise(); }
        } initialiser;
        // Set before connecting, since calling an empty function would throw. It disconnects
        // itself first, so that it runs once and is off the bus before the local object goes away.
        initialiser.m_initialise = [&] {
            initialiser.BusDisconnect();
            BuildAndInitialize(*pass, m_passSystem);
        };
        initialiser.BusConnect();
        Tick(0.016f);
        ASSERT_TRUE(pass->GetContext());
        VQ::Render::ImGuiContextScope scope(pass->GetContext());
        EXPECT_EQ(ImGui::GetFrameCount(), 1);
        // The frame count alone would not show which time step the frame was given; the delta
        // shows that it is this tick's.
        EXPECT_FLOAT_EQ(ImGui::GetIO().DeltaTime, 0.016f);
    }

    TEST_F(ImGuiDrawTest, TwoPassesHaveTheirOwnContextsButShareOneFontTexture)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> first = MakePass("First");
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> second = MakePass("Second");
        EXPECT_NE(first->GetContext(), second->GetContext());
        ASSERT_TRUE(first->GetFontAtlas());
        EXPECT_EQ(second->GetFontAtlas().get(), first->GetFontAtlas().get());
        // Copied out of the first context, because the scope that makes that context current ends
        // before the second one is examined.
        ImVec2 firstSize;
        {
            VQ::Render::ImGuiContextScope scope(first->GetContext());
            firstSize = ImVec2(static_cast<float>(ImGui::GetIO().Fonts->TexWidth), static_cast<float>(ImGui::GetIO().Fonts->TexHeight));
        }
        {
            VQ::Render::ImGuiContextScope scope(second->GetContext());
            EXPECT_EQ(ImGui::GetIO().Fonts->TexID, static_cast<ImTextureID>(first->GetFontAtlas().get()));
            EXPECT_EQ(ImGui::GetIO().Fonts->TexWidth, firstSize.x) << "the reusing atlas has the shared texture's layout";
            EXPECT_EQ(ImGui::GetIO().Fonts->TexHeight, firstSize.y);
        }
        EXPECT_TRUE(m_trace.Errors().empty());

        // Once no pass holds it, the texture goes, and the next pass makes a new one without a complaint.
        m_passes.clear();
        // MakePass left references in the fixture as well as in these locals. Both sets have to
        // go, or the passes would live on and hold the texture.
        first = nullptr;
        second = nullptr;
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> third = MakePass("Third");
        EXPECT_TRUE(third->GetFontAtlas());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(ImGuiDrawTest, EveryCommandOfEveryQueuedDrawDataBecomesOneDrawOverOneUpload)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui");
        DrawLists lists;
        // A frame of 200 by 100 pixels; the second command's clip rectangle reaches past its right and bottom edges.
        std::vector<ImDrawList*> own{ lists.Add(4, { { 6 }, { 3, nullptr, ImVec4(10.7f, 20.2f, 250, 130) } }), lists.Add(3, { { 3 } }) };
        std::vector<ImDrawList*> queued{ lists.Add(5, { { 9, nullptr, ImVec4(1, 2, 30, 40) } }) };
        // Makes the vertices tell their origin: the position holds the index within the list, and
        // the colour holds the list's vertex count of 4, 3 or 5. Lists uploaded in the wrong
        // order, or one uploaded twice, then give different bytes.
        for (ImDrawList* list : { own[0], own[1], queued[0] })
        {
            for (int v = 0; v < list->VtxBuffer.Size; ++v)
            {
                list->VtxBuffer[v].pos = ImVec2(static_cast<float>(v), 1.0f);
                list->VtxBuffer[v].col = 0xFF000000u + static_cast<ImU32>(list->VtxBuffer.Size);
            }
        }
        // Two calls before a single frame: the second must add to the queue and not replace what
        // the first one put there.
        pass->RenderImguiDrawData(DrawLists::Data(own));
        pass->RenderImguiDrawData(DrawLists::Data(queued));

        EXPECT_EQ(SetUpFrame(*pass, VQ::RHI::Viewport(0, 200, 0, 100)), 4u) << "the frame graph expects one item per command";
        Compile(*pass);
        const auto& draws = pass->GetDrawInfos();
        ASSERT_EQ(draws.size(), 4u);
        // The third command starts a new list, so its vertex offset is 4; the fourth starts at
        // vertex 4 + 3 = 7 and index 6 + 3 + 3 = 12. The clip rectangle from 10.7, 20.2 to 250,
        // 130 is cut to whole pixels and to the frame, giving 10, 20, 200, 100.
        const struct
        {
            uint32_t indexCount, indexOffset;
            int32_t vertexOffset;
            VQ::RHI::Scissor scissor;
        } expected[] = {
            { 6, 0, 0, VQ::RHI::Scissor(0, 0, 100, 100) },
            { 3, 6, 0, VQ::RHI::Scissor(10, 20, 200, 100) },
            { 3, 9, 4, VQ::RHI::Scissor(0, 0, 100, 100) },
            { 9, 12, 7, VQ::RHI::Scissor(1, 2, 30, 40) },
        };
        for (size_t i = 0; i < draws.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(Indexed(draws[i]).m_indexCount, expected[i].indexCount);
            EXPECT_EQ(Indexed(draws[i]).m_indexOffset, expected[i].indexOffset);
            EXPECT_EQ(Indexed(draws[i]).m_vertexOffset, expected[i].vertexOffset);
            EXPECT_EQ(Corners(draws[i].m_scissor), Corners(expected[i].scissor));
            EXPECT_EQ(draws[i].m_instanceArguments.m_instanceCount, 1u);
            EXPECT_EQ(draws[i].m_instanceArguments.m_instanceOffset, 0u) << "no texture draws with the font atlas";
        }

        // One index and one vertex upload for all lists, in order; the instance stream holds the slot numbers.
        const VQ::RHI::IndexBufferView& indices = *draws[0].m_geometryView.GetIndexBufferView();
        EXPECT_EQ(indices.GetIndexFormat(), VQ::RHI::IndexFormat::Uint16);
        // The lists are joined byte for byte. Indices stay relative to their own list and are not
        // rewritten, because the vertex offset of each draw supplies the base.
        std::vector<uint8_t> allIndices, allVertices;
        for (ImDrawList* list : { own[0], own[1], queued[0] })
        {
            const std::vector<uint8_t> i = Bytes(list->IdxBuffer), v = Bytes(list->VtxBuffer);
            allIndices.insert(allIndices.end(), i.begin(), i.end());
            allVertices.insert(allVertices.end(), v.begin(), v.end());
        }
        EXPECT_EQ(Bytes(indices), allIndices);
        // Taken from the last draw on purpose: its views must still cover the whole upload from
        // the first list on, not just its own part.
        const auto& streams = draws[3].m_geometryView.GetStreamBufferViews();
        ASSERT_EQ(streams.size(), 2u);
        // An ImGui vertex is two floats of position, two of texture coordinates and a 32-bit
        // colour: 8 + 8 + 4 bytes.
        EXPECT_EQ(streams[0].GetByteStride(), 20u);
        EXPECT_EQ(Bytes(streams[0]), allVertices);
        EXPECT_EQ(streams[1].GetByteStride(), 4u);
        // Element k holds the number k, so a draw of one instance at offset 2 reads texture slot
        // 2. This is how one buffer serves draws with different textures.
        std::vector<uint32_t> slots(16);
        const std::vector<uint8_t> instanceBytes = Bytes(streams[1]);
        ASSERT_EQ(instanceBytes.size(), 64u);
        std::memcpy(slots.data(), instanceBytes.data(), 64);
        for (uint32_t k = 0; k < 16; ++k)
        {
            EXPECT_EQ(slots[k], k);
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(ImGuiDrawTest, QueuedDrawDataWhoseTotalsFallShortOfItsListsIsUploadedWhole)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui");
        DrawLists lists;
        std::vector<ImDrawList*> one{ lists.Add(40, { { 300 } }) };
        ImDrawData data = DrawLists::Data(one);
        // The totals now claim one vertex and one index, while the list holds 40 and 300. An index
        // upload sized by them would have 2 bytes instead of 600, so the sizes must come from the
        // lists themselves.
        data.TotalVtxCount = 1;
        data.TotalIdxCount = 1;
        pass->RenderImguiDrawData(data);
        EXPECT_EQ(SetUpFrame(*pass, VQ::RHI::Viewport(0, 200, 0, 100)), 1u);
        Compile(*pass);
        ASSERT_EQ(pass->GetDrawInfos().size(), 1u);
        const VQ::Render::ImGuiPass::DrawInfo& draw = pass->GetDrawInfos()[0];
        EXPECT_EQ(Bytes(*draw.m_geometryView.GetIndexBufferView()), Bytes(one[0]->IdxBuffer));
        EXPECT_EQ(Bytes(draw.m_geometryView.GetStreamBufferViews()[0]), Bytes(one[0]->VtxBuffer));
    }

    TEST_F(ImGuiDrawTest, DrawDataNoFrameDrewIsDroppedWhenTheNextFrameStarts)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui");
        DrawLists lists;
        std::vector<ImDrawList*> one{ lists.Add(3, { { 3 } }) };
        // Queued in a frame that did not render the pass (its pipeline skipped it): its lists are that frame's only,
        // and are kept alive here just so that a later draw of them is seen rather than read from freed memory.
        pass->RenderImguiDrawData(DrawLists::Data(one));
        // The tick begins a new ImGui frame, and with it the queue from the frame before is
        // emptied. The estimate must drop to zero too, not just the draws.
        Tick(0.016f);
        EXPECT_EQ(SetUpFrame(*pass, VQ::RHI::Viewport(0, 200, 0, 100)), 0u) << "the frame before's draw data is not drawn";
        Compile(*pass);
        EXPECT_TRUE(pass->GetDrawInfos().empty());

        // Queued in the frame that renders the pass, it is drawn in it.
        Tick(0.016f);
        // The order is the reverse of the first half: the tick comes first and the queueing after
        // it, so the data belongs to the frame being rendered.
        pass->RenderImguiDrawData(DrawLists::Data(one));
        EXPECT_EQ(SetUpFrame(*pass, VQ::RHI::Viewport(0, 200, 0, 100)), 1u);
        Compile(*pass);
        EXPECT_EQ(pass->GetDrawInfos().size(), 1u);
    }

    TEST_F(ImGuiDrawTest, TheProjectionMapsTheViewportOntoClipSpace)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui");
        // The matrix is already in the group after this step, so nothing has to be queued or
        // compiled here.
        SetUpFrame(*pass, VQ::RHI::Viewport(0, 200, 0, 100));
        VQ::RHI::ShaderInputNameIndex index("m_projectionMatrix");
        const std::span<const uint8_t> raw = pass->GetShaderResourceGroup()->GetConstantRaw(index);
        // Guards the copy below, which reads 64 bytes whatever the span's length.
        ASSERT_EQ(raw.size(), 64u);
        float rows[16];
        std::memcpy(rows, raw.data(), 64);
        // Stored row by row. The x scale is 2 / 200 = 0.01 with offset -1, and the y scale is -2 /
        // 100 = -0.02 with offset 1, as ImGui's y runs downwards. Pixel 0, 0 thus lands on -1, 1
        // and pixel 200, 100 on 1, -1, while a depth of 0 becomes 0.5.
        const float expected[16] = { 0.01f, 0, 0, -1, 0, -0.02f, 0, 1, 0, 0, 0.5f, 0.5f, 0, 0, 0, 1 };
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_FLOAT_EQ(rows[i], expected[i]) << i;
        }
    }

    // The viewport's corners come from the pass's data or its parent; an extent that is negative, not a number or past
    // 32 bits is no size, and converting it to one is undefined (it came out as the low bits of a huge number).
    TEST_F(ImGuiDrawTest, AViewportWithoutASizeGivesTheSmallestDisplay)
    {
        // Viewport takes left, right, top and bottom, so the first case has extents of -200 and
        // -100. The second, 1e12, is far above 4294967295, the largest 32-bit count.
        const struct
        {
            const char* name;
            VQ::RHI::Viewport viewport;
        } cases[] = {
            { "inverted", VQ::RHI::Viewport(200, 0, 100, 0) },
            { "past 32 bits", VQ::RHI::Viewport(0, 1e12f, 0, 1e12f) },
            { "not a number", VQ::RHI::Viewport(0, std::nanf(""), 0, std::nanf("")) },
        };
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui");
        for (const auto& c : cases)
        {
            // The cases share one pass, so each display size is read straight after the viewport
            // that produced it.
            SetUpFrame(*pass, c.viewport);
            VQ::Render::ImGuiContextScope scope(pass->GetContext());
            EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 1.0f) << c.name;
            EXPECT_EQ(ImGui::GetIO().DisplaySize.y, 1.0f) << c.name;
        }
    }

    TEST_F(ImGuiDrawTest, UserTexturesGetOneSlotEachAndAreBoundThere)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui");
        const auto a = UserTexture();
        const auto b = UserTexture();
        ASSERT_TRUE(a && b);
        const ImTextureID font = static_cast<ImTextureID>(pass->GetFontAtlas().get());
        DrawLists lists;
        // The atlas is placed between the user textures to show that it uses up no slot: a takes
        // 1, the atlas stays at 0, b takes 2 and not 3, and the second use of a finds 1 again.
        std::vector<ImDrawList*> one{ lists.Add(3, { { 3, Id(a) }, { 3, font }, { 3, Id(b) }, { 3, Id(a) } }) };
        pass->RenderImguiDrawData(DrawLists::Data(one));
        SetUpFrame(*pass, VQ::RHI::Viewport(0, 200, 0, 100));
        Compile(*pass);
        const auto& draws = pass->GetDrawInfos();
        ASSERT_EQ(draws.size(), 4u);
        const uint32_t slots[] = { 1, 0, 2, 1 };
        for (size_t i = 0; i < draws.size(); ++i)
        {
            EXPECT_EQ(draws[i].m_instanceArguments.m_instanceOffset, slots[i]) << i;
        }
        VQ::RHI::ShaderInputNameIndex textures("m_textures");
        const auto& group = *pass->GetShaderResourceGroup();
        EXPECT_EQ(group.GetImage(textures, 0).get(), pass->GetFontAtlas().get());
        EXPECT_EQ(group.GetImage(textures, 1).get(), a.get());
        EXPECT_EQ(group.GetImage(textures, 2).get(), b.get());
        // Slots past the last texture in use stay empty and are not filled with the atlas.
        EXPECT_FALSE(group.GetImage(textures, 3));
    }

    TEST_F(ImGuiDrawTest, ASixteenthUserTextureDrawsWithTheFontAtlasAndTheFifteenOthersAreBound)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui");
        // Holds the images for the whole test, since an ImTextureID is a bare pointer and keeps
        // nothing alive.
        std::vector<VQ::Data::Instance<VQ::RPI::StreamingImage>> textures;
        std::vector<Command> commands;
        // The atlas has slot 0, so texture i goes to slot i + 1. Number 14 takes slot 15, the last
        // one, and number 15 falls back to slot 0.
        for (int i = 0; i < 16; ++i)
        {
            textures.push_back(UserTexture());
            commands.push_back({ 3, Id(textures.back()) });
        }
        DrawLists lists;
        std::vector<ImDrawList*> one{ lists.Add(3, commands) };
        pass->RenderImguiDrawData(DrawLists::Data(one));
        SetUpFrame(*pass, VQ::RHI::Viewport(0, 200, 0, 100));
        Compile(*pass);
        const auto& draws = pass->GetDrawInfos();
        ASSERT_EQ(draws.size(), 16u);
        EXPECT_EQ(draws[14].m_instanceArguments.m_instanceOffset, 15u);
        EXPECT_EQ(draws[15].m_instanceArguments.m_instanceOffset, 0u);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "ImGuiPass: The maximum number of textures ImGui can render per frame is 15" });
        VQ::RHI::ShaderInputNameIndex slots("m_textures");
        const auto& group = *pass->GetShaderResourceGroup();
        EXPECT_EQ(group.GetImage(slots, 0).get(), pass->GetFontAtlas().get());
        // Looks at the bound images themselves: the texture that found no slot must not have
        // pushed out any of the fifteen before it.
        for (uint32_t slot = 1; slot < 16; ++slot)
        {
            EXPECT_EQ(group.GetImage(slots, slot).get(), textures[slot - 1].get()) << slot;
        }
    }

    TEST_F(ImGuiDrawTest, TheCommandListGetsTheViewportTheGroupAndOneDrawPerItemOfItsRange)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui");
        DrawLists lists;
        std::vector<ImDrawList*> one{ lists.Add(3, { { 3 }, { 3 }, { 3 } }) };
        pass->RenderImguiDrawData(DrawLists::Data(one));
        SetUpFrame(*pass, VQ::RHI::Viewport(0, 200, 0, 100));
        Compile(*pass);

        VqTest::Rhi::TestCommandList commandList;
        VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
        descriptor.m_commandList = &commandList;
        // The end of the range is exclusive, so 1 to 3 means items 1 and 2. Item 0 is left out to
        // show that the pass submits the part it is asked for and not its whole list.
        descriptor.m_submitRange = { 1, 3 };
        pass->BuildCommandList(VQ::RHI::FrameGraphExecuteContext(descriptor));
        // The viewport and the group have to come before the first draw, as a command list needs
        // that state even when its range starts in the middle. The 4 is the binding slot given to
        // the group in the fixture's shader.
        EXPECT_EQ(commandList.m_calls, (std::vector<std::string>{ "Viewport 200x100", "DrawSrg 4", "Submit 1", "Submit 2" }));
        ASSERT_EQ(commandList.m_draws.size(), 2u);
        for (uint32_t i = 0; i < 2; ++i)
        {
            const VQ::RHI::DeviceDrawItem& item = commandList.m_draws[i];
            // Shifted by one because the submitted range starts at item 1.
            const VQ::Render::ImGuiPass::DrawInfo& info = pass->GetDrawInfos()[i + 1];
            EXPECT_EQ(item.m_geometryView, info.m_geometryView.GetDeviceGeometryView(0));
            ASSERT_EQ(item.m_streamIndices.Size(), 2u);
            EXPECT_EQ(item.m_streamIndices.GetIndex(1), 1u);
            EXPECT_NE(item.m_pipelineState, nullptr);
            ASSERT_EQ(item.m_scissorsCount, 1u);
            // The item points at the scissor inside the draw info and holds no copy, so the draw
            // infos must stay in place until the command list is done with them.
            EXPECT_EQ(item.m_scissors, &info.m_scissor);
        }
    }

    // ImGui refuses to begin a frame whose smallest window is under one pixel; a small size scale must not get it there.
    TEST_F(ImGuiDrawTest, ASmallSizeScaleStillLetsEveryFrameBegin)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui");
        Tick(0.016f);
        // Both changes fall between two ticks. ImGui's default smallest window is 32 pixels, which
        // at a scale of 0.01 would come to 0.32, under the limit of one.
        m_system.SetGlobalSizeScale(0.5f);
        m_system.SetGlobalSizeScale(0.01f);
        Tick(0.016f);
        VQ::Render::ImGuiContextScope scope(pass->GetContext());
        EXPECT_GE(ImGui::GetStyle().WindowMinSize.x, 1.0f);
        EXPECT_GE(ImGui::GetStyle().WindowMinSize.y, 1.0f);
        // The flag is set by ImGui::NewFrame and cleared when the frame ends, so it shows that the
        // last tick left a frame open.
        EXPECT_TRUE(pass->GetContext()->WithinFrameScope) << "the tick began no frame";
    }

    // 16-bit indices reach 65536 vertices of a list; a window drawing more must still draw every one of them.
    TEST_F(ImGuiDrawTest, AWindowOfMoreVerticesThanSixteenBitIndicesReachDrawsEveryVertex)
    {
        // The fixture's pool cannot hold this test's upload: 17000 rectangles have 68000 vertices
        // of 20 bytes, or 1360000 bytes, besides their indices. A pool of 4194304 can. The system
        // is restarted before the pass is made, so the pass never meets the smaller one.
        m_dynamicDraw.Shutdown();
        VQ::RPI::DynamicDrawSystemDescriptor bigger;
        bigger.m_dynamicBufferPoolSize = 1 << 22;
        m_dynamicDraw.Init(bigger);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui");
        uint32_t estimate = 0;
        // A new window shows from its second frame.
        for (int frame = 0; frame < 2; ++frame)
        {
            Tick(0.016f);
            {
                VQ::Render::ImGuiContextScope scope(pass->GetContext());
                ImGui::Begin("Window");
                ImDrawList* list = ImGui::GetWindowDrawList();
                // 17000 rectangles of four vertices each, every one at its own place.
                for (int i = 0; i < 17000; ++i)
                {
                    // Lays the rectangles out a hundred to a row: number 250 has its corner at 50,
                    // 2. Being half a unit wide, neighbours do not touch.
                    const ImVec2 corner(static_cast<float>(i % 100), static_cast<float>(i / 100));
                    list->AddRectFilled(corner, ImVec2(corner.x + 0.5f, corner.y + 0.5f), IM_COL32_WHITE);
                }
                ImGui::End();
            }
            estimate = SetUpFrame(*pass, VQ::RHI::Viewport(0, 640, 0, 480));
            Compile(*pass);
        }
        ASSERT_GT(estimate, 0u);
        const auto& draws = pass->GetDrawInfos();
        ASSERT_FALSE(draws.empty());
        const std::vector<uint8_t> indexBytes = Bytes(*draws[0].m_geometryView.GetIndexBufferView());
        const std::vector<uint8_t> vertexBytes = Bytes(draws[0].m_geometryView.GetStreamBufferViews()[0]);
        const size_t vertexCount = vertexBytes.size() / sizeof(ImDrawVert);
        // The 68000 vertices of the rectangles are exceeded because the window adds some of its
        // own.
        ASSERT_GT(vertexCount, 68000u);
        std::vector<bool> drawn(vertexCount, false);
        for (const auto& info : draws)
        {
            const VQ::RHI::DrawIndexed& indexed = Indexed(info);
            // Follows each index as a draw would, adding the vertex offset to the 16-bit value. An
            // index ends at 65535, so vertex 68000 can be reached only by a draw with an offset,
            // for example 65000 plus index 3000.
            for (uint32_t k = indexed.m_indexOffset; k < indexed.m_indexOffset + indexed.m_indexCount; ++k)
            {
                ImDrawIdx index = 0;
                std::memcpy(&index, indexBytes.data() + k * sizeof(ImDrawIdx), sizeof(index));
                const size_t vertex = static_cast<size_t>(indexed.m_vertexOffset) + index;
                // Stops the test before a vertex outside the upload would be written past the end
                // of the flags.
                ASSERT_LT(vertex, vertexCount);
                drawn[vertex] = true;
            }
        }
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), false), 0) << "vertices past the 16-bit range are never drawn";
    }

    TEST_F(ImGuiDrawTest, AFrameWithoutImGuiWindowsDrawsNothingAndOneWithAWindowDrawsIt)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui");
        // Runs one frame from tick to command list and returns how many draws were submitted, so
        // the calls below differ only in whether a window is drawn.
        const auto frame = [&pass](bool withWindow)
        {
            Tick(0.016f);
            if (withWindow)
            {
                // Covers just the window's own calls. The scope has ended before the pass is set
                // up, so the pass has to select its context by itself.
                VQ::Render::ImGuiContextScope scope(pass->GetContext());
                ImGui::Begin("Window");
                ImGui::Text("Hello");
                ImGui::End();
            }
            const uint32_t estimate = SetUpFrame(*pass, VQ::RHI::Viewport(0, 640, 0, 480));
            Compile(*pass);
            VqTest::Rhi::TestCommandList commandList;
            VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
            descriptor.m_commandList = &commandList;
            // Submits the full estimate. The check that it equals the number of draw infos matters
            // here, since a larger estimate would ask for items that do not exist.
            descriptor.m_submitRange = { 0, estimate };
            pass->BuildCommandList(VQ::RHI::FrameGraphExecuteContext(descriptor));
            EXPECT_EQ(estimate, pass->GetDrawInfos().size());
            return commandList.m_draws.size();
        };
        EXPECT_EQ(frame(false), 0u);
        frame(true) /* a new window that fits its content shows from its second frame */;
        EXPECT_GT(frame(true), 0u);
        for (const auto& info : pass->GetDrawInfos())
        {
            EXPECT_EQ(info.m_instanceArguments.m_instanceOffset, 0u) << "the window's text draws with the font atlas";
        }
        // The context still remembers the window, but without a Begin in this frame it must not be
        // drawn again.
        EXPECT_EQ(frame(false), 0u);
        // No context was current outside the scopes, so after several whole frames none may be
        // left behind.
        EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    }
} // namespace ImGuiTest
