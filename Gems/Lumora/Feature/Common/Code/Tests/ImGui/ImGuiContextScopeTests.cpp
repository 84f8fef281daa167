/*
 * Checks that a scope object makes its context current for its lifetime and puts back the one it
 * replaced, whether the block returns early or runs to its end, and also when a nested scope
 * selects no context at all.
 */
#include <ImGui/ImGuiContextScope.h>

#include <gtest/gtest.h>
#include <imgui.h>

namespace
{
    TEST(ImGuiContextScope, MakesItsContextCurrentAndRestoresThePreviousOneOnEveryExit)
    {
        ImGuiContext* outer = ImGui::CreateContext();
        ImGuiContext* inner = ImGui::CreateContext();
        ImGui::SetCurrentContext(outer);

        auto leaveEarly = [&](bool early) -> int
        {
            VQ::Render::ImGuiContextScope scope(inner);
            EXPECT_EQ(ImGui::GetCurrentContext(), inner);
            EXPECT_EQ(scope.GetPrevious(), outer);
            if (early)
            {
                return 1;
            }
            {
                VQ::Render::ImGuiContextScope none(nullptr);
                EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
            }
            EXPECT_EQ(ImGui::GetCurrentContext(), inner);
            return 2;
        };
        EXPECT_EQ(leaveEarly(true), 1);
        EXPECT_EQ(ImGui::GetCurrentContext(), outer);
        EXPECT_EQ(leaveEarly(false), 2);
        EXPECT_EQ(ImGui::GetCurrentContext(), outer);

        // Destroying a context that is not current leaves the current one alone, while destroying
        // the current one clears it. With outer destroyed last, null remains.
        ImGui::DestroyContext(inner);
        ImGui::DestroyContext(outer);
        EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    }
} // namespace
