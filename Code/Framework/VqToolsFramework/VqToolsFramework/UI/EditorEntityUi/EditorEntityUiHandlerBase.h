#pragma once
// A UI handler draws and guards the outliner rows of the entities registered
// to it (the level's root, prefab containers): extra info text, tooltip and
// icon, paint behind and over its rows and its descendants' rows, vetoes on
// renaming and toggling, and reactions to clicks, expansion and collapse.
// Every hook has a default that behaves as if there were no handler.
//
// A handler registers itself with EditorEntityUiInterface when constructed and
// unregisters when destroyed; made while no registry exists it stays at id 0
// (with an assertion) and no entity can be registered to it.

#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiInterface.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/RTTI/RTTI.h>

#include <QIcon>
#include <QString>

class QModelIndex;
class QPainter;
class QPoint;
class QRect;
class QStyleOptionViewItem;
class QTreeView;

namespace VqToolsFramework
{
    namespace Components
    {
        class EditorEntityUiSystemComponent;
    } // namespace Components

    class EditorEntityUiHandlerBase
    {
    public:
        VQ_RTTI(EditorEntityUiHandlerBase, "{EFB6CBC0-3A0A-4302-92EB-62CAF1C47163}");

        EditorEntityUiHandlerBase();
        virtual ~EditorEntityUiHandlerBase();
        EditorEntityUiHandlerBase(const EditorEntityUiHandlerBase&) = delete;
        EditorEntityUiHandlerBase& operator=(const EditorEntityUiHandlerBase&) = delete;

        virtual QString GenerateItemInfoString(VQ::EntityId entityId) const;
        virtual QString GenerateItemTooltip(VQ::EntityId entityId) const;
        virtual QIcon GenerateItemIcon(VQ::EntityId entityId) const;
        virtual bool CanRename(VQ::EntityId entityId) const;
        virtual bool CanToggleLockVisibility(VQ::EntityId entityId) const;
        virtual void PaintItemBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
        virtual void PaintDescendantBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
            const QModelIndex& descendantIndex) const;
        virtual void PaintDescendantBranchBackground(QPainter* painter, const QTreeView* view, const QRect& rect,
            const QModelIndex& index, const QModelIndex& descendantIndex) const;
        virtual void PaintItemForeground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
        virtual void PaintDescendantForeground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
            const QModelIndex& descendantIndex) const;
        //! True when the click was consumed and the row must not react to it as usual.
        virtual bool OnOutlinerItemClick(const QPoint& position, const QStyleOptionViewItem& option, const QModelIndex& index) const;
        //! True when the double click was consumed.
        virtual bool OnOutlinerItemDoubleClick(const QModelIndex& index) const;
        virtual void OnOutlinerItemExpand(const QModelIndex& index) const;
        virtual void OnOutlinerItemCollapse(const QModelIndex& index) const;

        //! 0 while the registry has not accepted the handler.
        EditorEntityUiHandlerId GetHandlerId() const { return m_handlerId; }

        //! The entity of an outliner row, read from column 0 of the index's row;
        //! entity id 0 when the row holds no entity id.
        static VQ::EntityId GetEntityIdFromIndex(const QModelIndex& index);

    private:
        // The registry takes its id back when it goes, so that the id names no handler of a later registry.
        friend class Components::EditorEntityUiSystemComponent;

        EditorEntityUiHandlerId m_handlerId = 0;
    };
} // namespace VqToolsFramework
