#pragma once
// The tree widget of the entity outliner. A mouse press is held back until the
// next move or release tells what it was: a move over an entity starts a drag
// of it (or of the selection it belongs to) at once, in hierarchy order and
// never for children of read-only entities; a move from empty space or the
// spacer column drags a selection rectangle; a release without a move replays
// the press, so rows select on release. The branch area of each row gets the
// selection and hover fills and whatever the ancestors' UI handlers paint
// there; the expansion follows the expanded state the list model stores.
// During a drag, a row under a still cursor expands after the auto-expand delay.

#include <VqToolsFramework/FocusMode/FocusModeNotificationBus.h>

#include <VqQtComponents/Components/Widgets/StyledTreeView.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <QBasicTimer>
#include <QColor>

#include <memory>

class QMouseEvent;

namespace VqToolsFramework
{
    class EditorEntityUiInterface;
    class ReadOnlyEntityPublicInterface;

    class EntityOutlinerTreeView
        : public VqQtComponents::StyledTreeView
        , private FocusModeNotificationBus::Handler
    {
        Q_OBJECT

    public:
        VQ_CLASS_ALLOCATOR(EntityOutlinerTreeView, VQ::SystemAllocator);

        explicit EntityOutlinerTreeView(QWidget* parent = nullptr);
        ~EntityOutlinerTreeView() override;

        //! Milliseconds a drag must rest over a row before it expands; negative turns it off.
        void setAutoExpandDelay(int delay) { m_expandOnlyDelay = delay; }
        void ClearQueuedMouseEvent();

        //! Sorts the rows parents first, in outliner order, before the drag runs.
        void StartCustomDrag(const QModelIndexList& indexList, Qt::DropActions supportedActions) override;

    Q_SIGNALS:
        //! At the start of every drop on the view.
        void ItemDropped();
        //! After a drop that the model refused or failed: it ends the drop that ItemDropped began.
        void ItemDropRefused();

    protected Q_SLOTS:
        void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles = QVector<int>()) override;
        void rowsInserted(const QModelIndex& parent, int start, int end) override;

    protected:
        void timerEvent(QTimerEvent* event) override;
        void mousePressEvent(QMouseEvent* event) override;
        void mouseReleaseEvent(QMouseEvent* event) override;
        void mouseDoubleClickEvent(QMouseEvent* event) override;
        void mouseMoveEvent(QMouseEvent* event) override;
        void focusInEvent(QFocusEvent* event) override;
        void focusOutEvent(QFocusEvent* event) override;
        void leaveEvent(QEvent* event) override;
        void paintEvent(QPaintEvent* event) override;
        void dragMoveEvent(QDragMoveEvent* event) override;
        void dropEvent(QDropEvent* event) override;
        void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

    private:
        void OnEditorFocusChanged(VQ::EntityId previousFocusEntityId, VQ::EntityId newFocusEntityId) override;

        void ProcessQueuedMousePressedEvent(QMouseEvent* event);
        void StartEntityDrag();
        void SelectAllEntitiesInSelectionRect();
        void CheckExpandedState(const QModelIndex& index);
        void RecursiveCheckExpandedStates(const QModelIndex& index);

        std::unique_ptr<QMouseEvent> m_queuedMouseEvent;
        QPoint m_mousePosition;
        bool m_isDragSelectActive = false;
        int m_expandOnlyDelay = -1;
        QBasicTimer m_expandTimer;
        QColor m_selectedColor = QColor(255, 255, 255, 45);
        QColor m_hoverColor = QColor(255, 255, 255, 30);
        QColor m_selectionRectColor = QColor(255, 255, 255, 20);
        QColor m_selectionRectBorderColor = QColor(255, 255, 255, 255);
    };
} // namespace VqToolsFramework
