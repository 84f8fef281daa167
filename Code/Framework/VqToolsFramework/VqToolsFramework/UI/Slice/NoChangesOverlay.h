#pragma once
// Laid over the slice push dialog when there is nothing to push: it says so
// and offers a Close button. It covers its parent's whole rectangle and
// follows the parent's size until it is destroyed. The parent is required.

#include <QWidget>

namespace VqToolsFramework
{
    class NoChangesOverlay : public QWidget
    {
        Q_OBJECT
    public:
        //! Asserts "There must be a parent." for a null parent.
        explicit NoChangesOverlay(QWidget* parent);
        ~NoChangesOverlay() override;

        //! Covers the parent's rectangle again.
        void UpdateGeometry();

    signals:
        void OnCloseClicked();

    protected:
        bool eventFilter(QObject* object, QEvent* event) override;
    };
} // namespace VqToolsFramework
