#include <ImGui/ImGuiSystemComponent.h>

#include <ImGui/ImGuiContextScope.h>
#include <ImGui/ImGuiPass.h>

#include <Lumora/RPI.Public/Pass/PassFilter.h>
#include <Lumora/RPI.Public/Pass/PassSystemInterface.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/ViewportContext.h>
#include <Lumora/RPI.Public/ViewportContextBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace VQ::Render
{
    namespace
    {
        constexpr const char* Window = "ImGuiSystemComponent";
        constexpr VQ::u32 ImGuiSystemService = 0x2F08B9A7; // Crc32 of "imguisystemcomponent"
        constexpr VQ::u32 RPISystemService = 0xF2ADD773; // Crc32 of "rpisystem"
    } // namespace

    ImGuiSystemComponent::~ImGuiSystemComponent()
    {
        if (m_gone)
        {
            *m_gone = true;
        }
    }

    void ImGuiSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ImGuiSystemComponent, VQ::Component>()->Version(0);
        }
    }

    void ImGuiSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(ImGuiSystemService);
    }

    void ImGuiSystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(ImGuiSystemService);
    }

    void ImGuiSystemComponent::GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required)
    {
        required.push_back(RPISystemService);
    }

    void ImGuiSystemComponent::Activate()
    {
        ImGuiSystemRequestBus::Handler::BusConnect();
        // A default pass registers itself only at its first initialisation, and a stop forgets the passes: those
        // alive now (made before this start, or living through a restart) would otherwise never be served again.
        VQStd::vector<ImGuiPass*> live;
        ForAllImGuiPasses(
            [&live](ImGuiPass* pass)
            {
                if (pass->IsDefaultImGuiPass())
                {
                    live.push_back(pass);
                }
            });
        std::sort(live.begin(), live.end(),
            [](const ImGuiPass* left, const ImGuiPass* right) { return left->GetDefaultPassOrder() < right->GetDefaultPassOrder(); });
        for (ImGuiPass* pass : live)
        {
            if (std::find(m_defaultImguiPassStack.begin(), m_defaultImguiPassStack.end(), pass) == m_defaultImguiPassStack.end())
            {
                m_defaultImguiPassStack.push_back(pass);
            }
        }
    }

    void ImGuiSystemComponent::Deactivate()
    {
        ImGuiSystemRequestBus::Handler::BusDisconnect();
        // Stopped, the component hears no pass's removal: a pass it still listed could be destroyed meanwhile and
        // be handed out after a restart. It forgets them, and listeners learn that no context is active.
        m_defaultImguiPassStack.clear();
        if (!m_activeContextStack.empty())
        {
            m_activeContextStack.clear();
            TellActiveContext();
        }
    }

    void ImGuiSystemComponent::ForAllImGuiPasses(const VQStd::function<void(ImGuiPass*)>& function)
    {
        auto* passSystem = VQ::RPI::PassSystemInterface::Get();
        if (!passSystem)
        {
            return;
        }
        ImGuiContextScope restore(ImGui::GetCurrentContext());
        VQ::RPI::PassFilter filter;
        filter.SetPassClass<ImGuiPass>();
        passSystem->ForEachPass(filter,
            [&function](VQ::RPI::Pass* pass)
            {
                if (auto* imguiPass = VQ::RttiCast<ImGuiPass>(pass))
                {
                    ImGui::SetCurrentContext(imguiPass->GetContext());
                    function(imguiPass);
                }
                return VQ::RPI::PassFilterExecutionFlow::ContinueVisiting;
            });
    }

    void ImGuiSystemComponent::SetGlobalSizeScale(float scale)
    {
        // The factor multiplies the style's sizes in place: after a NaN, an infinity or 0 no later factor could
        // bring them back, and a negative one turns every size negative. Such a factor is refused; the last good one stays.
        if (!std::isfinite(scale) || scale <= 0.0f)
        {
            VQ_Warning(Window, false, "Ignoring a global size scale that is not a finite number above 0.");
            return;
        }
        if (m_sizeScale != scale)
        {
            m_sizeScale = scale;
            ForAllImGuiPasses(
                [scale](ImGuiPass* pass)
                {
                    if (pass->GetContext())
                    {
                        ImGuiStyle& style = ImGui::GetStyle();
                        style.ScaleAllSizes(scale);
                        // Scaled and floored, the smallest window can fall under a pixel, and ImGui aborts the
                        // next frame of a style with one.
                        style.WindowMinSize.x = std::max(style.WindowMinSize.x, 1.0f);
                        style.WindowMinSize.y = std::max(style.WindowMinSize.y, 1.0f);
                    }
                });
        }
    }

    void ImGuiSystemComponent::SetGlobalFontScale(float scale)
    {
        // A NaN scale brings ImGui down in the next frame of every pass; 0, a negative or an infinite one draws no
        // readable text. Such a scale is refused; the last good one stays.
        if (!std::isfinite(scale) || scale <= 0.0f)
        {
            VQ_Warning(Window, false, "Ignoring a global font scale that is not a finite number above 0.");
            return;
        }
        if (m_fontScale != scale)
        {
            m_fontScale = scale;
            ForAllImGuiPasses(
                [scale](ImGuiPass* pass)
                {
                    if (pass->GetContext())
                    {
                        ImGui::GetIO().FontGlobalScale = scale;
                    }
                });
        }
    }

    void ImGuiSystemComponent::HideAllImGuiPasses()
    {
        ForAllImGuiPasses([](ImGuiPass* pass) { pass->SetEnabled(false); });
    }

    void ImGuiSystemComponent::ShowAllImGuiPasses()
    {
        ForAllImGuiPasses([](ImGuiPass* pass) { pass->SetEnabled(true); });
    }

    void ImGuiSystemComponent::PushDefaultImGuiPass(ImGuiPass* imguiPass)
    {
        if (std::find(m_defaultImguiPassStack.begin(), m_defaultImguiPassStack.end(), imguiPass) != m_defaultImguiPassStack.end())
        {
            VQ_Assert(false, "This Imgui pass is already registered as a default pass.");
            return;
        }
        m_defaultImguiPassStack.push_back(imguiPass);
    }

    void ImGuiSystemComponent::RemoveDefaultImGuiPass(ImGuiPass* imguiPass)
    {
        ImGuiContext* removedContext = imguiPass ? imguiPass->GetContext() : nullptr;
        ImGuiContext* announced = GetActiveContext();
        if (auto found = std::find(m_defaultImguiPassStack.begin(), m_defaultImguiPassStack.end(), imguiPass);
            found != m_defaultImguiPassStack.end())
        {
            m_defaultImguiPassStack.erase(found);
            if (announced == removedContext && !m_defaultImguiPassStack.empty())
            {
                if (!PushActiveContext(m_defaultImguiPassStack.back()->GetContext()))
                {
                    return;
                }
                announced = GetActiveContext();
            }
        }
        // Every copy goes (nested scopes push a context more than once): the context dies with its pass, and a copy left
        // behind would become the active context again once the entries above it are popped.
        if (removedContext)
        {
            m_activeContextStack.erase(
                std::remove(m_activeContextStack.begin(), m_activeContextStack.end(), removedContext), m_activeContextStack.end());
        }
        // Listeners that were told of the removed context learn what is active now (null when nothing is).
        if (GetActiveContext() != announced)
        {
            TellActiveContext();
        }
    }

    ImGuiPass* ImGuiSystemComponent::GetDefaultImGuiPass()
    {
        return m_defaultImguiPassStack.empty() ? nullptr : m_defaultImguiPassStack.back();
    }

    bool ImGuiSystemComponent::PushActiveContext(ImGuiContext* context)
    {
        m_activeContextStack.push_back(context);
        return TellActiveContext();
    }

    bool ImGuiSystemComponent::PushActiveContextFromDefaultPass()
    {
        if (m_defaultImguiPassStack.empty())
        {
            return false;
        }
        PushActiveContext(m_defaultImguiPassStack.back()->GetContext());
        return true;
    }

    bool ImGuiSystemComponent::PushActiveContextFromPass(const VQStd::vector<VQStd::string>& passHierarchyFilter)
    {
        if (passHierarchyFilter.empty())
        {
            VQ_Warning(Window, false, "passHierarchyFilter is empty");
            return false;
        }
        VQStd::vector<ImGuiPass*> found;
        if (auto* passSystem = VQ::RPI::PassSystemInterface::Get())
        {
            const VQ::RPI::PassFilter filter = VQ::RPI::PassFilter::CreateWithPassHierarchy(passHierarchyFilter);
            passSystem->ForEachPass(filter,
                [&found](VQ::RPI::Pass* pass)
                {
                    if (auto* imguiPass = VQ::RttiCast<ImGuiPass>(pass))
                    {
                        found.push_back(imguiPass);
                    }
                    return VQ::RPI::PassFilterExecutionFlow::ContinueVisiting;
                });
        }
        if (found.empty())
        {
            VQ_Warning(Window, false, "Failed to find ImGui pass to activate from %s", passHierarchyFilter.front().c_str());
            return false;
        }
        if (found.size() > 1)
        {
            VQ_Warning(Window, false, "Found more than one ImGui pass to activate from %s, only activating first one.",
                passHierarchyFilter.front().c_str());
        }
        PushActiveContext(found.front()->GetContext());
        return true;
    }

    bool ImGuiSystemComponent::PopActiveContext()
    {
        if (m_activeContextStack.empty())
        {
            VQ_Error(Window, false, "Attempting to pop active ImGui context when there are none on the stack. There must be a Push/Pop mismatch.");
            return false;
        }
        m_activeContextStack.pop_back();
        TellActiveContext();
        return true;
    }

    ImGuiContext* ImGuiSystemComponent::GetActiveContext()
    {
        return m_activeContextStack.empty() ? nullptr : m_activeContextStack.back();
    }

    bool ImGuiSystemComponent::TellActiveContext()
    {
        if (m_tellingActiveContext)
        {
            m_activeContextChangedMeanwhile = true;
            return true;
        }
        // A listener may let the component go (its owner shuts down on the change): from then on neither this
        // announcement nor the request that made it may touch the component again.
        bool gone = false;
        m_gone = &gone;
        m_tellingActiveContext = true;
        // Listeners that answer every change with another would keep this going for ever: past a bound it stops.
        constexpr int MaxRetellings = 1024;
        ImGuiContext* told = GetActiveContext();
        ImGuiSystemNotificationBus::Broadcast(&ImGuiSystemNotifications::OnActiveContextChanged, told);
        if (gone)
        {
            return false;
        }
        for (int retellings = 0; m_activeContextChangedMeanwhile; ++retellings)
        {
            m_activeContextChangedMeanwhile = false;
            // Changed and changed back meanwhile: the listeners already hold the active context.
            if (GetActiveContext() == told)
            {
                continue;
            }
            if (retellings == MaxRetellings)
            {
                VQ_Error(Window, false, "The listeners of the active ImGui context still change it after %d announcements; it is announced no more",
                    MaxRetellings);
                break;
            }
            told = GetActiveContext();
            ImGuiSystemNotificationBus::Broadcast(&ImGuiSystemNotifications::OnActiveContextChanged, told);
            if (gone)
            {
                return false;
            }
        }
        m_tellingActiveContext = false;
        m_gone = nullptr;
        return true;
    }

    bool ImGuiSystemComponent::RenderImGuiBuffersToCurrentViewport(const ImDrawData& drawData)
    {
        auto* viewportContexts = VQ::RPI::ViewportContextRequestsInterface::Get();
        VQ::RPI::ViewportContextPtr viewportContext = viewportContexts ? viewportContexts->GetDefaultViewportContext() : nullptr;
        if (!viewportContext)
        {
            return false;
        }
        VQ::RPI::RenderPipelinePtr pipeline = viewportContext->GetCurrentPipeline();
        if (!pipeline)
        {
            return false;
        }
        for (ImGuiPass* pass : m_defaultImguiPassStack)
        {
            if (pass->GetRenderPipeline() == pipeline.get())
            {
                pass->RenderImguiDrawData(drawData);
                return true;
            }
        }
        return false;
    }
} // namespace VQ::Render
