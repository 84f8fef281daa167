#include <VqQtComponents/Components/Widgets/StyledTreeView.h>

#include <QDrag>
#include <QIcon>
#include <QMimeData>
#include <QPainter>
#include <QTextOption>

namespace VqQtComponents
{
    namespace
    {
        constexpr int IconSide = 16;
        constexpr int Padding = 4;
        constexpr int TextLeft = 24;
        constexpr qreal BandOpacity = 0.35;
    } // namespace

    StyledTreeView::StyledTreeView(QWidget* parent)
        : QTreeView(parent)
    {
    }

    void StyledTreeView::startDrag(Qt::DropActions supportedActions)
    {
        const QModelIndexList indexes = selectionModel()->selectedIndexes();
        if (!indexes.isEmpty())
        {
            StartCustomDrag(indexes, supportedActions);
        }
    }

    void StyledTreeView::StartCustomDrag(const QModelIndexList& indexList, Qt::DropActions supportedActions)
    {
        StartCustomDragInternal(this, indexList, supportedActions);
    }

    void StyledTreeView::StartCustomDragInternal(QAbstractItemView* view, const QModelIndexList& indexList,
                                                 Qt::DropActions supportedActions)
    {
        QMimeData* mimeData = view->model()->mimeData(indexList);
        if (!mimeData)
        {
            return;
        }
        auto* drag = new QDrag(view);
        drag->setPixmap(QPixmap::fromImage(CreateDragImage(view, indexList)));
        drag->setMimeData(mimeData);
        Qt::DropAction defaultAction = Qt::IgnoreAction;
        if (view->defaultDropAction() != Qt::IgnoreAction && (supportedActions & view->defaultDropAction()))
        {
            defaultAction = view->defaultDropAction();
        }
        else if ((supportedActions & Qt::CopyAction) && view->dragDropMode() != QAbstractItemView::InternalMove)
        {
            defaultAction = Qt::CopyAction;
        }
        drag->exec(supportedActions, defaultAction);
    }

    QImage StyledTreeView::CreateDragImage(QAbstractItemView* view, const QModelIndexList& indexList)
    {
        QModelIndexList rows;
        int width = 0;
        int height = 0;
        for (const QModelIndex& index : indexList)
        {
            if (index.column() == 0)
            {
                const QRect rect = view->visualRect(index);
                width = qMax(width, rect.width());
                height += rect.height();
                rows.append(index);
            }
        }
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
        {
            return image;
        }
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(image.rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(BandOpacity);
        painter.fillRect(image.rect(), QColor(QStringLiteral("#222222")));
        painter.setOpacity(1.0);

        int y = 0;
        for (const QModelIndex& index : rows)
        {
            const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
            painter.drawPixmap(Padding, y + Padding, icon.pixmap(IconSide, IconSide, QIcon::Normal, QIcon::Off));
            painter.setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
            painter.setFont(view->font());
            painter.drawText(QRectF(TextLeft, y + Padding, image.width() - 20, image.height()),
                             index.data(Qt::DisplayRole).toString(), QTextOption());
            y += view->visualRect(index).height();
        }
        return image;
    }

    StyledTreeWidget::StyledTreeWidget(QWidget* parent)
        : QTreeWidget(parent)
    {
    }

    void StyledTreeWidget::startDrag(Qt::DropActions supportedActions)
    {
        const QModelIndexList indexes = selectionModel()->selectedIndexes();
        if (!indexes.isEmpty())
        {
            StyledTreeView::StartCustomDragInternal(this, indexes, supportedActions);
        }
    }
} // namespace VqQtComponents
