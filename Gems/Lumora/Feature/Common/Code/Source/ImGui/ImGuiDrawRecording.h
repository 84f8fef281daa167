#pragma once
// Turns a frame's ImGui draw data into one draw per draw command, as the
// ImGui pass records them: every draw list of every queued draw data shares
// one vertex and one index buffer, so a command's index offset counts the
// elements of all earlier commands and its vertex offset the vertices of all
// earlier lists. Each command draws with one of 16 texture slots: slot 0 is
// the font atlas, slots 1 to 15 the other textures of the frame in the order
// they first appear. GPU-free, so it can be checked on plain draw data.

#include <Lumora/RHI.Reflect/Scissor.h>

#include <VqCore/std/containers.h>

#include <imgui.h>

#include <cstdint>

namespace VQ::Render
{
    //! The number of texture slots other than the font atlas.
    constexpr uint32_t ImGuiMaxUserTextures = 15;

    struct ImGuiDrawCommand
    {
        uint32_t m_indexCount = 0;
        uint32_t m_indexOffset = 0;
        uint32_t m_vertexOffset = 0;
        //! The instance offset of the draw, which the shader reads as its texture slot.
        uint32_t m_textureSlot = 0;
        VQ::RHI::Scissor m_scissor;
    };

    //! The textures of one frame by the slot they were given.
    class ImGuiTextureSlots
    {
    public:
        ImGuiTextureSlots() { m_slots.max_load_factor(4.0f); }

        //! 0 for no texture or the font texture; otherwise the texture's slot, given on first use, or 0 with a
        //! warning once all user slots are taken.
        uint32_t SlotFor(ImTextureID texture, ImTextureID fontTexture);
        void Clear() { m_slots.clear(); }
        const VQStd::unordered_map<ImTextureID, uint32_t>& GetSlots() const { return m_slots; }

    private:
        VQStd::unordered_map<ImTextureID, uint32_t> m_slots;
    };

    //! The scissor of a clip rectangle: its integer corners, each clamped to [0, viewport size] (NaN counts as 0).
    VQ::RHI::Scissor ImGuiScissorFromClipRect(const ImVec4& clipRect, uint32_t viewportWidth, uint32_t viewportHeight);

    //! One draw per command of every list of every draw data, in order. A user callback is reported and its
    //! command drawn like the others; the callback is never called.
    VQStd::vector<ImGuiDrawCommand> RecordImGuiDrawCommands(const VQStd::vector<ImDrawData>& drawData,
        ImTextureID fontTexture, uint32_t viewportWidth, uint32_t viewportHeight, ImGuiTextureSlots& textureSlots);
} // namespace VQ::Render
