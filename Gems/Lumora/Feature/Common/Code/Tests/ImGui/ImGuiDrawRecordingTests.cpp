/*
 * Tests the step that flattens queued ImGui draw data into a list of draw commands, without a pass
 * or a renderer. Hand-made lists go in, and the offsets, texture slots and scissors that come out
 * are compared with values worked out by hand. The draw data refers to its lists by pointer, so
 * the lists stay in a local until the recording is done.
 */
#include "ImGuiTestDrawData.h"

#include <ImGui/ImGuiDrawRecording.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
    using VQ::Render::ImGuiDrawCommand;
    using VQ::Render::ImGuiTextureSlots;
    using VQ::Render::RecordImGuiDrawCommands;

    // A made-up id that points at nothing: recording may compare it but must not follow it.
    ImTextureID Texture(uintptr_t n)
    {
        return reinterpret_cast<ImTextureID>(n);
    }

    // Index offsets grow by the index count of each command, vertex offsets by the vertex count of
    // each list. The second draw data starts after 6 + 3 + 9 = 18 indices and 4 + 5 = 9 vertices,
    // and both its commands share vertex offset 9.
    TEST(ImGuiDrawRecording, OffsetsRunOverEveryListOfEveryQueuedDrawDataInOrder)
    {
        ImGuiTest::DrawLists lists;
        std::vector<ImDrawList*> first{ lists.Add(4, { { 6 }, { 3 } }), lists.Add(5, { { 9 } }) };
        std::vector<ImDrawList*> second{ lists.Add(7, { { 12 }, { 3 } }) };
        const VQStd::vector<ImDrawData> drawData{ ImGuiTest::DrawLists::Data(first), ImGuiTest::DrawLists::Data(second) };

        ImGuiTextureSlots slots;
        const VQStd::vector<ImGuiDrawCommand> commands = RecordImGuiDrawCommands(drawData, nullptr, 100, 100, slots);

        const struct
        {
            uint32_t m_count, m_indexOffset, m_vertexOffset;
        } expected[] = { { 6, 0, 0 }, { 3, 6, 0 }, { 9, 9, 4 }, { 12, 18, 9 }, { 3, 30, 9 } };
        ASSERT_EQ(commands.size(), std::size(expected));
        for (size_t i = 0; i < commands.size(); ++i)
        {
            EXPECT_EQ(commands[i].m_indexCount, expected[i].m_count) << i;
            EXPECT_EQ(commands[i].m_indexOffset, expected[i].m_indexOffset) << i;
            EXPECT_EQ(commands[i].m_vertexOffset, expected[i].m_vertexOffset) << i;
        }
    }

    TEST(ImGuiDrawRecording, NoDrawDataRecordsNothing)
    {
        ImGuiTextureSlots slots;
        EXPECT_TRUE(RecordImGuiDrawCommands({}, nullptr, 100, 100, slots).empty());
    }

    TEST(ImGuiDrawRecording, ATextureKeepsItsSlotAndASixteenthTextureDrawsWithTheFontAtlas)
    {
        // Has to exist before the recording, so that it collects the warning checked at the end.
        VqTest::RecordingTrace trace;
        const ImTextureID font = Texture(0x1000);
        std::vector<ImGuiTest::Command> commands{ { 3, nullptr }, { 3, font }, { 3, Texture(1) }, { 3, Texture(2) }, { 3, Texture(1) } };
        // Five commands precede these, so texture t is command t + 2: texture 15 is command 17 and
        // takes the last slot, and texture 16 is command 18 and finds none free.
        for (uintptr_t t = 3; t <= 16; ++t)
        {
            commands.push_back({ 3, Texture(t) });
        }
        ImGuiTest::DrawLists lists;
        std::vector<ImDrawList*> one{ lists.Add(3, commands) };
        ImGuiTextureSlots slots;
        const VQStd::vector<ImGuiDrawCommand> recorded = RecordImGuiDrawCommands({ ImGuiTest::DrawLists::Data(one) }, font, 100, 100, slots);

        ASSERT_EQ(recorded.size(), commands.size());
        EXPECT_EQ(recorded[0].m_textureSlot, 0u) << "no texture";
        EXPECT_EQ(recorded[1].m_textureSlot, 0u) << "the font atlas";
        EXPECT_EQ(recorded[2].m_textureSlot, 1u);
        EXPECT_EQ(recorded[3].m_textureSlot, 2u);
        EXPECT_EQ(recorded[4].m_textureSlot, 1u) << "a texture used again keeps its slot";
        EXPECT_EQ(recorded[17].m_textureSlot, 15u) << "the fifteenth distinct texture";
        EXPECT_EQ(recorded[18].m_textureSlot, 0u) << "the sixteenth distinct texture";
        // The atlas in slot 0 is not counted here, so a full table has 15 entries.
        EXPECT_EQ(slots.GetSlots().size(), 15u);
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "ImGuiPass: The maximum number of textures ImGui can render per frame is 15" }));
    }

    TEST(ImGuiDrawRecording, ScissorsAreTheClipRectangleClampedToTheViewport)
    {
        // Fractions are cut off, so 10.7 becomes 10 and 50.9 becomes 50. A rectangle wholly past
        // the viewport collapses to an empty scissor at the corner 640, 480, and an edge that is
        // not a number becomes 0.
        const struct
        {
            ImVec4 m_clip;
            int32_t m_minX, m_minY, m_maxX, m_maxY;
        } cases[] = {
            { ImVec4(10.7f, 20.2f, 50.9f, 60.5f), 10, 20, 50, 60 },
            { ImVec4(0, 0, 5000, 4000), 0, 0, 640, 480 },
            { ImVec4(0, 0, -20, -1), 0, 0, 0, 0 },
            // Edges outside the viewport or beyond what 32 bits hold are clamped into it, never converted as they are.
            { ImVec4(-8192, -8192, 8192, 8192), 0, 0, 640, 480 },
            { ImVec4(0, 0, INFINITY, 1e20f), 0, 0, 640, 480 },
            { ImVec4(3e9f, 5e9f, 3e9f, 5e9f), 640, 480, 640, 480 },
            { ImVec4(700, 500, 800, 600), 640, 480, 640, 480 },
            { ImVec4(NAN, NAN, NAN, NAN), 0, 0, 0, 0 },
        };
        for (const auto& c : cases)
        {
            const VQ::RHI::Scissor scissor = VQ::Render::ImGuiScissorFromClipRect(c.m_clip, 640, 480);
            EXPECT_EQ(scissor.m_minX, c.m_minX) << c.m_clip.x;
            EXPECT_EQ(scissor.m_minY, c.m_minY) << c.m_clip.y;
            EXPECT_EQ(scissor.m_maxX, c.m_maxX) << c.m_clip.z;
            EXPECT_EQ(scissor.m_maxY, c.m_maxY) << c.m_clip.w;
        }
    }

    TEST(ImGuiDrawRecording, AUserCallbackIsReportedAndNeverCalled)
    {
        VqTest::RecordingTrace trace;
        // Static, because a lambda that captures nothing is needed to convert to ImGui's plain
        // function pointer, and it still has to reach the counter.
        static int calls = 0;
        ImGuiTest::DrawLists lists;
        std::vector<ImDrawList*> one{ lists.Add(3, { { 3 } }) };
        one[0]->CmdBuffer[0].UserCallback = [](const ImDrawList*, const ImDrawCmd*) { ++calls; };
        ImGuiTextureSlots slots;
        // The command is still recorded as an ordinary draw; the callback costs one assert and
        // nothing else.
        EXPECT_EQ(RecordImGuiDrawCommands({ ImGuiTest::DrawLists::Data(one) }, nullptr, 100, 100, slots).size(), 1u);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(trace.Asserts().size(), 1u);
    }
} // namespace
