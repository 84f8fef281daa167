#include <ImGui/ImGuiDrawRecording.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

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
        // A far edge left of or above the origin clips everything: it becomes 0 rather than wrapping to the
        // viewport's size as an unsigned value would.
        auto farEdge = [](float edge, uint32_t limit)
        {
            const int32_t value = static_cast<int32_t>(edge);
            return value <= 0 ? 0 : static_cast<int32_t>(std::min(static_cast<uint32_t>(value), limit));
        };
        VQ::RHI::Scissor scissor;
        scissor.m_minX = static_cast<int32_t>(clipRect.x);
        scissor.m_minY = static_cast<int32_t>(clipRect.y);
        scissor.m_maxX = farEdge(clipRect.z, viewportWidth);
        scissor.m_maxY = farEdge(clipRect.w, viewportHeight);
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
                    draw.m_vertexOffset = vertexBase;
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
