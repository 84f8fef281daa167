#pragma once
// A label that reports a click: a press on it followed by a release over it.
// A press that ends outside the label is no click.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <QLabel>

namespace VqToolsFramework
{
    class ClickableLabel : public QLabel
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(ClickableLabel, VQ::SystemAllocator);

        explicit ClickableLabel(QWidget* parent = nullptr);

    signals:
        void clicked();

    protected:
        void mousePressEvent(QMouseEvent* event) override;
        void mouseReleaseEvent(QMouseEvent* event) override;

    private:
        bool m_pressed = false;
    };
} // namespace VqToolsFramework
