/*
 * Shows one component type in the inspector as a card, for one or several selected instances. The
 * constructor settles which property editor fills the card: a document editor fed through a filter
 * adapter, or the reflected editor when there is no adapter. AddInstance collects components, and
 * the first one gives the card its type, title, icon and expansion; ClearInstances returns it to a
 * blank card that can be filled again. The components are raw pointers the card does not own, and
 * PreventRefresh closes off access to them for a while.
 */
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/ComponentAdapter.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/DocumentPropertyEditor.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/ValueStringFilter.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditorHeader.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>

#include <VqQtComponents/Components/Utilities/WindowUtilities.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqFramework/DocumentPropertyEditor/AggregateAdapter.h>
#include <VqFramework/Entity/SliceEntityOwnershipServiceBus.h>

#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/Entity.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QContextMenuEvent>
#include <QPointer>

#include <memory>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        // Starting value for the saved-state keys of the reflected editor; AddInstance hashes an
        // entity id on top, so another value here gives different keys.
        constexpr VQ::u32 SavedStateKeySeed = 0x926C865F;
        constexpr int PropertyLabelWidth = 160;

        // The instance is needed because the attribute is read against it. An element with no
        // visibility attribute, or one that cannot be read, counts as visible, as does any value
        // other than Hide.
        bool ElementIsHidden(const VQ::Edit::ElementData& element, void* instance)
        {
            VQ::Crc32 visibility;
            VQ::Attribute* attribute = element.FindAttribute(VQ::AttributeId(Visibility::AttributeId));
            return attribute && ReadVisibilityAttribute(instance, attribute, visibility) && static_cast<VQ::u32>(visibility) == Visibility::Hide;
        }
    } // namespace

    // The notify pointer reaches the reflected editor only; in document mode changes are heard
    // through ConnectPropertyChangeHandler. The card is built around a ComponentEditorHeader,
    // which GetHeader relies on for its cast.
    ComponentEditor::ComponentEditor(VQ::SerializeContext* context, IPropertyEditorNotify* notify, QWidget* parent,
                                     ComponentAdapterFactory adapterFactory)
        : VqQtComponents::Card(new ComponentEditorHeader(), parent)
        , m_adapterFactory(std::move(adapterFactory))
        , m_serializeContext(context)
    {
        GetHeader()->SetTitle(QStringLiteral("-"));
        m_adapter = m_adapterFactory ? m_adapterFactory() : nullptr;

        // A factory may be given and still return null, which falls back to the reflected editor.
        // The later methods therefore test the adapter, not the factory, to tell the modes apart.
        if (m_adapter)
        {
            // The document editor is given the filter adapter once and keeps it. When the
            // selection grows or shrinks, AddInstance changes only the filter's source, so the
            // filter stays in place.
            m_filterAdapter = std::make_shared<VQ::DocumentPropertyEditor::ValueStringFilter>();
            m_documentPropertyEditor = new DocumentPropertyEditor(this);
            m_documentPropertyEditor->SetAllowVerticalScroll(false);
            m_documentPropertyEditor->SetEnforceMinWidth(false);
            m_filterAdapter->SetSourceAdapter(m_adapter);
            m_documentPropertyEditor->SetAdapter(m_filterAdapter);
            connect(m_documentPropertyEditor, &DocumentPropertyEditor::ExpanderChangedByUser, this, &ComponentEditor::OnExpansionContractionDone);
            connect(m_documentPropertyEditor, &DocumentPropertyEditor::RequestSizeUpdate, this, &ComponentEditor::OnSizeUpdateRequested);
            setContentWidget(m_documentPropertyEditor);
        }
        else
        {
            m_propertyEditor = new ReflectedPropertyEditor(this);
            m_propertyEditor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
            m_propertyEditor->setObjectName(QStringLiteral("PropertyEditor"));
            m_propertyEditor->Setup(context, notify, false, PropertyLabelWidth, this);
            m_propertyEditor->SetHideRootProperties(true);
            // Style sheets give property editors inside component cards their own look.
            m_propertyEditor->setProperty("ComponentBlock", true);
            connect(m_propertyEditor, &ReflectedPropertyEditor::OnExpansionContractionDone, this, &ComponentEditor::OnExpansionContractionDone);
            setContentWidget(m_propertyEditor);
        }
        m_savedStateKeySeed = VQ::Crc32(SavedStateKeySeed);

        connect(this, &Card::expandStateChanged, this, &ComponentEditor::OnExpanderChanged);
        connect(GetHeader(), &ComponentEditorHeader::OnContextMenuClicked, this, &ComponentEditor::OnContextMenuClicked);
        connect(GetHeader(), &VqQtComponents::CardHeader::iconLabelClicked, this, &ComponentEditor::OnIconLabelClicked);

        // OnExpanderChanged is already connected here, but the card holds no components yet, so
        // opening it writes no expansion state to an entity.
        Card::setExpanded(true);
        SetSelected(false);
        SetDragged(false);
        SetDropTarget(false);
    }

    ComponentEditor::~ComponentEditor()
    {
        // Done before the members are destroyed, so that a late change in the adapter cannot run
        // the callback on a half-destroyed editor.
        m_propertyChangeHandler.Disconnect();
    }

    ComponentEditorHeader* ComponentEditor::GetHeader() const
    {
        // No runtime check is needed: the constructor passes a header of this type to the card.
        return static_cast<ComponentEditorHeader*>(header());
    }

    IPropertyEditor* ComponentEditor::GetPropertyEditor() const
    {
        // Exactly one of the two editors is set by the constructor, so the result is not null and
        // callers need not know the mode.
        if (m_propertyEditor)
        {
            return m_propertyEditor;
        }
        return m_documentPropertyEditor;
    }

    bool ComponentEditor::HasComponentWithId(VQ::ComponentId componentId) const
    {
        // While refresh is prevented the stored components are not dereferenced, so the answer is
        // false even for an id the card holds.
        if (m_refreshPrevented)
        {
            return false;
        }
        return std::any_of(m_components.begin(), m_components.end(),
                           [componentId](const VQ::Component* component) { return component->GetId() == componentId; });
    }

    // Null components are ignored. In document mode only whether aggregateInstance is null
    // matters: null starts a selection on the card's own adapter, anything else joins the
    // component to those already shown. The compare instance is used by the reflected editor
    // alone.
    void ComponentEditor::AddInstance(VQ::Component* componentInstance, VQ::Component* aggregateInstance, VQ::Component* compareInstance)
    {
        if (!componentInstance)
        {
            return;
        }
        const VQ::Uuid type = componentInstance->RTTI_GetType();
        m_components.push_back(componentInstance);

        if (m_adapter && aggregateInstance)
        {
            // The aggregate is built when the second instance arrives, with the first one's
            // adapter as its first member. For three selected entities the first call fills
            // m_adapter, the second creates the aggregate and adds a new adapter, and the third
            // adds one more, making three adapters behind one filter.
            if (!m_aggregateAdapter)
            {
                m_aggregateAdapter = std::make_shared<VQ::DocumentPropertyEditor::LabeledRowAggregateAdapter>();
                m_aggregateAdapter->m_generateValuesDifferRows = false;
                m_aggregateAdapter->AddAdapter(m_adapter);
                m_filterAdapter->SetSourceAdapter(m_aggregateAdapter);
            }
            std::shared_ptr<VQ::DocumentPropertyEditor::ComponentAdapter> adapter = m_adapterFactory();
            VQ_Assert(adapter, "m_adapterFactory should always return a valid ComponentAdapter in DPE mode!");
            if (adapter)
            {
                adapter->SetComponent(componentInstance);
                m_aggregateAdapter->AddAdapter(adapter);
            }
        }
        else if (m_adapter)
        {
            // The first instance of a selection reuses the card's own adapter. An aggregate left
            // from an earlier multiple selection is dropped, after the filter has been pointed
            // away from it.
            m_adapter->SetComponent(componentInstance);
            if (m_aggregateAdapter)
            {
                m_filterAdapter->SetSourceAdapter(m_adapter);
                m_aggregateAdapter.reset();
            }
        }
        else
        {
            // Expansion states are kept per first entity, so several selections of the same type do not share them.
            const VQ::u64 firstEntityId = static_cast<VQ::u64>(m_components.front()->GetEntityId());
            // Each call starts from a fresh copy of the seed, so a second instance hashes the same
            // first entity again and arrives at the same key rather than a chained one.
            VQ::Crc32 key = m_savedStateKeySeed;
            key.Add(&firstEntityId, sizeof(firstEntityId), false);
            m_propertyEditor->SetSavedStateKey(key, {});
            m_propertyEditor->AddInstance(componentInstance, type, aggregateInstance, compareInstance);
        }

        // Later instances leave the type alone and are taken to be of the same one. If the first
        // had no reflection the type is still null, and the next instance tries again.
        if (m_componentType.IsNull())
        {
            SetComponentType(componentInstance);
        }
        GetHeader()->setToolTip(BuildHeaderTooltip());
    }

    // Empties the card for reuse. The adapters stay: an aggregate from the old selection is let go
    // only when AddInstance next starts a selection. Without invalidateImmediately the editor is
    // cleared but not told to rebuild.
    void ComponentEditor::ClearInstances(bool invalidateImmediately)
    {
        IPropertyEditor* editor = GetPropertyEditor();
        editor->SetDynamicEditDataProvider({});
        GetHeader()->SetWarning(false);
        GetHeader()->SetReadOnly(false);
        ClearNotifications();
        m_components.clear();
        editor->ClearInstances();
        if (invalidateImmediately)
        {
            editor->InvalidateAll(nullptr);
        }
        // The type must become null here, because AddInstance sets title, icon and expansion only
        // when it finds it null.
        InvalidateComponentType();
        GetHeader()->setToolTip(BuildHeaderTooltip());
    }

    // Works on the underlying type, so a component inside a wrapper is looked up and titled as
    // itself. On failure the card stays without a type.
    void ComponentEditor::SetComponentType(const VQ::Component* componentInstance)
    {
        const VQ::Uuid type = GetUnderlyingComponentType(*componentInstance);
        const VQ::Serialize::ClassData* classData = m_serializeContext ? m_serializeContext->FindClassData(type) : nullptr;
        // Both the class and its edit data are needed. The warning names the class when only the
        // edit data is missing, and prints the type id when the class itself is unknown.
        if (!classData || !classData->m_editData)
        {
            VQ_Warning("ComponentEditor", false, "Could not find reflection for component '%s'",
                       classData ? classData->m_name : type.ToString<VQStd::string>().c_str());
            InvalidateComponentType();
            return;
        }
        m_componentType = type;

        // This key comes from the type alone, with no entity in it.
        const VQStd::string typeText = type.ToString<VQStd::string>();
        const VQ::Crc32 typeKey(typeText.data(), typeText.size(), true);
        GetPropertyEditor()->SetSavedStateKey(typeKey, "componenteditor");

        GetHeader()->SetTitle(QString::fromUtf8(GetFriendlyComponentName(componentInstance).c_str()));
        GetHeader()->ClearHelpURL();

        // Stays empty when nobody answers the request, which gives the header an icon with no
        // image.
        VQStd::string iconPath;
        EditorRequestBus::BroadcastResult(iconPath, &EditorRequests::GetComponentIconPath, type, VQ::Crc32("Icon"),
                                          const_cast<VQ::Component*>(componentInstance));
        GetHeader()->SetIcon(QIcon(QString::fromUtf8(iconPath.c_str())));

        // True is what remains when the entity has no listener on the bus, so such a component
        // starts expanded. The state is that of the one component passed in, and
        // UpdateExpandability later reads it back from the header.
        bool expanded = true;
        EditorEntityInfoRequestBus::EventResult(expanded, componentInstance->GetEntityId(), &EditorEntityInfoRequests::IsComponentExpanded,
                                                componentInstance->GetId());
        GetHeader()->SetExpanded(expanded);
    }

    void ComponentEditor::InvalidateComponentType()
    {
        m_componentType = VQ::Uuid::CreateNull();
        GetHeader()->SetTitle(QStringLiteral("-"));
        GetHeader()->SetIcon(QIcon());
    }

    // Lists which other components on the entity supply the services this one requires. With no
    // instance or several the text is empty, and setting it clears an earlier tooltip.
    QString ComponentEditor::BuildHeaderTooltip() const
    {
        if (m_components.size() != 1)
        {
            return QString();
        }
        const VQ::Component* instance = m_components.front();
        const VQ::Entity* entity = instance->GetEntity();
        VQ::ComponentDescriptor* descriptor = GetComponentDescriptor(instance);
        // A component not attached to an entity has no neighbours to search, and without a
        // descriptor its services are unknown.
        if (!entity || !descriptor)
        {
            return QString();
        }
        VQ::ComponentDescriptor::DependencyArrayType required;
        descriptor->GetRequiredServices(required, instance);

        QStringList names;
        for (const VQ::ComponentServiceType service : required)
        {
            for (const VQ::Component* other : entity->GetComponents())
            {
                // A service the component provides itself is not a dependency on another one.
                if (other == instance)
                {
                    continue;
                }
                VQ::ComponentDescriptor* otherDescriptor = GetComponentDescriptor(other);
                if (!otherDescriptor)
                {
                    continue;
                }
                VQ::ComponentDescriptor::DependencyArrayType provided;
                otherDescriptor->GetProvidedServices(provided, other);
                // The search for a service ends at its first provider, so each required service
                // adds at most one name, and one that nobody provides adds none.
                if (std::find(provided.begin(), provided.end(), service) != provided.end())
                {
                    names.push_back(QString::fromUtf8(GetFriendlyComponentName(other).c_str()));
                    break;
                }
            }
        }
        if (names.isEmpty())
        {
            return QString();
        }
        QString tooltip = tr("Component has required services satisfied by the following components on this entity:");
        tooltip += QLatin1Char('\n');
        for (const QString& name : names)
        {
            tooltip += QStringLiteral("\n\t") + name;
        }
        return tooltip;
    }

    // The header gets the text as well, because HasContents may ask it whether the title matches.
    void ComponentEditor::SetFilterString(const VQStd::string& filterString)
    {
        if (m_filterAdapter)
        {
            m_filterAdapter->SetFilterString(filterString);
        }
        else
        {
            m_propertyEditor->SetFilterString(filterString);
        }
        GetHeader()->SetFilterString(filterString);
    }

    // Tells whether the card still has something to show under the current filter; without a
    // filter the answer is true even for a component with no properties.
    bool ComponentEditor::HasContents() const
    {
        if (m_filterAdapter)
        {
            // When the filter leaves no rows, a match in the component's title still keeps the
            // card.
            if (m_filterAdapter->FilterIsActive() && m_filterAdapter->IsEmpty())
            {
                return GetHeader()->TitleMatchesFilter();
            }
            return true;
        }
        // Visible nodes are asked about only if the filter removed some, so an editor that never
        // had nodes is not mistaken for one filtered empty.
        if (m_propertyEditor->HasFilteredOutNodes())
        {
            return m_propertyEditor->HasVisibleNodes();
        }
        return true;
    }

    void ComponentEditor::InvalidateAll(const char* filter)
    {
        GetPropertyEditor()->InvalidateAll(filter);
    }

    void ComponentEditor::QueuePropertyEditorInvalidation(PropertyModificationRefreshLevel level)
    {
        GetPropertyEditor()->QueueInvalidation(level);
    }

    // Both ids must match, so a change on an unselected entity does not refresh this card. While
    // refresh is prevented the request is dropped, not kept for later.
    void ComponentEditor::QueuePropertyEditorInvalidationForComponent(VQ::EntityComponentIdPair entityComponentIdPair,
                                                                      PropertyModificationRefreshLevel level)
    {
        if (m_refreshPrevented)
        {
            return;
        }
        for (const VQ::Component* component : m_components)
        {
            if (component->GetId() == entityComponentIdPair.GetComponentId() &&
                component->GetEntityId() == entityComponentIdPair.GetEntityId())
            {
                // The editor is invalidated as a whole, so one match is enough even when several
                // instances are shown.
                GetPropertyEditor()->QueueInvalidation(level);
                return;
            }
        }
    }

    void ComponentEditor::CancelQueuedRefresh()
    {
        GetPropertyEditor()->CancelQueuedRefresh();
    }

    // Calls do not nest: the last value wins, so one false ends the protection however many times
    // true was passed. The flag guards the methods here that look through the components, and the
    // editor is told separately to keep away from its data.
    void ComponentEditor::PreventRefresh(bool shouldPrevent)
    {
        m_refreshPrevented = shouldPrevent;
        GetPropertyEditor()->PreventDataAccess(shouldPrevent);
    }

    void ComponentEditor::SetExpanded(bool expanded)
    {
        Card::setExpanded(expanded);
    }

    bool ComponentEditor::IsExpanded() const
    {
        return GetHeader()->IsExpanded();
    }

    // Decides whether opening the card would reveal anything, by counting visible elements in the
    // edit data of each component's class and its base classes.
    bool ComponentEditor::IsExpandable() const
    {
        // Notifications are shown in the card's body, so they make even a card without components
        // worth opening.
        if (getNotificationCount() > 0)
        {
            return true;
        }
        if (m_components.empty())
        {
            return false;
        }
        // Counted across all instances: a lone visible group header is not worth
        // an expander for one instance, but is for several.
        int bound = 0;
        int unbound = 0;
        for (VQ::Component* component : m_components)
        {
            VQStd::vector<const VQ::Serialize::ClassData*> classes;
            if (const VQ::Serialize::ClassData* own = GetComponentClassData(component))
            {
                classes.push_back(own);
            }
            if (m_serializeContext)
            {
                // Base classes are included because a component may inherit all its visible
                // properties and declare none itself.
                m_serializeContext->EnumerateBase(
                    [&classes](const VQ::Serialize::ClassData* classData, const VQ::Uuid&)
                    {
                        if (classData)
                        {
                            classes.push_back(classData);
                        }
                        // Returning true lets the enumeration go on to the remaining bases.
                        return true;
                    },
                    GetComponentTypeId(component));
            }
            for (const VQ::Serialize::ClassData* classData : classes)
            {
                if (!classData->m_editData)
                {
                    continue;
                }
                for (const VQ::Edit::ElementData& element : classData->m_editData->m_elements)
                {
                    // Asked per instance, so the same element may be hidden for one component and
                    // counted for another.
                    if (ElementIsHidden(element, component))
                    {
                        continue;
                    }
                    if (element.m_serializeClassElement)
                    {
                        ++bound;
                    }
                    else
                    {
                        ++unbound;
                    }
                    // One element bound to a serialized field is enough. With a single unbound
                    // element per component, one instance ends at unbound = 1 and is not
                    // expandable, while two instances reach 2 and are.
                    if (bound > 0 || unbound > 1)
                    {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    // To be called after instances or notifications change, since neither AddInstance nor
    // ClearInstances does it.
    void ComponentEditor::UpdateExpandability()
    {
        const bool expandable = IsExpandable();
        GetHeader()->SetExpandable(expandable);
        // A card with nothing to show is closed whatever the header says. If this changes the
        // card's state, OnExpanderChanged passes the new state on to the entities.
        Card::setExpanded(expandable && GetHeader()->IsExpanded());
    }

    void ComponentEditor::SetSelected(bool selected)
    {
        // A disabled card keeps the selection it has: a call with false is ignored as well.
        if (!isEnabled())
        {
            return;
        }
        Card::setSelected(selected);
    }

    bool ComponentEditor::IsSelected() const { return Card::isSelected(); }
    void ComponentEditor::SetDragged(bool dragged) { Card::setDragging(dragged); }
    bool ComponentEditor::IsDragged() const { return Card::isDragging(); }
    void ComponentEditor::SetDropTarget(bool dropTarget) { Card::setDropTarget(dropTarget); }
    bool ComponentEditor::IsDropTarget() const { return Card::isDropTarget(); }

    // Judged by the first component alone. The mark can become true only for an entity that
    // belongs to a slice instance; for others it is held at false.
    void ComponentEditor::SetComponentOverridden(bool overridden)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::ComponentEditor::SetComponentOverridden(const bool)");
        VQ_Assert(!m_components.empty(), "ComponentEditor::SetComponentOverridden needs a component instance.");
        if (m_components.empty())
        {
            return;
        }
        VQ::SliceComponent::SliceInstanceAddress address;
        VqFramework::SliceEntityRequestBus::EventResult(address, m_components.front()->GetEntityId(),
                                                        &VqFramework::SliceEntityRequests::GetOwningSlice);

        // A property never set gives an invalid value that reads as false, so asking for false on
        // a fresh card returns below without touching the title.
        const QVariant current = GetHeader()->titleLabel()->property("IsOverridden");
        if (current.toBool() == overridden)
        {
            return;
        }
        if (address.GetInstance())
        {
            GetHeader()->setTitleProperty("IsOverridden", overridden);
            GetHeader()->RefreshTitle();
            return;
        }
        // Outside a slice instance, a first call with true finds the property unset and goes on to
        // store false; a second call with true finds that stored false and stops here, which
        // spares a title refresh.
        if (current.isValid() && !current.toBool())
        {
            return;
        }
        GetHeader()->setTitleProperty("IsOverridden", false);
        GetHeader()->RefreshTitle();
    }

    // Cards whose type takes no part in the mode stop responding, and the first type in the list
    // is the one shown selected. An empty list therefore disables every card and selects none.
    void ComponentEditor::EnteredComponentMode(const VQStd::vector<VQ::Uuid>& componentModeTypes)
    {
        if (std::find(componentModeTypes.begin(), componentModeTypes.end(), m_componentType) == componentModeTypes.end())
        {
            VqQtComponents::SetWidgetInteractEnabled(this, false);
        }
        SetSelected(!componentModeTypes.empty() && componentModeTypes.front() == m_componentType);
    }

    // Needs the same list as on entry: a card disabled then but named in this list would not be
    // enabled again.
    void ComponentEditor::LeftComponentMode(const VQStd::vector<VQ::Uuid>& componentModeTypes)
    {
        if (std::find(componentModeTypes.begin(), componentModeTypes.end(), m_componentType) == componentModeTypes.end())
        {
            VqQtComponents::SetWidgetInteractEnabled(this, true);
        }
        SetSelected(false);
    }

    // Moves only the selection between cards; which of them respond was settled on entering the
    // mode.
    void ComponentEditor::ActiveComponentModeChanged(const VQ::Uuid& componentType)
    {
        SetSelected(componentType == m_componentType);
    }

    // Reads the card's own adapter directly, so the visitor sees the first instance's contents,
    // including rows the filter hides, and not those of the other selected instances.
    void ComponentEditor::VisitComponentAdapterContents(const std::function<void(const VQ::Dom::Value&)>& visitor) const
    {
        VQ_Assert(m_adapter, "ComponentEditor::VisitComponentAdapterContents is for the document property editor only.");
        if (m_adapter)
        {
            visitor(m_adapter->GetContents());
        }
    }

    // Holds one callback at a time, and a new one replaces the last. It listens to the card's own
    // adapter, not to those added for further instances.
    void ComponentEditor::ConnectPropertyChangeHandler(
        const std::function<void(const VQ::DocumentPropertyEditor::ReflectionAdapter::PropertyChangeInfo&)>& callback)
    {
        VQ_Assert(m_adapter, "ComponentEditor::ConnectPropertyChangeHandler is for the document property editor only.");
        if (!m_adapter)
        {
            return;
        }
        m_propertyChangeHandler.Disconnect();
        // A callback may connect another one, or destroy this editor, from inside its own call, which destroys the
        // handler that runs it: each call holds the callback itself, so what it captured lasts until it returns.
        using Handler = VQ::DocumentPropertyEditor::ReflectionAdapter::PropertyChangeEvent::Handler;
        using Callback = std::function<void(const VQ::DocumentPropertyEditor::ReflectionAdapter::PropertyChangeInfo&)>;
        if (callback)
        {
            m_propertyChangeHandler = Handler(
                [shared = std::make_shared<const Callback>(callback)](const VQ::DocumentPropertyEditor::ReflectionAdapter::PropertyChangeInfo& info)
                {
                    const std::shared_ptr<const Callback> running = shared;
                    (*running)(info);
                });
        }
        else
        {
            // An empty callback is handed over as it is: wrapped as above, it would be called on
            // the next change and throw.
            m_propertyChangeHandler = Handler(callback);
        }
        m_adapter->ConnectPropertyChangeHandler(m_propertyChangeHandler);
    }

    void ComponentEditor::contextMenuEvent(QContextMenuEvent* event)
    {
        emit OnDisplayComponentEditorMenu(event->pos());
        // Keeps Qt from offering the event to the parent widget, which could open a second menu.
        event->accept();
    }

    void ComponentEditor::OnExpanderChanged(bool expanded)
    {
        // The entity model may answer a write by rebuilding the inspector, which clears this editor, fills it anew
        // or destroys it: the writes stop with the instances they were for, and a destroyed editor announces nothing.
        const QPointer<ComponentEditor> self(this);
        // A copy, because it serves both as the list to walk and as the record of what the card
        // held at the start. With three instances and a rebuild during the first write, the
        // comparison fails and the other two are not written.
        const VQStd::vector<VQ::Component*> components = m_components;
        // The order of the tests matters: self is checked before m_components is read, since that
        // member is gone once the editor is destroyed.
        for (std::size_t i = 0; i < components.size() && self && m_components == components; ++i)
        {
            EditorEntityInfoRequestBus::Event(components[i]->GetEntityId(), &EditorEntityInfoRequests::SetComponentExpanded,
                                              components[i]->GetId(), expanded);
        }
        if (self)
        {
            emit OnExpansionContractionDone();
        }
    }

    void ComponentEditor::OnContextMenuClicked(const QPoint& position)
    {
        emit OnDisplayComponentEditorMenu(position);
    }

    void ComponentEditor::OnIconLabelClicked(const QPoint& position)
    {
        emit OnComponentIconClicked(position);
    }
} // namespace VqToolsFramework
