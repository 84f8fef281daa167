#pragma once
// A tree view and a tree widget whose drags show a compact picture of the
// dragged rows (the icon and text of each first-column cell over a dim band)
// instead of Qt's default. A drag never removes anything from the model
// afterwards, whatever the drop did: moving is the drop target's business.

#include <QImage>
#include <QTreeView>
#include <QTreeWidget>

namespace VqQtComponents
{
    class StyledTreeView : public QTreeView
    {
        Q_OBJECT
    public:
        explicit StyledTreeView(QWidget* parent = nullptr);

        //! Runs the drag of the indexes; subclasses may replace it.
        virtual void StartCustomDrag(const QModelIndexList& indexList, Qt::DropActions supportedActions);

        //! The drag of the view's model's mime data for the indexes; nothing without mime data.
        static void StartCustomDragInternal(QAbstractItemView* view, const QModelIndexList& indexList,
                                            Qt::DropActions supportedActions);
        //! The rows of the first-column indexes, one under another.
        static QImage CreateDragImage(QAbstractItemView* view, const QModelIndexList& indexList);

    protected:
        void startDrag(Qt::DropActions supportedActions) override;
    };

    class StyledTreeWidget : public QTreeWidget
    {
        Q_OBJECT
    public:
        explicit StyledTreeWidget(QWidget* parent = nullptr);

    protected:
        void startDrag(Qt::DropActions supportedActions) override;
    };
} // namespace VqQtComponents
