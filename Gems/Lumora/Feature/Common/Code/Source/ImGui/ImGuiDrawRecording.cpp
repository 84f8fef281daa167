#include <ImGui/ImGuiDrawRecording.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <limits>

namespace VQ::Render
{
    uint32_t ImGuiTextureSlots::SlotFor(ImTextureID texture, ImTextureID fontTexture)
    {
        if (!texture || texture == fontTexture)
        {
            return 0;
        }
        if (auto found = m_slots.find(texture); found != m_slots.end())
        {
            return found->second;
        }
        if (m_slots.size() >= ImGuiMaxUserTextures)
        {
            VQ_Warning("ImGuiPass", false, "The maximum number of textures ImGui can render per frame is %d", static_cast<int>(ImGuiMaxUserTextures));
            return 0;
        }
        const uint32_t slot = static_cast<uint32_t>(m_slots.size()) + 1;
        m_slots.emplace(texture, slot);
        return slot;
    }

    VQ::RHI::Scissor ImGuiScissorFromClipRect(const ImVec4& clipRect, uint32_t viewportWidth, uint32_t viewportHeight)
    {
        // Every edge is clamped into [0, viewport size] while still a float and only then truncated: a float beyond 32 bits
        // (or NaN) has no integer value, a negative edge is no valid scissor, and a near edge past the viewport would
        // leave the near edge beyond the far one. A NaN edge clips everything.
        auto edge = [](float value, uint32_t limit)
        {
            if (!(value > 0.0f))
            {
                return int32_t(0);
            }
            const double bound = static_cast<double>(std::min<uint32_t>(limit, static_cast<uint32_t>(std::numeric_limits<int32_t>::max())));
            return static_cast<int32_t>(std::min(static_cast<double>(value), bound));
        };
        VQ::RHI::Scissor scissor;
        scissor.m_minX = edge(clipRect.x, viewportWidth);
        scissor.m_minY = edge(clipRect.y, viewportHeight);
        scissor.m_maxX = edge(clipRect.z, viewportWidth);
        scissor.m_maxY = edge(clipRect.w, viewportHeight);
        return scissor;
    }

    VQStd::vector<ImGuiDrawCommand> RecordImGuiDrawCommands(const VQStd::vector<ImDrawData>& drawData,
        ImTextureID fontTexture, uint32_t viewportWidth, uint32_t viewportHeight, ImGuiTextureSlots& textureSlots)
    {
        VQStd::vector<ImGuiDrawCommand> commands;
        uint32_t vertexBase = 0;
        uint32_t indexOffset = 0;
        for (const ImDrawData& data : drawData)
        {
            for (int listIndex = 0; listIndex < data.CmdListsCount; ++listIndex)
            {
                const ImDrawList* list = data.CmdLists[listIndex];
                for (const ImDrawCmd& command : list->CmdBuffer)
                {
                    VQ_Assert(command.UserCallback == nullptr, "ImGui UserCallbacks are not supported by the ImGui Pass");
                    ImGuiDrawCommand draw;
                    draw.m_indexCount = command.ElemCount;
                    draw.m_indexOffset = indexOffset;
                    // A list past the reach of 16-bit indices counts them from its command's first vertex.
                    draw.m_vertexOffset = vertexBase + command.VtxOffset;
                    draw.m_textureSlot = textureSlots.SlotFor(command.TextureId, fontTexture);
                    draw.m_scissor = ImGuiScissorFromClipRect(command.ClipRect, viewportWidth, viewportHeight);
                    commands.push_back(draw);
                    indexOffset += command.ElemCount;
                }
                vertexBase += static_cast<uint32_t>(list->VtxBuffer.Size);
            }
        }
        return commands;
    }
} // namespace VQ::Render
