#include <VqToolsFramework/ToolsComponents/EditorSelectionAccentSystemComponent.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Components
{
    EditorSelectionAccentSystemComponent::~EditorSelectionAccentSystemComponent()
    {
        ToolsApplicationEventBus::Handler::BusDisconnect();
        EditorSelectionAccentingRequestBus::Handler::BusDisconnect();
    }

    void EditorSelectionAccentSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorSelectionAccentSystemComponent, VQ::Component>()->Version(0);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<EditorSelectionAccentSystemComponent>("EditorSelectionAccenting", "Used for selection accenting behavior in the viewport")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("AutoExpand"), true);
            }
        }
    }

    void EditorSelectionAccentSystemComponent::Activate()
    {
        ToolsApplicationEventBus::Handler::BusConnect();
        EditorSelectionAccentingRequestBus::Handler::BusConnect();
    }

    void EditorSelectionAccentSystemComponent::Deactivate()
    {
        ToolsApplicationEventBus::Handler::BusDisconnect();
        EditorSelectionAccentingRequestBus::Handler::BusDisconnect();
        // A refresh still queued belongs to this activation: run after it, it would accent entities for a
        // component that hears no more changes and so never takes those accents back.
        m_self = std::make_shared<EditorSelectionAccentSystemComponent*>(this);
        m_accentRefreshQueued = false;
    }

    void EditorSelectionAccentSystemComponent::AfterEntitySelectionChanged(const EntityIdList&, const EntityIdList&)
    {
        if (!m_accentRefreshQueued)
        {
            QueueAccentRefresh();
        }
    }

    void EditorSelectionAccentSystemComponent::AfterEntityHighlightingChanged()
    {
        if (!m_accentRefreshQueued)
        {
            QueueAccentRefresh();
        }
    }

    void EditorSelectionAccentSystemComponent::ForceSelectionAccentRefresh()
    {
        if (InvalidateAccents())
        {
            RecalculateAndApplyAccents();
        }
    }

    void EditorSelectionAccentSystemComponent::QueueAccentRefresh()
    {
        VQ_Assert(!m_accentRefreshQueued, "Queueing another accent refresh when one is already queued!");
        m_accentRefreshQueued = true;
        // The tick may refuse the call (queuing switched off) or drop it unrun (its queue cleared); the refresh is
        // then no longer queued, or every later change would wait for it forever.
        struct QueuedRefresh
        {
            std::weak_ptr<EditorSelectionAccentSystemComponent*> m_self;
            bool m_ran = false;
            ~QueuedRefresh()
            {
                auto alive = m_self.lock();
                if (alive && !m_ran)
                {
                    (*alive)->m_accentRefreshQueued = false;
                }
            }
        };
        auto refresh = std::make_shared<QueuedRefresh>();
        refresh->m_self = m_self;
        VQ::TickBus::QueueFunction(
            [refresh = std::move(refresh)]()
            {
                refresh->m_ran = true;
                if (auto alive = refresh->m_self.lock())
                {
                    EditorSelectionAccentSystemComponent* component = *alive;
                    // No longer queued before it runs: a change that an accent handler makes meanwhile queues the
                    // next refresh instead of being taken for part of this one, which read the lists before it.
                    component->m_accentRefreshQueued = false;
                    if (component->InvalidateAccents())
                    {
                        component->RecalculateAndApplyAccents();
                    }
                }
            });
    }

    bool EditorSelectionAccentSystemComponent::SendAccent(const VQ::EntityId& id, ComponentEntityAccentType accent)
    {
        // The entity's editor object may destroy this component while it hears: nothing of it is touched afterwards.
        const std::weak_ptr<char> alive = m_lifetime;
        ComponentEntityEditorRequestBus::Event(id, &ComponentEntityEditorRequests::SetAccent, accent);
        return !alive.expired();
    }

    bool EditorSelectionAccentSystemComponent::InvalidateAccents()
    {
        // Taken out first: an entity's editor object may ask for a refresh while it hears, which refills the set.
        VQStd::unordered_set<VQ::EntityId> accented;
        accented.swap(m_accentedEntities);
        for (const VQ::EntityId& id : accented)
        {
            if (!SendAccent(id, ComponentEntityAccentType::None))
            {
                return false;
            }
        }
        return true;
    }

    bool EditorSelectionAccentSystemComponent::RecalculateAndApplyAccents()
    {
        EntityIdList selected;
        ToolsApplicationRequestBus::BroadcastResult(selected, &ToolsApplicationRequests::GetSelectedEntities);
        const VQStd::unordered_set<VQ::EntityId> selectedSet(selected.begin(), selected.end());
        for (const VQ::EntityId& id : selected)
        {
            m_accentedEntities.insert(id);
            if (!SendAccent(id, ComponentEntityAccentType::Selected))
            {
                return false;
            }
            VQStd::vector<VQ::EntityId> descendants;
            VQ::TransformBus::EventResult(descendants, id, &VQ::TransformInterface::GetAllDescendants);
            for (const VQ::EntityId& descendant : descendants)
            {
                if (selectedSet.count(descendant) == 0)
                {
                    m_accentedEntities.insert(descendant);
                    if (!SendAccent(descendant, ComponentEntityAccentType::ParentSelected))
                    {
                        return false;
                    }
                }
            }
        }
        EntityIdList highlighted;
        ToolsApplicationRequestBus::BroadcastResult(highlighted, &ToolsApplicationRequests::GetHighlightedEntities);
        for (const VQ::EntityId& id : highlighted)
        {
            m_accentedEntities.insert(id);
            if (!SendAccent(id, ComponentEntityAccentType::Hover))
            {
                return false;
            }
        }
        return true;
    }
} // namespace VqToolsFramework::Components
