#pragma once
// The grid that anchors overlay widgets to the viewport's corners and the
// middle of its top and bottom edges: one box per anchor, with a stretch that
// keeps the widgets at their corner or edge.

#include <QBoxLayout>
#include <QGridLayout>
#include <QPointer>
#include <QWidget>

#include <VqCore/std/containers.h>

#include <utility>

namespace VqToolsFramework::ViewportUi::Internal
{
    class ViewportUiDisplayLayout : public QGridLayout
    {
        Q_OBJECT

    public:
        explicit ViewportUiDisplayLayout(QWidget* parent = nullptr);

        //! Anchors the box at the cell with the alignment and records it.
        std::pair<Qt::Alignment, QBoxLayout*> CreateSubLayout(QBoxLayout* layout, int row, int column, Qt::Alignment alignment);
        //! Nothing for a null widget or an alignment without a box.
        void AddAnchoredWidget(QPointer<QWidget> widget, Qt::Alignment alignment);

    private:
        VQStd::unordered_map<int, QBoxLayout*> m_internalLayouts;
    };
} // namespace VqToolsFramework::ViewportUi::Internal
