/*
 * Keeps a component's reflected document in step with the editor and groups its edits into undo
 * batches. SetComponent records the ids, connects the buses and passes the instance to SetValue.
 * Change notifications end in RequestRefresh, which merges them into one deferred DoRefresh, while
 * HandleMessage follows edits and tracks the open batch in m_currentUndoBatch. When the component
 * is replaced or its entity destroyed, the batch is closed first, then the buses are left while
 * m_entityId still holds the old id, and only then are the ids changed.
 */
#include <VqToolsFramework/UI/DocumentPropertyEditor/ComponentAdapter.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>

#include <VqFramework/DocumentPropertyEditor/AdapterMessageMatch.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/Entity.h>

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace VQ::DocumentPropertyEditor
{
    namespace
    {
        // Used for both begin and resume, so the two calls give the same name.
        constexpr const char* ModifyEntityPropertyBatchName = "Modify Entity Property";

        //! Closes the batch of an edit that will never see its finished change (the adapter goes away or moves to
        //! another component in the middle of a drag): left open, it would take in every later edit of the editor.
        void EndUnfinishedEdit(VqToolsFramework::UndoSystem::URSequencePoint*& batch)
        {
            if (batch)
            {
                VqToolsFramework::ToolsApplicationRequestBus::Broadcast(&VqToolsFramework::ToolsApplicationRequests::EndUndoBatch);
                // The pointer is taken by reference, so this clears the caller's member and a
                // second call does nothing.
                batch = nullptr;
            }
        }
    }

    ComponentAdapter::ComponentAdapter()
        : m_lifetimeToken(std::make_unique<QObject>())
    {
    }

    // Delegates first, so the lifetime token exists before the buses are connected and a refresh
    // can be requested.
    ComponentAdapter::ComponentAdapter(VQ::Component* componentInstance)
        : ComponentAdapter()
    {
        SetComponent(componentInstance);
    }

    ComponentAdapter::~ComponentAdapter()
    {
        EndUnfinishedEdit(m_currentUndoBatch);
        DisconnectFromEntity();
        // A refresh timer may still be queued; destroying the token turns its QPointer null, and
        // the callback then leaves this object alone.
        m_lifetimeToken.reset();
    }

    void ComponentAdapter::SetComponent(VQ::Component* componentInstance)
    {
        EndUnfinishedEdit(m_currentUndoBatch);
        // Must come before m_entityId is overwritten, since leaving the entity's bus address needs
        // the old id.
        DisconnectFromEntity();
        m_componentInstance = componentInstance;
        // The ids are kept beside the pointer so that validity can be checked later without
        // dereferencing a component that may be gone.
        m_entityId = componentInstance ? componentInstance->GetEntityId() : VQ::EntityId();
        m_componentId = componentInstance ? componentInstance->GetId() : 0;
        if (!componentInstance)
        {
            SetValue(nullptr, Uuid::CreateNull());
            return;
        }
        VQ::EntitySystemBus::Handler::BusConnect();
        // Connected at this entity's address; the other three buses have no address here, so their
        // handlers compare ids where the event carries them.
        VqToolsFramework::PropertyEditorEntityChangeNotificationBus::MultiHandler::BusConnect(m_entityId);
        VqToolsFramework::ToolsApplicationEventBus::Handler::BusConnect();
        VqToolsFramework::PropertyEditorGUIMessagesBus::Handler::BusConnect();
        SetValue(componentInstance, componentInstance->RTTI_GetType());
    }

    // Looks the component up by id instead of using the stored pointer. An entity that exists but
    // is not active counts as not valid, which puts refreshes off.
    bool ComponentAdapter::IsComponentValid() const
    {
        if (!m_entityId.IsValid())
        {
            return false;
        }
        const VQ::Entity* entity = VqToolsFramework::GetEntityById(m_entityId);
        return entity && entity->GetState() == VQ::Entity::State::Active && entity->FindComponent(m_componentId) != nullptr;
    }

    void ComponentAdapter::DoRefresh()
    {
        if (!IsComponentValid())
        {
            return;
        }
        // Cleared before the notification, so a level requested by a listener during the reset is
        // not wiped afterwards. The level does not choose the kind of reset, which is soft in
        // every case.
        m_queuedRefreshLevel = VqToolsFramework::RefreshNone;
        NotifyResetDocument(DocumentResetType::SoftReset);
    }

    // Suppose RefreshValues is queued with its timer pending: another RefreshValues returns at
    // once, a higher level only raises the queued one, and all of them share one DoRefresh.
    void ComponentAdapter::RequestRefresh(VqToolsFramework::PropertyModificationRefreshLevel level)
    {
        // A refresh skipped while the component was not valid keeps its level queued; the next request
        // then queues a timer again, or the document would never be refreshed after that.
        if (level == VqToolsFramework::RefreshNone || (m_queuedRefreshLevel >= level && m_refreshTimerPending))
        {
            return;
        }
        if (!m_refreshTimerPending)
        {
            m_refreshTimerPending = true;
            QPointer<QObject> token(m_lifetimeToken.get());
            // This singleShot has no context object to cancel it, so the token is checked before
            // any member is touched.
            QTimer::singleShot(0, [this, token]() {
                if (token)
                {
                    // Reset before DoRefresh, so a request made during the refresh can queue a
                    // timer of its own.
                    m_refreshTimerPending = false;
                    DoRefresh();
                }
            });
        }
        if (level > m_queuedRefreshLevel)
        {
            m_queuedRefreshLevel = level;
        }
    }

    void ComponentAdapter::CreateLabel(AdapterBuilder* adapterBuilder, VQStd::string_view labelText, VQStd::string_view serializedPath)
    {
        ReflectionAdapter::CreateLabel(adapterBuilder, labelText, serializedPath);
    }

    Dom::Value ComponentAdapter::HandleMessage(const AdapterMessage& message)
    {
        Dom::Value result;
        // Undo is handled before the message goes to the base class, so the first step of an edit
        // is passed on with its batch already open. A drag of three steps and a finish gives
        // begin, resume, resume, end.
        message.MatchCallback(Nodes::PropertyEditor::OnChanged, result,
            [this](const Dom::Value& /*value*/, Nodes::ValueChangeType changeType) {
                using VqToolsFramework::ToolsApplicationRequestBus;
                using VqToolsFramework::ToolsApplicationRequests;
                if (changeType == Nodes::ValueChangeType::InProgressEdit)
                {
                    // After the entity is destroyed the id is invalid, and a late edit from a view
                    // opens no batch.
                    if (!m_entityId.IsValid())
                    {
                        return;
                    }
                    if (m_currentUndoBatch)
                    {
                        // The returned batch replaces the stored pointer, so later steps resume
                        // whatever this call gave back.
                        ToolsApplicationRequestBus::BroadcastResult(
                            m_currentUndoBatch, &ToolsApplicationRequests::ResumeUndoBatch, m_currentUndoBatch, ModifyEntityPropertyBatchName);
                    }
                    else
                    {
                        ToolsApplicationRequestBus::BroadcastResult(m_currentUndoBatch, &ToolsApplicationRequests::BeginUndoBatch, ModifyEntityPropertyBatchName);
                    }
                    ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, m_entityId);
                }
                else if (changeType == Nodes::ValueChangeType::FinishedEdit && m_currentUndoBatch)
                {
                    ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::EndUndoBatch);
                    m_currentUndoBatch = nullptr;
                }
            });
        ReflectionAdapter::HandleMessage(message);
        return Dom::Value();
    }

    void ComponentAdapter::OnEntityComponentPropertyChanged(VQ::ComponentId componentId)
    {
        // The bus address already selects the entity, so the component id is enough to ignore its
        // sibling components.
        if (componentId == m_componentId)
        {
            RequestRefresh(VqToolsFramework::RefreshValues);
        }
    }

    // Carries no id, so a refresh is requested whichever component changed.
    void ComponentAdapter::InvalidatePropertyDisplay(VqToolsFramework::PropertyModificationRefreshLevel level)
    {
        RequestRefresh(level);
    }

    void ComponentAdapter::InvalidatePropertyDisplayForComponent(
        VQ::EntityComponentIdPair entityComponentIdPair, VqToolsFramework::PropertyModificationRefreshLevel level)
    {
        if (entityComponentIdPair.GetEntityId() == m_entityId && entityComponentIdPair.GetComponentId() == m_componentId)
        {
            RequestRefresh(level);
        }
    }

    void ComponentAdapter::OnEntityDestruction(const VQ::EntityId& entityId)
    {
        // The bus reports the destruction of other entities too.
        if (entityId != m_entityId)
        {
            return;
        }
        // A drag on the component's field may be under way: the view that shows it may never send the end.
        EndUnfinishedEdit(m_currentUndoBatch);
        DisconnectFromEntity();
        // With an invalid id IsComponentValid returns false, so a refresh timer still pending does
        // nothing when it fires.
        m_entityId = VQ::EntityId();
        // The components go with their entity right after this: a view may still send an edit, or ask for the
        // document again, and neither may reach the freed component.
        m_componentInstance = nullptr;
        SetValue(nullptr, Uuid::CreateNull());
    }

    void ComponentAdapter::DisconnectFromEntity()
    {
        VqToolsFramework::PropertyEditorGUIMessagesBus::Handler::BusDisconnect();
        VqToolsFramework::ToolsApplicationEventBus::Handler::BusDisconnect();
        // This handler can sit at several addresses and leaves one by id. The id is invalid before
        // the first SetComponent and after the entity's destruction, when there is no address to
        // leave.
        if (m_entityId.IsValid())
        {
            VqToolsFramework::PropertyEditorEntityChangeNotificationBus::MultiHandler::BusDisconnect(m_entityId);
        }
        VQ::EntitySystemBus::Handler::BusDisconnect();
    }
} // namespace VQ::DocumentPropertyEditor
