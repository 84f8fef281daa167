/*
 * Presents the editor's entity hierarchy as a Qt tree without keeping a copy of it: rows, parents,
 * names and states are asked from the entity buses on demand. An index carries the entity id as
 * its internal id, and the invalid id stands for the root in the queries. Reads are split by
 * column, with the roles common to several columns answered in one place; expansion and filter
 * state come from two maps of the model's own. Edits arrive through setData, which checks the same
 * permissions the flags and UI handlers express. Initialize must run before the model can receive
 * notifications.
 */
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/FocusMode/FocusModeInterface.h>
#include <VqToolsFramework/ToolsComponents/EditorLockVisibilityBuses.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponentBus.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiHandlerBase.h>
#include <VqToolsFramework/UI/Outliner/OutlinerResources.h>
#include <VqToolsFramework/UI/UICore/RichTextHighlighter.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>
#include <QSize>
#include <QWidget>

namespace VqToolsFramework
{
    // Raised by the item delegate while it paints a name. It is static, so it affects every
    // instance of the model at once.
    bool EntityOutlinerListModel::s_paintingName = false;

    // Makes no bus connections; those wait for Initialize. If the parent is a widget, its palette
    // later supplies the colour of the row text.
    EntityOutlinerListModel::EntityOutlinerListModel(QObject* parent)
        : QAbstractItemModel(parent)
    {
        // Queued connections and signal spies need the signals' argument types by name.
        qRegisterMetaType<VQ::EntityId>("VQ::EntityId");
        InitOutlinerResources(); // the rows' icons
        VQ_Assert(VQ::Interface<FocusModeInterface>::Get(), "EntityOutlinerListModel requires a FocusModeInterface instance on construction.");
    }

    // Leaves the buses before the members are destroyed, so that no notification reaches a
    // half-destroyed model.
    EntityOutlinerListModel::~EntityOutlinerListModel()
    {
        ContainerEntityNotificationBus::Handler::BusDisconnect();
        FocusModeNotificationBus::Handler::BusDisconnect();
        VQ::EntitySystemBus::Handler::BusDisconnect();
        EntityCompositionNotificationBus::Handler::BusDisconnect();
        EditorEntityInfoNotificationBus::Handler::BusDisconnect();
        EditorEntityContextNotificationBus::Handler::BusDisconnect();
        ToolsApplicationEventBus::Handler::BusDisconnect();
        EditorEntityRuntimeActivationChangeNotificationBus::Handler::BusDisconnect();
    }

    // The container and focus buses are addressed by entity context, so the editor's context id
    // has to be fetched before those two are connected. The six buses above it are joined without
    // an address.
    void EntityOutlinerListModel::Initialize()
    {
        EditorEntityRuntimeActivationChangeNotificationBus::Handler::BusConnect();
        ToolsApplicationEventBus::Handler::BusConnect();
        EditorEntityContextNotificationBus::Handler::BusConnect();
        EditorEntityInfoNotificationBus::Handler::BusConnect();
        EntityCompositionNotificationBus::Handler::BusConnect();
        VQ::EntitySystemBus::Handler::BusConnect();

        VqFramework::EntityContextId contextId;
        EditorEntityContextRequestBus::BroadcastResult(contextId, &EditorEntityContextRequests::GetEditorEntityContextId);
        ContainerEntityNotificationBus::Handler::BusConnect(contextId);
        FocusModeNotificationBus::Handler::BusConnect(contextId);

        VQ_Assert(VQ::Interface<EditorEntityUiInterface>::Get(), "EntityOutlinerListModel requires a EditorEntityUiInterface instance on Initialize.");
        VQ_Assert(VQ::Interface<ReadOnlyEntityPublicInterface>::Get(), "EntityOutlinerListModel requires a ReadOnlyEntityPublicInterface instance on Initialize.");
    }

    // Expects a row below rowCount of the parent; a row for which the parent reports no child
    // asserts. An invalid parent index asks the root. Since the id itself is stored in the index,
    // later calls find the entity without walking rows again.
    QModelIndex EntityOutlinerListModel::index(int row, int column, const QModelIndex& parent) const
    {
        const VQ::EntityId parentId = GetEntityFromIndex(parent);
        VQ::EntityId childId;
        EditorEntityInfoRequestBus::EventResult(childId, parentId, &EditorEntityInfoRequests::GetChild, VQ::u64(row));
        VQ_Assert(childId.IsValid(), "No child found for parent");
        return createIndex(row, column, static_cast<quintptr>(VQ::u64(childId)));
    }

    // A top-level entity reports the invalid id as its parent, for which GetIndexFromEntity
    // returns the invalid index, Qt's root. Parents are given in the name column to agree with
    // rowCount, which reports children there alone.
    QModelIndex EntityOutlinerListModel::parent(const QModelIndex& index) const
    {
        const VQ::EntityId entityId = GetEntityFromIndex(index);
        if (!entityId.IsValid())
        {
            return {};
        }
        VQ::EntityId parentId;
        EditorEntityInfoRequestBus::EventResult(parentId, entityId, &EditorEntityInfoRequests::GetParent);
        return GetIndexFromEntity(parentId, ColumnName);
    }

    // Children hang under the name column; the other cells of a row report none, so a view does
    // not find the same children several times. An id nobody answers for has 0 rows.
    int EntityOutlinerListModel::rowCount(const QModelIndex& parent) const
    {
        if (parent.isValid() && parent.column() != ColumnName)
        {
            return 0;
        }
        VQ::u64 count = 0;
        EditorEntityInfoRequestBus::EventResult(count, GetEntityFromIndex(parent), &EditorEntityInfoRequests::GetChildCount);
        return static_cast<int>(count);
    }

    int EntityOutlinerListModel::columnCount(const QModelIndex&) const
    {
        return ColumnCount;
    }

    // Rebuilds an index from the id in two questions: who the parent is, then which child of that
    // parent this is. For a top-level entity the second question goes to the invalid id, the root.
    // The row stays 0 when nobody answers, so a valid index is no proof that the entity is still
    // listed.
    QModelIndex EntityOutlinerListModel::GetIndexFromEntity(const VQ::EntityId& entityId, int column) const
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::GetIndexFromEntity");
        if (!entityId.IsValid())
        {
            return {};
        }
        VQ::EntityId parentId;
        EditorEntityInfoRequestBus::EventResult(parentId, entityId, &EditorEntityInfoRequests::GetParent);
        VQ::u64 row = 0;
        EditorEntityInfoRequestBus::EventResult(row, parentId, &EditorEntityInfoRequests::GetChildIndex, entityId);
        return createIndex(static_cast<int>(row), column, static_cast<quintptr>(VQ::u64(entityId)));
    }

    // The invalid index becomes the invalid id, so callers can pass the result straight to the
    // info bus to address the root.
    VQ::EntityId EntityOutlinerListModel::GetEntityFromIndex(const QModelIndex& index) const
    {
        return index.isValid() ? VQ::EntityId(static_cast<VQ::u64>(index.internalId())) : VQ::EntityId();
    }

    // Columns the switch does not name have no data, nor has an index whose stored id is invalid.
    QVariant EntityOutlinerListModel::data(const QModelIndex& index, int role) const
    {
        if (!index.isValid() || !GetEntityFromIndex(index).IsValid())
        {
            return {};
        }
        switch (index.column())
        {
        case ColumnName:
            return dataForName(index, role);
        case ColumnVisibilityToggle:
        case ColumnLockToggle:
            return dataForToggle(index, role);
        case ColumnSortIndex:
            if (role == Qt::DisplayRole)
            {
                VQ::u64 sortIndex = 0;
                EditorEntityInfoRequestBus::EventResult(sortIndex, GetEntityFromIndex(index), &EditorEntityInfoRequests::GetIndexForSorting);
                // Returned as a number and not as text, so that comparing two values puts 9 before
                // 10.
                return QVariant::fromValue<qulonglong>(sortIndex);
            }
            return dataForAll(index, role);
        default:
            return {};
        }
    }

    // The display and edit roles share one text, the plain name unless the delegate's flag is up.
    // Roles with no special meaning for the name go on to dataForAll.
    QVariant EntityOutlinerListModel::dataForName(const QModelIndex& index, int role) const
    {
        const VQ::EntityId entityId = GetEntityFromIndex(index);
        switch (role)
        {
        case Qt::DisplayRole:
        case Qt::EditRole:
        {
            VQStd::string name;
            EditorEntityInfoRequestBus::EventResult(name, entityId, &EditorEntityInfoRequests::GetName);
            QString text = QString::fromUtf8(name.c_str());
            // Painted names are rich text: escaped always, marked while a search runs.
            if (s_paintingName)
            {
                text = RichTextHighlighter::HighlightText(text, QString::fromUtf8(m_filterString.c_str()));
            }
            return text;
        }
        case Qt::DecorationRole:
            return GetEntityIcon(entityId);
        case Qt::ToolTipRole:
            return GetEntityTooltip(entityId);
        case Qt::ForegroundRole:
        {
            // The parent widget can carry a palette of its own; the application's palette is the
            // fallback when the parent is missing or not a widget.
            const auto* widget = qobject_cast<const QWidget*>(QObject::parent());
            const QPalette palette = widget ? widget->palette() : QGuiApplication::palette();
            return QBrush(palette.color(QPalette::Text));
        }
        default:
            return dataForAll(index, role);
        }
    }

    // When the entity's handler refuses toggling, the cell is empty for every role, the common
    // ones included. Code that needs the entity id of such a row has to read it from the name
    // cell.
    QVariant EntityOutlinerListModel::dataForToggle(const QModelIndex& index, int role) const
    {
        const VQ::EntityId entityId = GetEntityFromIndex(index);
        if (!CanToggle(entityId))
        {
            return {};
        }
        const bool visibility = index.column() == ColumnVisibilityToggle;
        switch (role)
        {
        case Qt::ToolTipRole:
            return visibility ? QString("Show/Hide Entity") : QString("Lock/Unlock Entity (Locked means the entity cannot be moved in the viewport)");
        case Qt::SizeHintRole:
            return QSize(20, 20);
        case Qt::CheckStateRole:
        {
            // Stays false, hence unchecked, when nothing answers for the entity's lock state.
            bool on = false;
            if (visibility)
            {
                on = IsEntitySetToBeVisible(entityId);
            }
            else
            {
                EditorLockComponentRequestBus::EventResult(on, entityId, &EditorLockComponentRequests::GetLocked);
            }
            // Handed out as an int, the form setData also expects for this role.
            return static_cast<int>(on ? Qt::Checked : Qt::Unchecked);
        }
        default:
            return dataForAll(index, role);
        }
    }

    // ChildSelectedRole and the two partial roles walk the entity's descendants on each request,
    // with nothing cached, so their cost grows with the size of the subtree.
    QVariant EntityOutlinerListModel::dataForAll(const QModelIndex& index, int role) const
    {
        const VQ::EntityId entityId = GetEntityFromIndex(index);
        switch (role)
        {
        case PassesFilterRole:
            // The map records what the filter hides, while the role reports what passes, hence the
            // negation.
            return !IsFiltered(entityId);
        case EntityIdRole:
            // Sent as a plain number that QVariant holds natively; a reader rebuilds the EntityId
            // from it.
            return QVariant::fromValue<qulonglong>(VQ::u64(entityId));
        case SelectedRole:
        {
            bool selected = false;
            EditorEntityInfoRequestBus::EventResult(selected, entityId, &EditorEntityInfoRequests::IsSelected);
            return selected;
        }
        case ChildSelectedRole:
            return HasSelectedDescendant(entityId);
        case PartiallyVisibleRole:
            return !AreAllDescendantsSameVisibleState(entityId);
        case PartiallyLockedRole:
            return !AreAllDescendantsSameLockState(entityId);
        case VisibilityOverriddenRole:
        case LockOverriddenRole:
            return false;
        case ChildCountRole:
        {
            VQ::u64 count = 0;
            EditorEntityInfoRequestBus::EventResult(count, entityId, &EditorEntityInfoRequests::GetChildCount);
            return static_cast<int>(count);
        }
        case ExpandedRole:
            return IsExpanded(entityId);
        default:
            return {};
        }
    }

    // The base class collects the roles below Qt::UserRole; the loop adds the model's own up to
    // LastRole, so a new role has to lie within that range to be included. Roles without a value
    // are left out of the map.
    QMap<int, QVariant> EntityOutlinerListModel::itemData(const QModelIndex& index) const
    {
        QMap<int, QVariant> roles = QAbstractItemModel::itemData(index);
        for (int role = Qt::UserRole; role <= LastRole; ++role)
        {
            const QVariant value = data(index, role);
            if (value.isValid())
            {
                roles.insert(role, value);
            }
        }
        return roles;
    }

    // A handler can only forbid: an entity without one can be toggled.
    bool EntityOutlinerListModel::CanToggle(const VQ::EntityId& entityId) const
    {
        const EditorEntityUiHandlerBase* handler = FindEditorEntityUiHandler(entityId);
        return !handler || handler->CanToggleLockVisibility(entityId);
    }

    bool EntityOutlinerListModel::IsReadOnly(const VQ::EntityId& entityId) const
    {
        // The focus and read-only services are asked for on each use: their system components may be deactivated
        // or replaced while the outliner is open.
        auto* readOnly = VQ::Interface<ReadOnlyEntityPublicInterface>::Get();
        return readOnly && readOnly->IsReadOnly(entityId);
    }

    // Accepts two kinds of edit: a new name through the name column, and a check state through a
    // toggle column. An empty name is dropped silently, and so is a check state that does not
    // convert to a number.
    bool EntityOutlinerListModel::setData(const QModelIndex& index, const QVariant& value, int role)
    {
        const VQ::EntityId entityId = GetEntityFromIndex(index);
        if (role == Qt::EditRole && index.column() == ColumnName)
        {
            // A name field opened while the entity could be renamed may be committed after it no longer can (it went
            // read-only, its handler refuses, the focus moved): what the flags refuse now is refused here too.
            const QString text = value.toString();
            if (!text.isEmpty() && (flags(index) & Qt::ItemIsEditable))
            {
                VQ::Entity* entity = nullptr;
                VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
                if (!entity)
                {
                    // Fetched for the message alone; the info bus is asked because there is no
                    // entity object to give its name.
                    VQStd::string name;
                    EditorEntityInfoRequestBus::EventResult(name, entityId, &EditorEntityInfoRequests::GetName);
                    VQ_Assert(false, "Outliner entry cannot locate entity with name: %s", name.c_str());
                }
                else
                {
                    const QByteArray newName = text.toUtf8();
                    // Committing an unchanged name opens no undo batch, so it does not add a step
                    // that would undo nothing.
                    if (entity->GetName() != VQStd::string(newName.constData()))
                    {
                        // Opened before the name changes so that the rename falls inside the
                        // batch, which lasts until the end of this block.
                        ScopedUndoBatch undo("Rename Entity");
                        // Taking the name announces it, and a listener told of it may delete the entity: it is
                        // marked dirty by the id taken before.
                        entity->SetName(newName.constData());
                        undo.MarkEntityDirty(entityId);
                        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, RefreshEntireTree);
                    }
                }
            }
        }
        else if (bool isState = false; role == Qt::CheckStateRole && (value.toInt(&isState), isState))
        {
            // Only the column matters: every accepted call toggles.
            if (CanToggle(entityId) && !IsReadOnly(entityId))
            {
                if (index.column() == ColumnLockToggle)
                {
                    ToggleEntityLockState(entityId);
                }
                else if (index.column() == ColumnVisibilityToggle)
                {
                    ToggleEntityVisibility(entityId);
                }
            }
        }
        return QAbstractItemModel::setData(index, value, role);
    }

    // An entity outside the focused subtree gets no flags, so it can be neither selected nor
    // edited, and setData refuses to rename it. A read-only entity can still be selected and
    // dragged, but its name cell takes no drops and no new name. Without a focus service, focus
    // restricts nothing.
    Qt::ItemFlags EntityOutlinerListModel::flags(const QModelIndex& index) const
    {
        if (!index.isValid())
        {
            // The invalid index is the root: things can be dropped on it, and nothing else
            // applies.
            return Qt::ItemIsDropEnabled;
        }
        const VQ::EntityId entityId = GetEntityFromIndex(index);
        const FocusModeInterface* focus = VQ::Interface<FocusModeInterface>::Get();
        if (focus && !focus->IsInFocusSubTree(entityId))
        {
            return Qt::NoItemFlags;
        }
        // For a valid index the base class already answers selectable and enabled; the cases below
        // add to that and take nothing away.
        Qt::ItemFlags itemFlags = QAbstractItemModel::flags(index);
        switch (index.column())
        {
        case ColumnName:
            if (IsReadOnly(entityId))
            {
                itemFlags |= Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
            }
            else
            {
                itemFlags |= Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
                const EditorEntityUiHandlerBase* handler = FindEditorEntityUiHandler(entityId);
                // A missing handler permits renaming, just as it permits toggling.
                if (!handler || handler->CanRename(entityId))
                {
                    itemFlags |= Qt::ItemIsEditable;
                }
            }
            break;
        case ColumnVisibilityToggle:
        case ColumnLockToggle:
            itemFlags |= Qt::ItemIsEnabled;
            break;
        default:
            itemFlags |= Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
            break;
        }
        return itemFlags;
    }

    // No entry reads as collapsed. GetEntityIconPath looks into the map itself, because there a
    // missing entry and a stored false lead to different icons.
    bool EntityOutlinerListModel::IsExpanded(const VQ::EntityId& entityId) const
    {
        const auto found = m_entityExpansionState.find(entityId);
        return found != m_entityExpansionState.end() && found->second;
    }

    // No entry means not hidden, so an entity passes the filter until the map says otherwise.
    bool EntityOutlinerListModel::IsFiltered(const VQ::EntityId& entityId) const
    {
        const auto found = m_entityFilteredState.find(entityId);
        return found != m_entityFilteredState.end() && found->second;
    }

    namespace
    {
        // Empty when nobody answers for the id; the walk below then treats the entity as a leaf.
        EntityIdList ChildrenOf(const VQ::EntityId& entityId)
        {
            EntityIdList children;
            EditorEntityInfoRequestBus::EventResult(children, entityId, &EditorEntityInfoRequests::GetChildren);
            return children;
        }

        bool IsJustThisEntityLocked(const VQ::EntityId& entityId)
        {
            bool locked = false;
            EditorEntityInfoRequestBus::EventResult(locked, entityId, &EditorEntityInfoRequests::IsJustThisEntityLocked);
            return locked;
        }

    } // namespace

    // Visits descendants depth first, a parent before its children, until visit returns true. The
    // starting entity is in the seen set from the outset and is not visited itself; a child met
    // twice is taken once, so the walk ends even if the hierarchy loops. With A over B and C, and
    // B over D, the stack holds A, then C B, then C D, then C, and the visits are B, D, C.
    bool EntityOutlinerListModel::AnyDescendant(const VQ::EntityId& entityId, const VQStd::function<bool(const VQ::EntityId&)>& visit)
    {
        // A stack of its own rather than recursion: a deep hierarchy must not run out of the thread's stack.
        VQStd::unordered_set<VQ::EntityId> seen{ entityId };
        VQStd::vector<VQ::EntityId> pending{ entityId };
        while (!pending.empty())
        {
            const VQ::EntityId current = pending.back();
            pending.pop_back();
            const EntityIdList children = ChildrenOf(current);
            // Pushed last to first, so that the walk meets children in their order.
            for (auto child = children.rbegin(); child != children.rend(); ++child)
            {
                if (seen.insert(*child).second)
                {
                    pending.push_back(*child);
                }
            }
            if (current != entityId && visit(current))
            {
                return true;
            }
        }
        return false;
    }

    // The entity's own selection does not count here; SelectedRole reports that.
    bool EntityOutlinerListModel::HasSelectedDescendant(const VQ::EntityId& entityId) const
    {
        return AnyDescendant(entityId,
            [](const VQ::EntityId& descendant)
            {
                bool selected = false;
                EditorEntityInfoRequestBus::EventResult(selected, descendant, &EditorEntityInfoRequests::IsSelected);
                return selected;
            });
    }

    // Compares descendants with the entity's own setting, not with one another: a hidden parent
    // over two visible children is mixed, although the children agree. An entity without
    // descendants counts as uniform. The walk stops at the first difference, so a uniform subtree
    // is the costly case.
    bool EntityOutlinerListModel::AreAllDescendantsSameVisibleState(const VQ::EntityId& entityId) const
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::AreAllDescendantsSameVisibleState");
        const bool visible = IsEntitySetToBeVisible(entityId);
        return !AnyDescendant(entityId, [visible](const VQ::EntityId& id) { return IsEntitySetToBeVisible(id) != visible; });
    }

    // Follows the visibility check, but with the lock flag the info bus reports for the single
    // entity. The tick in the lock column is asked from the lock component bus instead, so the two
    // answers come from different sources.
    bool EntityOutlinerListModel::AreAllDescendantsSameLockState(const VQ::EntityId& entityId) const
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::AreAllDescendantsSameLockState");
        const bool locked = IsJustThisEntityLocked(entityId);
        return !AnyDescendant(entityId, [locked](const VQ::EntityId& id) { return IsJustThisEntityLocked(id) != locked; });
    }

    namespace
    {
        // Stays false when nothing answers for the entity.
        bool IsEditorOnly(const VQ::EntityId& entityId)
        {
            bool editorOnly = false;
            EditorOnlyEntityComponentRequestBus::EventResult(editorOnly, entityId, &EditorOnlyEntityComponentRequests::IsEditorOnlyEntity);
            return editorOnly;
        }

        // An id with no entity behind it yields false, so the row keeps its ordinary icon and
        // tooltip.
        bool IsNotActiveOnStart(const VQ::EntityId& entityId)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            return entity && !entity->IsRuntimeActiveByDefault();
        }
    } // namespace

    // Goes through the entity's components in their own order and returns the number of the first
    // one listed in the table. With two listed components, the one that comes earlier on the
    // entity decides, not the one earlier in the table. NoIconType stands both for a missing
    // entity and for no match.
    int EntityOutlinerListModel::GetEntityIconType(const VQ::EntityId& entityId) const
    {
        struct IconType
        {
            VQ::Uuid m_componentType;
            int m_iconType;
        };
        // The numbers index typeIcons in GetEntityIconPath, so the two have to change together: a
        // 3 here picks parallel_light.svg, and two types share the 9. Being static, the table is
        // parsed once.
        static const IconType table[] = {
            { VQ::Uuid::CreateString("{45B97527-6E72-411B-BC23-00068CF01580}"), 3 },
            { VQ::Uuid::CreateString("{F80086E1-ECE7-4E8C-B727-A750D10F7D83}"), 1 },
            { VQ::Uuid::CreateString("{6EBF2E41-2918-48B8-ACC3-FB115ED09E64}"), 2 },
            { VQ::Uuid::CreateString("{8B605C0C-9027-4E0B-BA8C-19E396F8F262}"), 7 },
            { VQ::Uuid::CreateString("{4DE50024-068D-4656-862B-6B51D38C3273}"), 0 },
            { VQ::Uuid::CreateString("{CA11DA46-29FF-4083-B5F6-E02C3A8C3A3D}"), 8 },
            { VQ::Uuid::CreateString("{B736789D-0101-4D17-A932-B5224EEFA8B4}"), 9 },
            { VQ::Uuid::CreateString("{6202F16C-DDF9-4026-9479-F5BDC621D372}"), 9 },
        };
        VQ::Entity* entity = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
        if (!entity)
        {
            return NoIconType;
        }
        for (const VQ::Component* component : entity->GetComponents())
        {
            const VQ::Uuid type = component->RTTI_GetType();
            for (const IconType& entry : table)
            {
                // Tests for equality only: a component whose class derives from a listed type does
                // not match through its base.
                if (entry.m_componentType == type)
                {
                    return entry.m_iconType;
                }
            }
        }
        return NoIconType;
    }

    // The first condition met wins: editor-only, then not active on start, then group, then
    // component type. An editor-only light therefore shows the editor-only icon and not its light.
    QString EntityOutlinerListModel::GetEntityIconPath(const VQ::EntityId& entityId) const
    {
        if (IsEditorOnly(entityId))
        {
            return ":/Entity/entity_editoronly.svg";
        }
        if (IsNotActiveOnStart(entityId))
        {
            return ":/Entity/entity_notactive.svg";
        }
        VQStd::vector<VQ::EntityId> transformChildren;
        VQ::TransformBus::EventResult(transformChildren, entityId, &VQ::TransformInterface::GetChildren);
        const auto expansion = m_entityExpansionState.find(entityId);
        // Needs both children and a recorded expansion state. A parent with no entry in the map
        // yet falls through to the icon of its type; once an entry exists, its value picks the
        // open or the closed group icon.
        if (!transformChildren.empty() && expansion != m_entityExpansionState.end())
        {
            return expansion->second ? ":/Entity/entity_group_expansion.svg" : ":/Entity/entity_group_collapsed.svg";
        }
        // A reflection probe gets the reflection probe's own picture.
        static const char* const typeIcons[] = {
            ":/Entity/post_processing.svg", ":/Entity/GI.svg", ":/Entity/reflection_probe.svg", ":/Entity/parallel_light.svg",
            ":/Entity/point_light.svg", ":/Entity/spot_light.svg", ":/Entity/polygon_light.svg", ":/Entity/area_light.svg",
            ":/Entity/camera.svg", ":/Entity/global_sky.svg",
        };
        const int iconType = GetEntityIconType(entityId);
        // The range test keeps NoIconType from being used as an index. typeIcons has ten entries,
        // so NoIconType must not exceed 10.
        return iconType >= 0 && iconType < NoIconType ? typeIcons[iconType] : ":/Entity/entity.svg";
    }

    // The handler's icon takes precedence; a null one counts as no answer, and the icon is then
    // chosen from the entity's state.
    QVariant EntityOutlinerListModel::GetEntityIcon(const VQ::EntityId& entityId) const
    {
        if (const EditorEntityUiHandlerBase* handler = FindEditorEntityUiHandler(entityId))
        {
            const QIcon icon = handler->GenerateItemIcon(entityId);
            if (!icon.isNull())
            {
                return icon;
            }
        }
        // Built once per path and shared by every row.
        static QHash<QString, QIcon> icons;
        // The path is worked out anew on each call because it depends on state that changes, such
        // as expansion; only the QIcon built from it is kept.
        const QString path = GetEntityIconPath(entityId);
        auto found = icons.find(path);
        if (found == icons.end())
        {
            found = icons.insert(path, QIcon(path));
        }
        return *found;
    }

    // Starts from the handler's text, empty without a handler, and puts at most one state in front
    // of it. Editor-only is tested first, the same precedence as for the icon, so the two agree
    // when both states apply.
    QVariant EntityOutlinerListModel::GetEntityTooltip(const VQ::EntityId& entityId) const
    {
        QString base;
        if (const EditorEntityUiHandlerBase* handler = FindEditorEntityUiHandler(entityId))
        {
            base = handler->GenerateItemTooltip(entityId);
        }
        if (IsEditorOnly(entityId))
        {
            // The two-argument form of arg fills both places in one pass, so a "%1" inside the
            // handler's text is left as it is. An empty handler text leaves just the bracketed
            // state and the space after it.
            return QString("(%1) %2").arg(tr("Editor-only"), base);
        }
        if (IsNotActiveOnStart(entityId))
        {
            return QString("(%1) %2").arg(tr("Not Active on Start"), base);
        }
        return base;
    }
} // namespace VqToolsFramework
