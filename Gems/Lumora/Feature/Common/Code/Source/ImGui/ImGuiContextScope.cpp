/*
 * Swaps ImGui's current context for a scope's lifetime; the initialiser saves the old one before
 * the body replaces it.
 */
#include <ImGui/ImGuiContextScope.h>

#include <imgui.h>

namespace VQ::Render
{
    ImGuiContextScope::ImGuiContextScope(ImGuiContext* context)
        : m_previous(ImGui::GetCurrentContext())
    {
        ImGui::SetCurrentContext(context);
    }

    ImGuiContextScope::~ImGuiContextScope()
    {
        ImGui::SetCurrentContext(m_previous);
    }
} // namespace VQ::Render
