#pragma once
// One layer of an overlay widget: a darkened frame with a centre widget and a
// row of buttons, or the dark frame alone while a widget is broken out into a
// styled dialog of its own. The layer decides whether it may close from the
// enabled check of its close button, and reflects that on the dialog's title
// bar. GUI thread only.

#include <VqQtComponents/Components/Widgets/OverlayWidget.h>

#include <QFrame>
#include <QPointer>

#include <memory>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QPushButton;

namespace VqQtComponents
{
    class StyledDialog;

    namespace Internal
    {
        class OverlayWidgetLayer : public QFrame
        {
            Q_OBJECT
        public:
            OverlayWidgetLayer(
                OverlayWidget* overlay, QWidget* centerWidget, QWidget* breakoutWidget, const char* title,
                const OverlayWidget::Buttons& buttons);
            ~OverlayWidgetLayer() override;

            //! The dialog a breakout widget lives in; null once it is gone.
            StyledDialog* breakoutDialog() const;

        public Q_SLOTS:
            virtual void Refresh();
            virtual bool CanClose() const;
            virtual void PopFromOverlay();
            virtual void AddButtons(const OverlayWidget::Buttons& buttons, bool breakout);
            virtual void ButtonClicked(size_t index);

        protected:
            bool eventFilter(QObject* watched, QEvent* event) override;

        private:
            struct ButtonEntry
            {
                QPushButton* button;
                VQStd::function<void()> callback;
                VQStd::function<bool()> enabledCheck;
                bool triggersPop;
            };
            struct Form
            {
                QGridLayout* gridLayout = nullptr;
                QFrame* center = nullptr;
                QHBoxLayout* centerLayout = nullptr;
                QFrame* controls = nullptr;
                QHBoxLayout* controlsLayout = nullptr;
            };

            void setupForm(QWidget* host);
            void UpdateTitleBarCloseButton();

            QVector<ButtonEntry> m_buttons;
            std::unique_ptr<Form> m_ui;
            QPointer<OverlayWidget> m_overlay;
            QPointer<StyledDialog> m_breakoutDialog;
            int m_closeButtonIndex = -1;
            bool m_destroying = false;
            bool m_brokeOut = false;
        };
    } // namespace Internal
} // namespace VqQtComponents
