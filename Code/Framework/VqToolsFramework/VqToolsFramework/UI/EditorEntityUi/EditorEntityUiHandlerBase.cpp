/*
 * Ties a handler's lifetime to its registration and supplies the neutral answer for each hook a
 * derived handler does not override. The constructor stores the id the registry hands out, which
 * is what entities are later registered with, and the destructor withdraws the handler.
 * GetEntityIdFromIndex lets code that has only a model index find the entity behind it.
 */
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiHandlerBase.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QModelIndex>
#include <QVariant>

namespace VqToolsFramework
{
    namespace
    {
        // The outliner list model's role that carries a row's entity id.
        constexpr int EntityIdRole = Qt::UserRole + 2;
    } // namespace

    EditorEntityUiHandlerBase::EditorEntityUiHandlerBase()
    {
        auto* registry = VQ::Interface<EditorEntityUiInterface>::Get();
        VQ_Assert(registry, "Editor Entity Ui Handlers require EditorEntityUiInterface on construction.");
        if (registry)
        {
            // The derived part does not exist yet at this point, so the registry may keep the
            // pointer but must not call overridden hooks during registration.
            m_handlerId = registry->RegisterHandler(this);
        }
    }

    EditorEntityUiHandlerBase::~EditorEntityUiHandlerBase()
    {
        // The registry is looked up again because the one used at construction may be gone; with
        // none published there is nothing to withdraw from.
        if (auto* registry = VQ::Interface<EditorEntityUiInterface>::Get())
        {
            registry->UnregisterHandler(this);
        }
    }

    QString EditorEntityUiHandlerBase::GenerateItemInfoString(VQ::EntityId) const { return {}; }
    QString EditorEntityUiHandlerBase::GenerateItemTooltip(VQ::EntityId) const { return {}; }
    QIcon EditorEntityUiHandlerBase::GenerateItemIcon(VQ::EntityId) const { return {}; }
    bool EditorEntityUiHandlerBase::CanRename(VQ::EntityId) const { return true; }
    bool EditorEntityUiHandlerBase::CanToggleLockVisibility(VQ::EntityId) const { return true; }
    void EditorEntityUiHandlerBase::PaintItemBackground(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}
    void EditorEntityUiHandlerBase::PaintDescendantBackground(
        QPainter*, const QStyleOptionViewItem&, const QModelIndex&, const QModelIndex&) const {}
    void EditorEntityUiHandlerBase::PaintDescendantBranchBackground(
        QPainter*, const QTreeView*, const QRect&, const QModelIndex&, const QModelIndex&) const {}
    void EditorEntityUiHandlerBase::PaintItemForeground(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}
    void EditorEntityUiHandlerBase::PaintDescendantForeground(
        QPainter*, const QStyleOptionViewItem&, const QModelIndex&, const QModelIndex&) const {}
    bool EditorEntityUiHandlerBase::OnOutlinerItemClick(const QPoint&, const QStyleOptionViewItem&, const QModelIndex&) const { return false; }
    bool EditorEntityUiHandlerBase::OnOutlinerItemDoubleClick(const QModelIndex&) const { return false; }
    void EditorEntityUiHandlerBase::OnOutlinerItemExpand(const QModelIndex&) const {}
    void EditorEntityUiHandlerBase::OnOutlinerItemCollapse(const QModelIndex&) const {}

    VQ::EntityId EditorEntityUiHandlerBase::GetEntityIdFromIndex(const QModelIndex& index)
    {
        // Stays invalid for an index without a model; its data is then an empty QVariant, which
        // fails the conversion below and ends as entity id 0.
        QModelIndex nameIndex;
        if (index.model())
        {
            nameIndex = index.column() == 0 ? index : index.model()->sibling(index.row(), 0, index);
        }
        const QVariant value = nameIndex.data(EntityIdRole);
        // The exact type is taken as it is. Other types go through Qt's conversion: a string "42"
        // gives entity 42, while "abc" fails and gives 0.
        if (value.userType() == QMetaType::ULongLong)
        {
            return VQ::EntityId(value.value<qulonglong>());
        }
        bool converted = false;
        const qulonglong id = value.toULongLong(&converted);
        return VQ::EntityId(converted ? id : 0);
    }
} // namespace VqToolsFramework
