#pragma once
// The custom title bar of decorated windows, in the form the window decoration
// wrapper needs: a bar of fixed height across the top of its window that shows
// the window's title and keeps the list of decoration buttons it was given.
// GUI thread only.

#include <VqQtComponents/Components/DockBarButton.h>

#include <QFrame>
#include <QList>

namespace VqQtComponents
{
    class TitleBar : public QFrame
    {
        Q_OBJECT
    public:
        //! The height of the bar in its full drawing mode.
        static constexpr int DefaultHeight = 32;

        explicit TitleBar(QWidget* parent = nullptr);

        void setDragEnabled(bool enabled);
        bool dragEnabled() const;

        //! An equal list changes nothing; another replaces the buttons.
        void setButtons(const QList<DockBarButton::WindowDecorationButton>& buttons);
        QList<DockBarButton::WindowDecorationButton> buttons() const;
        //! Enables (disables) the first button of the kind; nothing when there is none.
        void enableButton(DockBarButton::WindowDecorationButton button);
        void disableButton(DockBarButton::WindowDecorationButton button);
        //! Whether the first button of the kind is shown and enabled.
        bool buttonIsEnabled(DockBarButton::WindowDecorationButton button) const;

        //! An equal text changes nothing; another is stored, shown and announced.
        void setWindowTitleOverride(const QString& title);
        QString windowTitleOverride() const;

        QSize sizeHint() const override;

    Q_SIGNALS:
        void windowTitleOverrideChanged(const QString& title);

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        QList<DockBarButton::WindowDecorationButton> m_buttons;
        QList<bool> m_buttonEnabled;
        QString m_windowTitleOverride;
        bool m_dragEnabled = false;
    };
} // namespace VqQtComponents
