#pragma once
// The layout of a log panel: every item but the last fills the panel (the tab
// widget), and the last (the button bar) sits at its minimum size in the
// top-right corner, over the right end of the row of tab titles.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <QLayout>

namespace VqToolsFramework::LogPanel
{
    class LogPanelLayout : public QLayout
    {
    public:
        VQ_CLASS_ALLOCATOR(LogPanelLayout, VQ::SystemAllocator)

        explicit LogPanelLayout(QWidget* parent = nullptr);
        ~LogPanelLayout() override;

        void addItem(QLayoutItem* item) override;
        QLayoutItem* itemAt(int index) const override;
        QLayoutItem* takeAt(int index) override;
        int count() const override;
        void setGeometry(const QRect& rect) override;
        Qt::Orientations expandingDirections() const override;
        QSize sizeHint() const override;
        QSize minimumSize() const override;

    private:
        VQStd::vector<QLayoutItem*> m_items;
    };
} // namespace VqToolsFramework::LogPanel
