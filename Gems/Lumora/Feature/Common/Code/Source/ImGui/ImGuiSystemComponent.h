#pragma once
// The one place that knows which ImGui context code should draw into. It
// keeps the default ImGui passes in the order they registered (the last is
// the default pass) and a stack of active contexts (the top is the active
// context), announces every change of the active context, and applies font
// and size scales and visibility to every ImGui pass of every pipeline.
//
// Requests may come from any thread (the bus is guarded by a recursive
// mutex), but those that visit passes or switch ImGui's current context
// belong on the main thread, with the passes.

#include <ImGui/ImGuiSystemBus.h>

#include <VqCore/Component/Component.h>
#include <VqCore/std/containers.h>

namespace VQ::Render
{
    class ImGuiSystemComponent final
        : public VQ::Component
        , public ImGuiSystemRequestBus::Handler
    {
    public:
        VQ_COMPONENT(ImGuiSystemComponent, "{1A8549B6-B8CC-4C45-9312-DD8A032DA71F}");

        ImGuiSystemComponent() = default;
        //! Tells an announcement under way that the component is gone.
        ~ImGuiSystemComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required);

        void Activate() override;
        void Deactivate() override;

        // ImGuiSystemRequests
        void SetGlobalSizeScale(float scale) override;
        void SetGlobalFontScale(float scale) override;
        void HideAllImGuiPasses() override;
        void ShowAllImGuiPasses() override;
        void PushDefaultImGuiPass(ImGuiPass* imguiPass) override;
        void RemoveDefaultImGuiPass(ImGuiPass* imguiPass) override;
        ImGuiPass* GetDefaultImGuiPass() override;
        bool PushActiveContextFromDefaultPass() override;
        bool PushActiveContextFromPass(const VQStd::vector<VQStd::string>& passHierarchyFilter) override;
        bool PopActiveContext() override;
        ImGuiContext* GetActiveContext() override;
        bool RenderImGuiBuffersToCurrentViewport(const ImDrawData& drawData) override;

    private:
        //! Calls the function for every ImGui pass of every pipeline, with that pass's context current.
        void ForAllImGuiPasses(const VQStd::function<void(ImGuiPass*)>& function);
        //! False when a listener of the change let the component go.
        bool PushActiveContext(ImGuiContext* context);
        //! Broadcasts the active context. A listener that changes it from inside the broadcast would have the
        //! listeners after it hear its change before the one it answers, and be left with that: the change is told
        //! once the broadcast is over instead, so the last context every listener hears is the active one.
        //! False when a listener let the component go: the caller must not touch it then.
        bool TellActiveContext();

        VQStd::vector<ImGuiContext*> m_activeContextStack;
        bool m_tellingActiveContext = false;
        bool m_activeContextChangedMeanwhile = false;
        //! Set by the destructor while an announcement runs.
        bool* m_gone = nullptr;
        VQStd::vector<ImGuiPass*> m_defaultImguiPassStack;
        float m_fontScale = 1.0f;
        float m_sizeScale = 1.0f;
    };
} // namespace VQ::Render
