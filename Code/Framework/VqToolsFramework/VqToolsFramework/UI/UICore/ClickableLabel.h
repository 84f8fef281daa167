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
        void hideEvent(QHideEvent* event) override;
        void changeEvent(QEvent* event) override;

    private:
        //! Gives up a press whose release can no longer come to this label.
        void AbandonPress();

        bool m_pressed = false;
    };
} // namespace VqToolsFramework
