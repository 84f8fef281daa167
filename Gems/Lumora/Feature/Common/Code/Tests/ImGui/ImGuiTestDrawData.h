#pragma once
// Hand-made ImGui draw lists and draw data for the ImGui tests: a list holds
// the given commands (element count, texture, clip rectangle) over the given
// number of vertices, so tests need no ImGui frame to produce them.

#include <imgui.h>

#include <memory>
#include <vector>

namespace ImGuiTest
{
    struct Command
    {
        unsigned int m_elements = 3;
        ImTextureID m_texture = nullptr;
        ImVec4 m_clip = ImVec4(0, 0, 100, 100);
    };

    class DrawLists
    {
    public:
        ImDrawList* Add(int vertexCount, const std::vector<Command>& commands)
        {
            auto list = std::make_unique<ImDrawList>(nullptr);
            // Whole vertices, so that the bytes a test compares are all set.
            list->VtxBuffer.resize(vertexCount, ImDrawVert{});
            int indices = 0;
            for (const Command& command : commands)
            {
                ImDrawCmd cmd;
                cmd.ElemCount = command.m_elements;
                cmd.TextureId = command.m_texture;
                cmd.ClipRect = command.m_clip;
                list->CmdBuffer.push_back(cmd);
                indices += static_cast<int>(command.m_elements);
            }
            list->IdxBuffer.resize(indices);
            for (int i = 0; i < indices; ++i)
            {
                list->IdxBuffer[i] = static_cast<ImDrawIdx>(i % (vertexCount > 0 ? vertexCount : 1));
            }
            m_lists.push_back(std::move(list));
            return m_lists.back().get();
        }

        //! Draw data over the lists, which must outlive it.
        static ImDrawData Data(std::vector<ImDrawList*>& lists)
        {
            ImDrawData data;
            data.Valid = true;
            data.CmdLists = lists.data();
            data.CmdListsCount = static_cast<int>(lists.size());
            for (ImDrawList* list : lists)
            {
                data.TotalVtxCount += list->VtxBuffer.Size;
                data.TotalIdxCount += list->IdxBuffer.Size;
            }
            return data;
        }

    private:
        std::vector<std::unique_ptr<ImDrawList>> m_lists;
    };
} // namespace ImGuiTest
