#pragma once
// The requests of the one ImGui system component and the notification of a
// change of the active ImGui context. Code that draws ImGui windows asks the
// component for the active context and draws into it; ImGui passes register
// and unregister themselves as default passes through the same bus.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <mutex>

struct ImGuiContext;
struct ImDrawData;

namespace VQ::Render
{
    class ImGuiPass;

    class ImGuiSystemRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using MutexType = std::recursive_mutex;

        virtual ~ImGuiSystemRequests() = default;

        //! Scales the style sizes of every ImGui pass's context by the factor, when it differs from the last one.
        virtual void SetGlobalSizeScale(float scale) = 0;
        //! Sets the global font scale of every ImGui pass's context, when it differs from the last one.
        virtual void SetGlobalFontScale(float scale) = 0;
        virtual void HideAllImGuiPasses() = 0;
        virtual void ShowAllImGuiPasses() = 0;
        //! A pass already registered is reported and not pushed again.
        virtual void PushDefaultImGuiPass(ImGuiPass* imguiPass) = 0;
        //! Also drops the pass's context from the active context stack.
        virtual void RemoveDefaultImGuiPass(ImGuiPass* imguiPass) = 0;
        //! The last registered default pass, or null.
        virtual ImGuiPass* GetDefaultImGuiPass() = 0;
        //! False when there is no default pass.
        virtual bool PushActiveContextFromDefaultPass() = 0;
        //! Activates the context of the first ImGui pass the hierarchy matches; false when none does.
        virtual bool PushActiveContextFromPass(const VQStd::vector<VQStd::string>& passHierarchyFilter) = 0;
        //! False, with an error, on an empty stack.
        virtual bool PopActiveContext() = 0;
        //! The context on top of the active context stack, or null.
        virtual ImGuiContext* GetActiveContext() = 0;
        //! Hands the draw data to the default pass of the default viewport's pipeline; its draw lists must stay
        //! valid until that pass compiles. False when there is no such pass.
        virtual bool RenderImGuiBuffersToCurrentViewport(const ImDrawData& drawData) = 0;
    };
    using ImGuiSystemRequestBus = VQ::EBus<ImGuiSystemRequests>;

    class ImGuiSystemNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;

        virtual ~ImGuiSystemNotifications() = default;

        //! The new active context; null when the stack became empty.
        virtual void OnActiveContextChanged(ImGuiContext* context) = 0;
    };
    using ImGuiSystemNotificationBus = VQ::EBus<ImGuiSystemNotifications>;
} // namespace VQ::Render
