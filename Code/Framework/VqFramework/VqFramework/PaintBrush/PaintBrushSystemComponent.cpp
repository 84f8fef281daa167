#include <VqFramework/PaintBrush/PaintBrushSystemComponent.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <optional>
#include <utility>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework
{
    namespace
    {
        constexpr const char* Window = "PaintBrushSystemComponent";
    } // namespace

    void PaintBrushSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        // The session bus takes the settings, so they are reflected first.
        PaintBrushSettings::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<PaintBrushSystemComponent, VQ::Component>()->Version(1);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            behavior->EBus<PaintBrushSessionBus>("PaintBrushSessionBus")
                ->Attribute(Attributes::Category, static_cast<const char*>("PaintBrush"))
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Attribute(Attributes::Module, static_cast<const char*>("paintbrush"))
                ->Event("StartPaintSession", &PaintBrushSession::StartPaintSession)
                ->Event("EndPaintSession", &PaintBrushSession::EndPaintSession)
                ->Event("BeginBrushStroke", &PaintBrushSession::BeginBrushStroke)
                ->Event("EndBrushStroke", &PaintBrushSession::EndBrushStroke)
                ->Event("IsInBrushStroke", &PaintBrushSession::IsInBrushStroke)
                ->Event("ResetBrushStrokeTracking", &PaintBrushSession::ResetBrushStrokeTracking)
                ->Event("PaintToLocation", &PaintBrushSession::PaintToLocation)
                ->Event("SmoothToLocation", &PaintBrushSession::SmoothToLocation);
        }
    }

    PaintBrushSystemComponent::~PaintBrushSystemComponent()
    {
        // A paintable told of a session's start or end may destroy this component (with its entity): the call
        // that told it then returns without touching it.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCalling);
        m_closing = true;
        {
            // Taken out of the table before the brushes close: a paintable told of the close may call back
            // into this component, which then finds no session instead of the table being torn down.
            const auto closing = std::exchange(m_brushSessions, {});
        }
        PaintBrushSessionBus::Handler::BusDisconnect();
    }

    void PaintBrushSystemComponent::Activate() { PaintBrushSessionBus::Handler::BusConnect(); }

    void PaintBrushSystemComponent::Deactivate() { PaintBrushSessionBus::Handler::BusDisconnect(); }

    VQ::Uuid PaintBrushSystemComponent::StartPaintSession(const VQ::EntityId& entityId)
    {
        // A paintable told of a closing session may ask for a new one; its brush would be left in the table
        // while the table itself is being destroyed.
        if (m_closing)
        {
            VQ_Error(Window, false, "Paint session requested from a component that is being destroyed.");
            return VQ::Uuid::CreateNull();
        }
        // The first connected address of the entity, in the bus's own address order.
        std::optional<VQ::EntityComponentIdPair> owner;
        if (auto* context = PaintBrushNotificationBus::GetContext(false))
        {
            for (const auto& [address, holder] : context->m_addresses)
            {
                if (address.GetEntityId() == entityId && PaintBrushNotificationBus::HasHandlers(address))
                {
                    owner = address;
                    break;
                }
            }
        }
        if (!owner)
        {
            VQ_Error(Window, false, "Entity doesn't have a paintable component.");
            return VQ::Uuid::CreateNull();
        }
        auto brush = std::make_shared<PaintBrush>(*owner);
        const VQ::Uuid sessionId = VQ::Uuid::CreateRandom();
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        brush->BeginPaintMode();
        if (watch.Destroyed())
        {
            // No table is left to hold the session; the brush closes towards the paintable as it goes.
            return VQ::Uuid::CreateNull();
        }
        m_brushSessions.emplace(sessionId, std::move(brush));
        return sessionId;
    }

    PaintBrush* PaintBrushSystemComponent::FindSession(const VQ::Uuid& sessionId) const
    {
        const auto found = m_brushSessions.find(sessionId);
        if (found == m_brushSessions.end())
        {
            VQ_Error(Window, false, "Paint Brush Session ID isn't valid.");
            return nullptr;
        }
        return found->second.get();
    }

    void PaintBrushSystemComponent::EndPaintSession(const VQ::Uuid& sessionId)
    {
        if (PaintBrush* brush = FindSession(sessionId))
        {
            const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
            brush->EndPaintMode();
            if (!watch.Destroyed())
            {
                m_brushSessions.erase(sessionId);
            }
        }
    }

    void PaintBrushSystemComponent::BeginBrushStroke(const VQ::Uuid& sessionId, const PaintBrushSettings& brushSettings)
    {
        if (PaintBrush* brush = FindSession(sessionId))
        {
            brush->BeginBrushStroke(brushSettings);
        }
    }

    void PaintBrushSystemComponent::EndBrushStroke(const VQ::Uuid& sessionId)
    {
        if (PaintBrush* brush = FindSession(sessionId))
        {
            brush->EndBrushStroke();
        }
    }

    bool PaintBrushSystemComponent::IsInBrushStroke(const VQ::Uuid& sessionId) const
    {
        const PaintBrush* brush = FindSession(sessionId);
        return brush && brush->IsInBrushStroke();
    }

    void PaintBrushSystemComponent::ResetBrushStrokeTracking(const VQ::Uuid& sessionId)
    {
        if (PaintBrush* brush = FindSession(sessionId))
        {
            brush->ResetBrushStrokeTracking();
        }
    }

    void PaintBrushSystemComponent::PaintToLocation(const VQ::Uuid& sessionId, const VQ::Vector3& brushCenter, const PaintBrushSettings& brushSettings)
    {
        if (PaintBrush* brush = FindSession(sessionId))
        {
            brush->PaintToLocation(brushCenter, brushSettings);
        }
    }

    void PaintBrushSystemComponent::SmoothToLocation(const VQ::Uuid& sessionId, const VQ::Vector3& brushCenter, const PaintBrushSettings& brushSettings)
    {
        if (PaintBrush* brush = FindSession(sessionId))
        {
            brush->SmoothToLocation(brushCenter, brushSettings);
        }
    }
} // namespace VqFramework
