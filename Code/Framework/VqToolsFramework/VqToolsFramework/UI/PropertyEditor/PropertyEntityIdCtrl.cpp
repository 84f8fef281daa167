/*
 * Implements the property row control for an entity reference: a line edit showing the entity, a
 * button that picks one in the viewport, and a drop target for dragged entity ids. Picks, drops
 * and the clear button all go through SetCurrentEntityId, which updates the display, compares the
 * entity's components with the required and incompatible services, and signals the change if asked
 * to. EntityIdPropertyHandler turns that signal into a write of the property, and loads values
 * with the signal held back. A pick runs between StartEntityPickMode and StopEntityPickMode, which
 * must undo each other's cursor, bus connections and viewport handler.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyEntityIdCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>
#include <VqToolsFramework/UI/PropertyEditor/WriteThenFinish.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntityIdContainer.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityIdQLineEdit.h>
#include <VqToolsFramework/ViewportSelection/EditorPickEntitySelection.h>

#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <VqFramework/Entity/EntityContextBus.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/Entity.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        // The result stays null when nothing answers for the id. EntityIdsFromMimeData then finds
        // it unequal to any non-null accepted context and refuses the drop.
        VQ::Uuid OwningContextOf(VQ::EntityId entityId)
        {
            VQ::Uuid context;
            VqFramework::EntityIdContextQueryBus::EventResult(context, entityId, &VqFramework::EntityIdContextQueries::GetOwningContextId);
            return context;
        }

        // Returns null when no entity is found for the id, such as after a clear, so callers test
        // the result before using it.
        VQ::Entity* FindEntity(VQ::EntityId entityId)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            return entity;
        }

        bool Contains(const VQ::ComponentDescriptor::DependencyArrayType& services, VQ::Crc32 service)
        {
            return std::find(services.begin(), services.end(), service) != services.end();
        }
    } // namespace

    PropertyEntityIdCtrl::PropertyEntityIdCtrl(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QHBoxLayout();
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);

        m_entityIdLineEdit = new EntityIdQLineEdit(this);
        m_entityIdLineEdit->setFocusPolicy(Qt::StrongFocus);

        m_pickButton = new QToolButton(this);
        m_pickButton->setCheckable(true);
        m_pickButton->setChecked(false);
        m_pickButton->setAutoRaise(true);
        m_pickButton->setContentsMargins(0, 0, 0, 0);
        // The icon paths starting with ":/" are looked up in Qt's compiled-in resources, so these
        // have to be registered before the icon is loaded.
        InitToolsFrameworkResources();
        m_pickButton->setIcon(QIcon(QStringLiteral(":/stylesheet/img/UI20/picker.svg")));
        m_pickButton->setToolTip(tr("Pick an object in the viewport"));
        m_pickButton->setMouseTracking(true);

        layout->addWidget(m_entityIdLineEdit);
        layout->addWidget(m_pickButton);
        // Focus given to the control lands in the line edit. The policy is copied too, so that the
        // control takes focus in the same ways as its proxy.
        setFocusProxy(m_entityIdLineEdit);
        setFocusPolicy(m_entityIdLineEdit->focusPolicy());
        setLayout(layout);
        setAcceptDrops(true);

        m_pickCursorIcon = QIcon(QStringLiteral(":/Cursors/Pointer.svg"));

        // This request does not come from the button, so the button's checked state still tells
        // whether a pick is running: checked means stop, unchecked means start.
        connect(m_entityIdLineEdit, &EntityIdQLineEdit::RequestPickObject, this,
            [this]()
            {
                if (m_pickButton->isChecked())
                {
                    StopEntityPickMode();
                }
                else
                {
                    StartEntityPickMode();
                }
            });
        // Qt toggles a checkable button before it emits clicked, so here the state is the new one
        // and the branches are the reverse of those above. The setChecked calls in start and stop
        // do not emit clicked, so they cannot loop back into this lambda.
        connect(m_pickButton, &QToolButton::clicked, this,
            [this]()
            {
                if (m_pickButton->isChecked())
                {
                    StartEntityPickMode();
                }
                else
                {
                    StopEntityPickMode();
                }
            });
        if (QToolButton* clear = VqQtComponents::LineEdit::getClearButton(m_entityIdLineEdit))
        {
            connect(clear, &QToolButton::clicked, this, &PropertyEntityIdCtrl::ClearEntityId);
        }
    }

    // Destroying the control in the middle of a pick must still give back the override cursor and
    // the default viewport handler, which StopEntityPickMode does. Without a running pick it
    // returns early.
    PropertyEntityIdCtrl::~PropertyEntityIdCtrl()
    {
        StopEntityPickMode();
        EditorPickModeRequestBus::Handler::BusDisconnect();
        EditorEventsBus::Handler::BusDisconnect();
    }

    VQ::EntityId PropertyEntityIdCtrl::GetEntityId() const
    {
        return m_entityIdLineEdit->GetEntityId();
    }

    // Begins a pick in a fixed order: end other picks, push the cursor, tell listeners, join the
    // buses, swap the viewport handler, then announce the mode. PickModeSelectEntity and
    // StopEntityPickMode are how the pick later reports back and ends.
    void PropertyEntityIdCtrl::StartEntityPickMode()
    {
        // Reaches every control on the request bus, so a pick started from another row ends before
        // this one begins and two controls never wait for the same click.
        EditorPickModeRequestBus::Broadcast(&EditorPickModeRequests::StopEntityPickMode);
        if (!m_pushedPickCursor)
        {
            // Qt keeps override cursors on a stack, so each push needs exactly one restore;
            // m_pushedPickCursor records that this control owes one. The hot spot is at x 4, y 1
            // of the 16 by 16 image.
            QApplication::setOverrideCursor(QCursor(m_pickCursorIcon.pixmap(16, 16, QIcon::Normal, QIcon::Off), 4, 1));
            m_pushedPickCursor = true;
        }
        if (EditorPickModeRequestBus::Handler::BusIsConnected())
        {
            return;
        }
        // A listener may close the panel that holds this control when a pick begins: then no pick starts.
        const QPointer<PropertyEntityIdCtrl> alive(this);
        emit OnPickStart();
        // If the control is gone, its destructor has already restored the cursor, because the flag
        // was set before the signal. Members must not be touched from here on.
        if (!alive)
        {
            return;
        }
        m_pickButton->setChecked(true);
        // The accepted context is the bus address, so a request sent to one context reaches only
        // the control picking for it. A null id is used as the address when no context is
        // demanded.
        EditorPickModeRequestBus::Handler::BusConnect(m_acceptedEntityContextId);
        EditorEventsBus::Handler::BusConnect();
        // While component mode is active the viewport's handler is left alone; StopEntityPickMode
        // makes the same test before it restores the default one.
        if (!ComponentModeFramework::InComponentMode())
        {
            EditorInteractionSystemViewportSelectionRequestBus::Event(GetEntityContextId(), &EditorInteractionSystemViewportSelection::SetHandler,
                [](const EditorVisibleEntityDataCacheInterface* cache, ViewportEditorModeTrackerInterface* tracker)
                { return std::make_unique<EditorPickEntitySelection>(cache, tracker); });
        }
        if (m_acceptedEntityContextId.IsNull())
        {
            EditorPickModeNotificationBus::Broadcast(&EditorPickModeNotifications::OnEntityPickModeStarted);
        }
        else
        {
            EditorPickModeNotificationBus::Event(m_acceptedEntityContextId, &EditorPickModeNotifications::OnEntityPickModeStarted);
        }
    }

    // Can be called at any time and more than once: the toggle, the escape key, another control's
    // start and the destructor all end here.
    void PropertyEntityIdCtrl::StopEntityPickMode()
    {
        // Handled apart from the bus check below, because StartEntityPickMode pushes the cursor
        // before it connects. A control destroyed between those two steps has a cursor to restore
        // but no connection.
        if (m_pushedPickCursor)
        {
            QApplication::restoreOverrideCursor();
            m_pushedPickCursor = false;
        }
        if (!EditorPickModeRequestBus::Handler::BusIsConnected())
        {
            return;
        }
        m_pickButton->setChecked(false);
        // Leaving the buses before the signal means that a listener which calls stop again gets no
        // further than the connection check above.
        EditorPickModeRequestBus::Handler::BusDisconnect();
        EditorEventsBus::Handler::BusDisconnect();
        emit OnPickComplete();
        if (!ComponentModeFramework::InComponentMode())
        {
            EditorInteractionSystemViewportSelectionRequestBus::Event(GetEntityContextId(), &EditorInteractionSystemViewportSelection::SetDefaultHandler);
        }
        EditorPickModeNotificationBus::Broadcast(&EditorPickModeNotifications::OnEntityPickModeStopped);
    }

    // An invalid id, as from a click that hits no entity, is ignored and does not clear the
    // reference. The selection itself does not end pick mode here.
    void PropertyEntityIdCtrl::PickModeSelectEntity(VQ::EntityId entityId)
    {
        if (entityId.IsValid())
        {
            SetCurrentEntityId(entityId, true, {});
        }
    }

    void PropertyEntityIdCtrl::OnEscape()
    {
        StopEntityPickMode();
    }

    void PropertyEntityIdCtrl::SetAcceptedEntityContext(VQ::Uuid contextId)
    {
        m_acceptedEntityContextId = contextId;
        // Starts as true, so a null context, or one for which nobody answers the question, counts
        // as able to pick.
        bool supportsPicking = true;
        if (!contextId.IsNull())
        {
            EditorEntityContextPickingRequestBus::EventResult(
                supportsPicking, contextId, &EditorEntityContextPickingRequests::SupportsViewportEntityIdPicking);
        }
        m_pickButton->setVisible(supportsPicking);
    }

    // Only stores the list. The check runs in SetCurrentEntityId, so services have to be set
    // before the id they should judge; the same holds for the incompatible ones.
    void PropertyEntityIdCtrl::SetRequiredServices(std::span<const VQ::Crc32> services)
    {
        m_requiredServices.assign(services.begin(), services.end());
    }

    void PropertyEntityIdCtrl::SetIncompatibleServices(std::span<const VQ::Crc32> services)
    {
        m_incompatibleServices.assign(services.begin(), services.end());
    }

    void PropertyEntityIdCtrl::SetMismatchedServices(bool mismatched)
    {
        // The dynamic property does not exist until the first call, so isValid lets that call
        // through even when it sets false. Later calls with an unchanged value skip the costly
        // restyling.
        const QVariant current = property("MismatchedServices");
        if (current.isValid() && current.toBool() == mismatched)
        {
            return;
        }
        setProperty("MismatchedServices", mismatched);
        // Qt evaluates style sheet rules that depend on a property when a widget is polished, so
        // changing the property alone would not change the look. The line edit is restyled as well
        // as the control around it.
        for (QWidget* widget : { static_cast<QWidget*>(this), static_cast<QWidget*>(m_entityIdLineEdit) })
        {
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
            widget->update();
        }
    }

    // Every change of the shown id passes through here. With emitChange true the handler writes
    // the id into the property; loading passes false, since showing a stored value must not count
    // as an edit.
    void PropertyEntityIdCtrl::SetCurrentEntityId(const VQ::EntityId& newEntityId, bool emitChange, const VQStd::string& nameOverride)
    {
        if (QToolButton* clear = VqQtComponents::LineEdit::getClearButton(m_entityIdLineEdit))
        {
            clear->setEnabled(m_hasClearButton);
        }
        m_entityIdLineEdit->SetEntityId(newEntityId, std::string_view(nameOverride.data(), nameOverride.size()));
        // The names belong to the previous entity and would otherwise turn up in the new one's
        // tooltip.
        m_componentsSatisfyingServices.clear();
        m_pickButton->setVisible(m_hasPickButton);

        if (!m_requiredServices.empty() || !m_incompatibleServices.empty())
        {
            bool mismatched = false;
            // An id with no entity behind it is not a mismatch: a cleared reference drops any
            // earlier mismatch marking.
            if (VQ::Entity* entity = FindEntity(newEntityId))
            {
                // A working copy, from which services are struck off as components provide them;
                // what is left at the end is unmet.
                VQStd::vector<VQ::Crc32> missing = m_requiredServices;
                bool incompatible = false;
                for (VQ::Component* component : entity->GetComponents())
                {
                    VQ::ComponentDescriptor* descriptor = nullptr;
                    VQ::ComponentDescriptorBus::EventResult(descriptor, component->RTTI_GetType(), &VQ::ComponentDescriptor::GetDescriptor);
                    // A component without a descriptor cannot tell what it provides, so it neither
                    // satisfies nor conflicts with anything.
                    if (!descriptor)
                    {
                        continue;
                    }
                    VQ::ComponentDescriptor::DependencyArrayType provided;
                    descriptor->GetProvidedServices(provided, component);
                    // Runs backwards so that an erase shifts only entries already visited. With A,
                    // B and C missing and a component providing A and C, index 2 removes C, index
                    // 1 keeps B and index 0 removes A, leaving B unmet.
                    for (std::size_t i = missing.size(); i-- > 0;)
                    {
                        if (Contains(provided, missing[i]))
                        {
                            m_componentsSatisfyingServices.push_back(GetFriendlyComponentName(component));
                            missing.erase(missing.begin() + static_cast<std::ptrdiff_t>(i));
                        }
                    }
                    if (std::any_of(provided.begin(), provided.end(),
                            [this](VQ::Crc32 service)
                            { return std::find(m_incompatibleServices.begin(), m_incompatibleServices.end(), service) != m_incompatibleServices.end(); }))
                    {
                        incompatible = true;
                        // One incompatible service settles the result, so the remaining components
                        // need no look. The names gathered so far do not matter, as BuildTooltip
                        // tests for a mismatch first.
                        break;
                    }
                }
                mismatched = !missing.empty() || incompatible;
            }
            SetMismatchedServices(mismatched);
        }

        // Has to follow the service check, because BuildTooltip reads the property and the list of
        // names which that check sets. An empty text leaves the line edit's tooltip as it is.
        if (const QString tooltip = BuildTooltip(); !tooltip.isEmpty())
        {
            m_entityIdLineEdit->setToolTip(tooltip);
        }
        if (emitChange)
        {
            emit OnEntityIdChanged(newEntityId);
        }
    }

    // Works from the id already in the line edit, so SetEntityId must have run. The result is
    // empty without an entity, or when no component matched a required service.
    QString PropertyEntityIdCtrl::BuildTooltip()
    {
        VQ::Entity* entity = FindEntity(m_entityIdLineEdit->GetEntityId());
        if (!entity)
        {
            return {};
        }
        // Tested before the names, since some services can be satisfied while others are not. The
        // property reads as false if no check has ever set it.
        if (property("MismatchedServices").toBool())
        {
            return QStringLiteral("Service requirements are not met by the referenced entity.");
        }
        if (m_componentsSatisfyingServices.empty())
        {
            return {};
        }
        QString tooltip = tr("Required services are satisfied by the following components on ") + QString::fromUtf8(entity->GetName().c_str())
            + QStringLiteral(":\n");
        for (const VQStd::string& name : m_componentsSatisfyingServices)
        {
            tooltip += QStringLiteral("\n\t") + QString::fromUtf8(name.c_str());
        }
        return tooltip;
    }

    // Emits the change, so that the invalid id is written to the property like any picked one.
    void PropertyEntityIdCtrl::ClearEntityId()
    {
        SetCurrentEntityId(VQ::EntityId(), true, {});
    }

    bool PropertyEntityIdCtrl::IsCorrectMimeData(const QMimeData* data) const
    {
        return data && data->hasFormat(EditorEntityIdContainer::GetMimeType());
    }

    // Tells whether a payload can be dropped here, and fills the caller's container when one is
    // given; dragEnterEvent passes none and wants only the answer. The container may hold ids even
    // when the result is false, so callers must go by the result.
    bool PropertyEntityIdCtrl::EntityIdsFromMimeData(const QMimeData& data, EditorEntityIdContainer* entityIdListContainer) const
    {
        if (!IsCorrectMimeData(&data))
        {
            return false;
        }
        const QByteArray payload = data.data(EditorEntityIdContainer::GetMimeType());
        EditorEntityIdContainer local;
        EditorEntityIdContainer& container = entityIdListContainer ? *entityIdListContainer : local;
        if (!container.FromBuffer(payload.constData(), static_cast<std::size_t>(payload.size())) || container.m_entityIds.empty())
        {
            return false;
        }
        // Without an accepted context any decoded, non-empty list will do. Otherwise the first id
        // decides, being the one that this control takes.
        return m_acceptedEntityContextId.IsNull() || OwningContextOf(container.m_entityIds.front()) == m_acceptedEntityContextId;
    }

    QWidget* PropertyEntityIdCtrl::GetFirstInTabOrder()
    {
        return m_entityIdLineEdit;
    }

    // Both ends of the tab order are the line edit, so neighbouring rows are linked to it and not
    // to the pick button.
    QWidget* PropertyEntityIdCtrl::GetLastInTabOrder()
    {
        return m_entityIdLineEdit;
    }

    bool PropertyEntityIdCtrl::SetChildWidgetsProperty(const char* name, const QVariant& variant)
    {
        // Dynamic properties report false; what matters is that both children got it.
        m_entityIdLineEdit->setProperty(name, variant);
        m_pickButton->setProperty(name, variant);
        return m_entityIdLineEdit->property(name) == variant && m_pickButton->property(name) == variant;
    }

    void PropertyEntityIdCtrl::dragEnterEvent(QDragEnterEvent* event)
    {
        if (!event || !m_acceptsDrops)
        {
            return;
        }
        const QMimeData* data = event->mimeData();
        if (IsCorrectMimeData(data))
        {
            // The payload is decoded already on entry, so that the drop style shows whether the
            // ids fit. Qt delivers a drop only to a widget that accepted the drag, so an unfit
            // payload is left unaccepted.
            const bool valid = EntityIdsFromMimeData(*data);
            VqQtComponents::LineEdit::applyDropTargetStyle(m_entityIdLineEdit, valid);
            if (valid)
            {
                event->acceptProposedAction();
            }
            return;
        }
        VqQtComponents::LineEdit::applyDropTargetStyle(m_entityIdLineEdit, false);
    }

    void PropertyEntityIdCtrl::dragLeaveEvent(QDragLeaveEvent*)
    {
        VqQtComponents::LineEdit::removeDropTargetStyle(m_entityIdLineEdit);
    }

    void PropertyEntityIdCtrl::dropEvent(QDropEvent* event)
    {
        // Comes before the checks, so the highlight goes away even when the drop is refused.
        VqQtComponents::LineEdit::removeDropTargetStyle(m_entityIdLineEdit);
        EditorEntityIdContainer dropped;
        if (!event || !m_acceptsDrops || !IsCorrectMimeData(event->mimeData()) || !EntityIdsFromMimeData(*event->mimeData(), &dropped))
        {
            return;
        }
        SetCurrentEntityId(dropped.m_entityIds.front(), true, {});
        if (dropped.m_entityIds.size() > 1)
        {
            // The first id stays in this control and the rest are offered to the container that
            // holds it. Dropping A, B and C sets A here and asks for two new elements, which
            // receive B and C in that order. The list is shared, so copies of the callback would
            // all draw from the same one.
            auto remaining = std::make_shared<VQStd::vector<VQ::EntityId>>(dropped.m_entityIds.begin() + 1, dropped.m_entityIds.end());
            const std::size_t count = remaining->size();
            PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::AddElementsToParentContainer, this, count,
                [remaining](void* element, const VQ::Serialize::ClassElement* classElement, bool, VQ::SerializeContext*)
                {
                    // False tells the caller that this element was not filled, either because it
                    // is not an entity id or because the dropped ids have run out.
                    if (!classElement || classElement->m_typeId != VQ::VqTypeInfo<VQ::EntityId>::Uuid() || remaining->empty())
                    {
                        return false;
                    }
                    *static_cast<VQ::EntityId*>(element) = remaining->front();
                    remaining->erase(remaining->begin());
                    return true;
                });
        }
        event->acceptProposedAction();
    }

    QWidget* EntityIdPropertyHandler::CreateGUI(QWidget* parent)
    {
        auto* control = new PropertyEntityIdCtrl(parent);
        // The id in the signal is not used: the write makes the editor call
        // WriteGUIValuesIntoProperty, which reads the id back from the control. The captured
        // pointer is valid whenever the lambda runs, as the control itself is the sender.
        connect(control, &PropertyEntityIdCtrl::OnEntityIdChanged, this,
            [control](VQ::EntityId) { PropertyEditorDetail::WriteThenFinish(control); });
        return control;
    }

    void EntityIdPropertyHandler::ConsumeAttribute(PropertyEntityIdCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char*)
    {
        if (!widget || !attrValue)
        {
            return;
        }
        // Services may be given as one value or as a list, so a single one is tried first and
        // wrapped. If neither form can be read, the widget keeps the services it had.
        const auto readServices = [attrValue](VQStd::vector<VQ::Crc32>& services)
        {
            VQ::Crc32 single;
            if (attrValue->Read(single))
            {
                services = { single };
                return true;
            }
            return attrValue->Read(services);
        };
        VQStd::vector<VQ::Crc32> services;
        bool flag = false;
        switch (attrib)
        {
        case 0x4D7D0865: // EntityRequiredServices
            if (readServices(services))
            {
                widget->SetRequiredServices(services);
            }
            break;
        case 0x06A52AA9: // EntityIncompatibleServices
            if (readServices(services))
            {
                widget->SetIncompatibleServices(services);
            }
            break;
        case 0x2EF414C9: // EntityIdClearButtonEnabled
            if (attrValue->Read(flag))
            {
                widget->SetHasClearButton(flag);
            }
            break;
        case 0xC40252DD: // EntityIdPickButtonShown
            if (attrValue->Read(flag))
            {
                widget->SetHasPickButton(flag);
            }
            break;
        case 0x85424942: // EntityIdAcceptsDrops
            if (attrValue->Read(flag))
            {
                widget->SetAcceptsDrops(flag);
            }
            break;
        default:
            break;
        }
    }

    // The typed base calls this once for each edited instance, so with three selected components
    // all three get the same id. The node goes unused, which matters because writes to a temporary
    // value pass null for it.
    void EntityIdPropertyHandler::WriteGUIValuesIntoProperty(std::size_t, PropertyEntityIdCtrl* widget, VQ::EntityId& instance, InstanceDataNode*)
    {
        instance = widget->GetEntityId();
    }

    bool EntityIdPropertyHandler::ReadValuesIntoGUI(std::size_t index, PropertyEntityIdCtrl* widget, const VQ::EntityId& instance, InstanceDataNode* node)
    {
        VQ::Uuid context;
        // Climbs from the field towards the root to the nearest component that sits on an entity
        // with a valid id, and takes that entity's context. Components without one are passed
        // over. If none is found the context stays null and the control accepts ids from any
        // context.
        for (InstanceDataNode* current = node; current; current = current->GetParent())
        {
            const VQ::Serialize::ClassData* classData = current->GetClassMetadata();
            if (!classData || !classData->m_azRtti || !classData->m_azRtti->IsTypeOf(VQ::VqTypeInfo<VQ::Component>::Uuid()))
            {
                continue;
            }
            // An ancestor can have fewer instances than the field, so the index is checked before
            // GetInstance uses it.
            if (index >= current->GetNumInstances())
            {
                continue;
            }
            auto* component = static_cast<VQ::Component*>(classData->m_azRtti->Cast(current->GetInstance(index), VQ::VqTypeInfo<VQ::Component>::Uuid()));
            if (component && component->GetEntity() && component->GetEntity()->GetId().IsValid())
            {
                context = OwningContextOf(component->GetEntity()->GetId());
                break;
            }
        }
        widget->SetAcceptedEntityContext(context);
        widget->SetCurrentEntityId(instance, false, {});
        // False ends the base's loop over the instances, so with several selected objects the
        // control shows the id of the first.
        return false;
    }

    void RegisterEntityIdPropertyHandler()
    {
        // The only pointer to the new handler goes to Register; nothing here keeps or deletes it.
        BuiltInPropertyHandlers::Register(new EntityIdPropertyHandler());
    }
} // namespace VqToolsFramework
