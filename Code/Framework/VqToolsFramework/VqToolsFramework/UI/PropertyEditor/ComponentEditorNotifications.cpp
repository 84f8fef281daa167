// The card notifications of a component editor: why its component is
// inactive (conflicts, pending providers, missing services, warnings of its
// descriptor) or keeps others inactive, with buttons that raise the editor's
// request signals for the panel to carry out.
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditorHeader.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>

#include <QApplication>
#include <QDesktopWidget>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <set>

namespace VqToolsFramework
{
    namespace
    {
        // Extra height below the button's own that is requested for the palette and tested against
        // the free screen space.
        constexpr int RequiredComponentPaletteHeight = 150;

        // Union that keeps first-seen order and also drops repeats within the source: {A, B} with
        // {B, C, C} gives {A, B, C}. The linear search needs only operator== of the element type,
        // at quadratic cost, which suits short lists.
        template<class T>
        void AppendMissing(VQStd::vector<T>& into, const VQStd::vector<T>& from)
        {
            for (const T& element : from)
            {
                if (std::find(into.begin(), into.end(), element) == into.end())
                {
                    into.push_back(element);
                }
            }
        }

        EntityCompositionRequests::PendingComponentInfo PendingInfo(const VQ::Component* component)
        {
            EntityCompositionRequests::PendingComponentInfo info;
            EntityCompositionRequestBus::BroadcastResult(info, &EntityCompositionRequests::GetPendingComponentInfo, component);
            return info;
        }

        QString FriendlyName(const VQ::Component* component)
        {
            return QString::fromUtf8(GetFriendlyComponentName(component).c_str());
        }
    } // namespace

    // Asks for each instance's problems and merges them list by list, so two entities lacking the
    // same service report it once. Without instances all lists stay empty, which AddNotifications
    // reads as no problem.
    EntityCompositionRequests::PendingComponentInfo ComponentEditor::GetPendingComponentInfoForAllComponents() const
    {
        EntityCompositionRequests::PendingComponentInfo result;
        for (const VQ::Component* component : m_components)
        {
            const EntityCompositionRequests::PendingComponentInfo info = PendingInfo(component);
            AppendMissing(result.m_incompatibleEntityComponents, info.m_incompatibleEntityComponents);
            AppendMissing(result.m_providingPendingComponents, info.m_providingPendingComponents);
            AppendMissing(result.m_unprovidedServices, info.m_unprovidedServices);
            AppendMissing(result.m_incompatibleServiceIds, info.m_incompatibleServiceIds);
            AppendMissing(result.m_warningTexts, info.m_warningTexts);
        }
        return result;
    }

    // Turns the question around: each component on the selected entities is asked for its own
    // problems, and it is kept if one of its lists names an instance of this card. If B reports
    // instance A as incompatible, the result holds B, not A. Just the two component lists are
    // filled; services and warnings stay empty here.
    EntityCompositionRequests::PendingComponentInfo ComponentEditor::GetPendingComponentInfoForAllComponentsInReverse() const
    {
        EntityCompositionRequests::PendingComponentInfo result;
        EntityIdList selected;
        ToolsApplicationRequestBus::BroadcastResult(selected, &ToolsApplicationRequests::GetSelectedEntities);
        // Compares pointers, so another component of the same type does not count as an instance.
        // With no instances it is false throughout and the reverse result is empty.
        const auto isInstance = [this](const VQ::Component* component)
        { return std::find(m_components.begin(), m_components.end(), component) != m_components.end(); };
        for (const VQ::EntityId& entityId : selected)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            if (!entity)
            {
                // A selected id may have no entity to be found; it is skipped and the rest of the
                // selection still counts.
                continue;
            }
            VQ::Entity::ComponentArrayType components;
            GetAllComponentsForEntity(entity, components);
            for (VQ::Component* component : components)
            {
                const EntityCompositionRequests::PendingComponentInfo info = PendingInfo(component);
                // The two tests are independent, so a component that both conflicts with one
                // instance and waits for another lands in both lists.
                if (std::any_of(info.m_incompatibleEntityComponents.begin(), info.m_incompatibleEntityComponents.end(), isInstance))
                {
                    AppendMissing(result.m_incompatibleEntityComponents, VQ::Entity::ComponentArrayType{ component });
                }
                if (std::any_of(info.m_providingPendingComponents.begin(), info.m_providingPendingComponents.end(), isInstance))
                {
                    AppendMissing(result.m_providingPendingComponents, VQ::Entity::ComponentArrayType{ component });
                }
            }
        }
        return result;
    }

    // One disabled instance is enough for true. Each entity is asked for its own list of disabled
    // components, and the instance is looked up there by pointer.
    bool ComponentEditor::AreAnyComponentsDisabled() const
    {
        if (m_refreshPrevented)
        {
            return false;
        }
        for (VQ::Component* component : m_components)
        {
            // The request below is addressed by entity id, which an instance without an entity
            // cannot supply, so it counts as not disabled.
            if (!component->GetEntity())
            {
                continue;
            }
            VQStd::vector<VQ::Component*> disabled;
            EditorDisabledCompositionRequestBus::Event(component->GetEntityId(), &EditorDisabledCompositionRequests::GetDisabledComponents, disabled);
            if (std::find(disabled.begin(), disabled.end(), component) != disabled.end())
            {
                return true;
            }
        }
        return false;
    }

    void ComponentEditor::ClearNotifications()
    {
        clearNotifications();
    }

    VqQtComponents::CardNotification* ComponentEditor::CreateNotification(const QString& message)
    {
        return addNotification(message);
    }

    VqQtComponents::CardNotification* ComponentEditor::CreateNotificationForWarningComponents(const QString& message)
    {
        return addNotification(message);
    }

    // The two buttons act on opposite sides: the first asks to remove this card's own instances,
    // the second asks to disable the components they conflict with. Neither changes an entity
    // here; the signals leave that to the receiver.
    VqQtComponents::CardNotification* ComponentEditor::CreateNotificationForConflictingComponents(
        const QString& message, const VQStd::vector<VQ::Component*>& conflictingComponents)
    {
        VqQtComponents::CardNotification* notification = addNotification(message);
        QPushButton* remove = notification->addButtonFeature(tr("Delete component"));
        // The instances are read when clicked: they may have changed since the notification was made.
        connect(remove, &QPushButton::clicked, this, [this]() { emit OnRequestRemoveComponents(m_components); });
        // The conflicting list is captured by value because the reference parameter may be gone by
        // the time of the click. Unlike the instances above, it stays as it was when the
        // notification was made.
        QPushButton* activate = notification->addButtonFeature(tr("Activate this component"));
        connect(activate, &QPushButton::clicked, this,
                [this, conflictingComponents]() { emit OnRequestDisableComponents(conflictingComponents); });
        return notification;
    }

    // Both service lists are copied into the click handler, since the notification outlives this
    // call. The signal passes spans over those copies, so a receiver that needs the services later
    // has to copy them.
    VqQtComponents::CardNotification* ComponentEditor::CreateNotificationForMissingComponents(const QString& message,
        const VQStd::vector<VQ::ComponentServiceType>& services, const VQStd::vector<VQ::ComponentServiceType>& incompatibleServices)
    {
        VqQtComponents::CardNotification* notification = addNotification(message);
        QPushButton* add = notification->addButtonFeature(tr("Add Required Component ▾"));
        connect(add, &QPushButton::clicked, this,
                [this, add, services, incompatibleServices]()
                {
                    // Measured at the click, because the card may have moved or scrolled since the
                    // notification was made. The available geometry leaves out areas such as the
                    // task bar.
                    const QRect available = QApplication::desktop()->availableGeometry(add);
                    const QPoint topLeft = add->mapToGlobal(add->rect().topLeft());
                    const QPoint bottomRight = add->mapToGlobal(add->rect().bottomRight());
                    const QSize size(add->width(), add->height() + RequiredComponentPaletteHeight);
                    // The requested rectangle covers the button plus the palette height and opens
                    // upwards when there is no room below. With a button from y 880 to 900 and
                    // available.bottom() at 1039, 900 + 150 = 1050 does not fit, so the top moves
                    // to 730 and the 171 high rectangle ends at the button's lower edge. With the
                    // bottom at 1050 or more it starts at 880.
                    const QPoint position = bottomRight.y() + RequiredComponentPaletteHeight <= available.bottom()
                        ? topLeft
                        : QPoint(topLeft.x(), topLeft.y() - RequiredComponentPaletteHeight);
                    emit OnRequestRequiredComponents(position, size, services, incompatibleServices);
                });
        return notification;
    }

    // Rebuilds the notifications from scratch and sets the header's marks with them, so it can be
    // called again after any change to the instances. Forward problems are what keeps the
    // instances inactive, reverse ones are what the instances do to other components.
    void ComponentEditor::AddNotifications()
    {
        clearNotifications();
        const EntityCompositionRequests::PendingComponentInfo forward = GetPendingComponentInfoForAllComponents();
        const bool problem = !forward.m_incompatibleEntityComponents.empty() || !forward.m_providingPendingComponents.empty() ||
            !forward.m_unprovidedServices.empty();
        const EntityCompositionRequests::PendingComponentInfo reverse = GetPendingComponentInfoForAllComponentsInReverse();
        const bool reverseProblem = !reverse.m_incompatibleEntityComponents.empty() || !reverse.m_providingPendingComponents.empty();
        const bool disabled = AreAnyComponentsDisabled();

        // Set before the early returns below, so that an emptied card also loses its old marks. A
        // reverse problem alone changes none of them, because this component itself is still
        // active.
        GetHeader()->SetWarning(problem);
        GetHeader()->SetReadOnly(problem || disabled);
        mockDisabledState(problem || disabled);

        if (m_components.empty())
        {
            return;
        }
        // With several entities selected one general message replaces the details and their
        // buttons, and here reverse problems count too.
        if (m_components.size() > 1)
        {
            if (problem || reverseProblem)
            {
                CreateNotification(QStringLiteral("There is a component error on one or more entities in the selection. The selection cannot be "
                                                  "modified until all errors have been resolved."));
            }
            return;
        }
        for (const VQStd::string& warning : forward.m_warningTexts)
        {
            CreateNotificationForWarningComponents(QString::fromUtf8(warning.c_str()));
        }
        if (!reverse.m_incompatibleEntityComponents.empty())
        {
            CreateNotificationForConflictingComponents(tr("This component conflicts with one or more duplicate or incompatible components on this "
                                                          "entity. Those components have been disabled."),
                                                       reverse.m_incompatibleEntityComponents);
        }
        // The set holds finished messages, so two incompatible components with the same friendly
        // name give one notification, and the order is by text rather than by discovery.
        std::set<QString> conflicts;
        for (const VQ::Component* component : forward.m_incompatibleEntityComponents)
        {
            conflicts.insert(tr("This component has been disabled because it is incompatible with \"%1\".").arg(FriendlyName(component)));
        }
        for (const QString& conflict : conflicts)
        {
            // Every message gets the whole conflict list: activating from any one of them asks to
            // disable all the incompatible components, not just the one it names.
            CreateNotificationForConflictingComponents(conflict, forward.m_incompatibleEntityComponents);
        }
        std::set<QString> pending;
        for (const VQ::Component* component : forward.m_providingPendingComponents)
        {
            pending.insert(tr("This component is disabled pending \"%1\". This component will be enabled when the required component is resolved.")
                               .arg(FriendlyName(component)));
        }
        for (const QString& message : pending)
        {
            CreateNotification(message);
        }
        // One notification covers all missing services together, and its button passes on the
        // complete list.
        if (!forward.m_unprovidedServices.empty())
        {
            CreateNotificationForMissingComponents(tr("This component is missing a required component service and has been disabled."),
                                                   forward.m_unprovidedServices, forward.m_incompatibleServiceIds);
        }
    }
} // namespace VqToolsFramework
