#pragma once
// ImGui keeps one current context for the whole process, and several ImGui
// passes and callers share it. Every piece of code that works on a context of
// its own makes it current through this guard, which restores the context
// that was current before on every way out of the scope.

struct ImGuiContext;

namespace VQ::Render
{
    class ImGuiContextScope
    {
    public:
        //! Makes the context current (null makes no context current).
        explicit ImGuiContextScope(ImGuiContext* context);
        //! Makes the context that was current at construction current again.
        ~ImGuiContextScope();

        ImGuiContextScope(const ImGuiContextScope&) = delete;
        ImGuiContextScope& operator=(const ImGuiContextScope&) = delete;

        //! The context that was current when the scope began.
        ImGuiContext* GetPrevious() const { return m_previous; }

    private:
        ImGuiContext* m_previous = nullptr;
    };
} // namespace VQ::Render
