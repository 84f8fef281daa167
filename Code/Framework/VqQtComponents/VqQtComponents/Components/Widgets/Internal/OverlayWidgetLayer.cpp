/*
 * Builds a layer in one of two shapes: with a breakout widget the form and buttons go into a
 * separate dialog and the layer stays behind as the dark backdrop; otherwise they go into the
 * layer itself. Each button is an entry whose index links a click to its callback and check.
 * Button clicks, close events caught by the event filter and the dialog's finished signal can all
 * lead to PopFromOverlay, which closes the dialog and calls the overlay's PopLayer. Callbacks may
 * delete the layer, so they run from copies and a guarded pointer is tested afterwards.
 */
#include <VqQtComponents/Components/Widgets/Internal/OverlayWidgetLayer.h>

#include <VqQtComponents/Components/StyledDialog.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>
#include <VqQtComponents/Components/Widgets/WindowDecorationWrapper.h>

#include <VqCore/Debug/Report.h>

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>

namespace VqQtComponents
{
    namespace Internal
    {
        namespace
        {
            const char* const DarkStyleSheet = "background-color:rgba(0, 0, 0, 179)";

            // Climbs to the widget without a parent, which may be the given one; null gives null.
            // The breakout dialog is parented to the result, so it is not a child of the overlay.
            QWidget* topMostAncestor(QWidget* widget)
            {
                while (widget && widget->parentWidget())
                {
                    widget = widget->parentWidget();
                }
                return widget;
            }
        } // namespace

        // The dialog is created for both shapes, but only a breakout widget fills and shows it;
        // the destructor removes an unused one. In both branches setupForm must run before the
        // centre layout is used and before AddButtons, because it creates the layouts they add to.
        OverlayWidgetLayer::OverlayWidgetLayer(
            OverlayWidget* overlay, QWidget* centerWidget, QWidget* breakoutWidget, const char* title,
            const OverlayWidget::Buttons& buttons)
            : QFrame(overlay)
            , m_ui(std::make_unique<Form>())
            , m_overlay(overlay)
            , m_breakoutDialog(new StyledDialog(topMostAncestor(overlay)))
        {
            if (breakoutWidget)
            {
                m_brokeOut = true;
                setStyleSheet(DarkStyleSheet);
                setLayout(new QHBoxLayout);
                // The signal arrives while the breakout widget is being destroyed, so the dialog
                // around it is deleted later, not on the spot. Clearing the pointer makes
                // breakoutDialog return null at once, without waiting for that deletion.
                connect(breakoutWidget, &QObject::destroyed, this, [this]() {
                    if (m_breakoutDialog)
                    {
                        m_breakoutDialog->deleteLater();
                    }
                    m_breakoutDialog.clear();
                });
                if (centerWidget)
                {
                    layout()->addWidget(centerWidget);
                    centerWidget->installEventFilter(this);
                }
                // A dialog ended by accept or reject pops the layer through this signal; close
                // events are handled by the filters installed below.
                connect(m_breakoutDialog.data(), &QDialog::finished, this, &OverlayWidgetLayer::PopFromOverlay);
                setupForm(m_breakoutDialog);
                m_ui->centerLayout->addWidget(breakoutWidget);
                m_breakoutDialog->installEventFilter(this);
                breakoutWidget->installEventFilter(this);
                AddButtons(buttons, true);
                m_breakoutDialog->setWindowTitle(title ? QString::fromUtf8(title) : QString());
                // The minimum also enlarges the dialog, which setupForm has just resized to 64 by
                // 75.
                m_breakoutDialog->setMinimumSize(640, 480);
                m_breakoutDialog->show();
            }
            else
            {
                setupForm(this);
                if (centerWidget)
                {
                    m_ui->centerLayout->addWidget(centerWidget);
                    centerWidget->installEventFilter(this);
                }
                else
                {
                    setStyleSheet(DarkStyleSheet);
                }
                AddButtons(buttons, false);
            }
        }

        OverlayWidgetLayer::~OverlayWidgetLayer()
        {
            // A layer deleted from outside leaves the overlay's bookkeeping while it is still
            // a whole layer; whether it may close no longer matters.
            m_destroying = true;
            if (m_overlay)
            {
                m_overlay->PopLayer(this);
            }
            if (m_breakoutDialog)
            {
                // The dialog can outlive the layer, so its events and signals must no longer reach
                // this object.
                m_breakoutDialog->removeEventFilter(this);
                disconnect(m_breakoutDialog.data(), nullptr, this, nullptr);
                if (!m_brokeOut)
                {
                    // Never shown and holding nothing of the caller's: left alone it would stay under the
                    // top-level window, with its frame, for as long as that window lives.
                    QWidget* window = m_breakoutDialog->parentWidget();
                    // Deleting the decoration wrapper takes the dialog, its child, along. Without
                    // a wrapper the parent is the application's own top-level window, which must
                    // survive, so only the dialog is deleted.
                    QWidget* unused = qobject_cast<WindowDecorationWrapper*>(window) ? window : m_breakoutDialog.data();
                    delete unused;
                }
            }
        }

        StyledDialog* OverlayWidgetLayer::breakoutDialog() const
        {
            return m_breakoutDialog;
        }

        // Creates the centre frame above the row of buttons in the host and records the parts in
        // m_ui. The host is the layer or the dialog and must not have a layout yet.
        void OverlayWidgetLayer::setupForm(QWidget* host)
        {
            if (host->objectName().isEmpty())
            {
                host->setObjectName(QStringLiteral("VqQtComponents__Internal__OverlayWidgetLayer"));
            }
            host->resize(64, 75);
            host->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);

            m_ui->gridLayout = new QGridLayout(host);
            m_ui->gridLayout->setObjectName(QStringLiteral("gridLayout"));
            m_ui->gridLayout->setContentsMargins(0, 0, 0, 0);

            m_ui->center = new QFrame(host);
            m_ui->center->setObjectName(QStringLiteral("m_center"));
            m_ui->center->setFrameShape(QFrame::StyledPanel);
            m_ui->center->setFrameShadow(QFrame::Raised);
            m_ui->centerLayout = new QHBoxLayout(m_ui->center);
            m_ui->centerLayout->setObjectName(QStringLiteral("m_centerLayout"));
            m_ui->centerLayout->setContentsMargins(0, 0, 0, 0);
            m_ui->gridLayout->addWidget(m_ui->center, 0, 0);

            m_ui->controls = new QFrame(host);
            m_ui->controls->setObjectName(QStringLiteral("m_controls"));
            QSizePolicy controlsPolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            controlsPolicy.setVerticalStretch(30);
            m_ui->controls->setSizePolicy(controlsPolicy);
            m_ui->controls->setFrameShape(QFrame::StyledPanel);
            m_ui->controls->setFrameShadow(QFrame::Raised);
            m_ui->controlsLayout = new QHBoxLayout(m_ui->controls);
            m_ui->controlsLayout->setObjectName(QStringLiteral("m_controlsLayout"));
            m_ui->controlsLayout->setContentsMargins(2, 2, 2, 2);
            // The expanding spacer comes first, so buttons added after it are pushed to the far
            // end of the row.
            m_ui->controlsLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
            m_ui->gridLayout->addWidget(m_ui->controls, 1, 0);
        }

        void OverlayWidgetLayer::AddButtons(const OverlayWidget::Buttons& buttons, bool breakout)
        {
            int given = 0;
            for (const OverlayWidgetButton* record : buttons)
            {
                if (!record)
                {
                    continue;
                }
                ++given;
                // The first close button of a breakout gets an extra entry without a push button,
                // standing for the dialog's own close action. For the records OK and Cancel, with
                // Cancel the close button, the entries are 0 for OK, 1 for the close action and 2
                // for the Cancel button, and m_closeButtonIndex is 1.
                if (breakout && record->isCloseButton && m_closeButtonIndex == -1)
                {
                    m_closeButtonIndex = m_buttons.size();
                    m_buttons.append({ nullptr, record->callback, record->enabledCheck, true });
                }
                auto* button = new QPushButton(record->text, m_ui->controls);
                // Taken after any extra entry was appended, so it is the position of this button's
                // entry and not of its record.
                const size_t index = size_t(m_buttons.size());
                m_buttons.append({ button, record->callback, record->enabledCheck, record->triggersPop });
                connect(button, &QPushButton::clicked, this, [this, index]() { ButtonClicked(index); });
                m_ui->controlsLayout->addWidget(button);
                if (record->enabledCheck)
                {
                    button->setEnabled(record->enabledCheck());
                }
            }
            // Null records do not count, so a list holding nothing else hides the row.
            m_ui->controls->setVisible(given > 0);
            UpdateTitleBarCloseButton();
        }

        void OverlayWidgetLayer::ButtonClicked(size_t index)
        {
            if (index >= size_t(m_buttons.size()))
            {
                VQ_Assert(false, "Invalid index for button in overlay layer.");
                return;
            }
            // A copy, because the check or the callback may change the entries or delete the
            // layer. The check runs again here since its answer may have changed after the button
            // was last enabled.
            const ButtonEntry entry = m_buttons[int(index)];
            if (entry.enabledCheck && !entry.enabledCheck())
            {
                return;
            }
            // The callback may delete the layer or the whole overlay (a panel closing): then there is
            // nothing left to pop.
            const QPointer<OverlayWidgetLayer> alive(this);
            if (entry.callback)
            {
                entry.callback();
            }
            if (alive && entry.triggersPop)
            {
                PopFromOverlay();
            }
        }

        // Without a close entry, as in a layer whose buttons were added with breakout false,
        // closing is allowed. So it is when the close entry has no check.
        bool OverlayWidgetLayer::CanClose() const
        {
            if (m_destroying || m_closeButtonIndex == -1)
            {
                return true;
            }
            const ButtonEntry& entry = m_buttons[m_closeButtonIndex];
            return !entry.enabledCheck || entry.enabledCheck();
        }

        void OverlayWidgetLayer::Refresh()
        {
            // A check may pop or delete this layer or its overlay: each runs from a copy, and nothing of
            // the layer is touched once it is gone.
            const QPointer<OverlayWidgetLayer> alive(this);
            for (int index = 0; index < m_buttons.size(); ++index)
            {
                QPushButton* button = m_buttons[index].button;
                const VQStd::function<bool()> check = m_buttons[index].enabledCheck;
                // The close entry has no push button and is skipped here; its check takes effect
                // through CanClose in UpdateTitleBarCloseButton.
                if (button && check)
                {
                    const bool enabled = check();
                    if (!alive)
                    {
                        return;
                    }
                    button->setEnabled(enabled);
                }
            }
            UpdateTitleBarCloseButton();
        }

        void OverlayWidgetLayer::UpdateTitleBarCloseButton()
        {
            if (!m_breakoutDialog)
            {
                return;
            }
            // The title bar belongs to the decoration wrapper, which is the dialog's parent when
            // there is one; otherwise there is no button to update.
            auto* wrapper = qobject_cast<WindowDecorationWrapper*>(m_breakoutDialog->parentWidget());
            if (!wrapper || !wrapper->titleBar())
            {
                return;
            }
            if (CanClose())
            {
                wrapper->titleBar()->enableButton(DockBarButton::CloseButton);
            }
            else
            {
                wrapper->titleBar()->disableButton(DockBarButton::CloseButton);
            }
        }

        void OverlayWidgetLayer::PopFromOverlay()
        {
            if (m_breakoutDialog)
            {
                // Without this, close would send its event back through eventFilter, which would
                // run the close callback and pop once more.
                m_breakoutDialog->removeEventFilter(this);
                m_breakoutDialog->close();
            }
            if (m_overlay)
            {
                m_overlay->PopLayer(this);
            }
        }

        // Treats a close event like a press of the close button: the check decides, then the
        // callback runs, then the layer is popped, whatever the record's triggersPop says.
        bool OverlayWidgetLayer::eventFilter(QObject* watched, QEvent* event)
        {
            if (event->type() != QEvent::Close)
            {
                return QObject::eventFilter(watched, event);
            }
            if (CanClose())
            {
                const QPointer<OverlayWidgetLayer> alive(this);
                if (m_closeButtonIndex != -1 && m_buttons[m_closeButtonIndex].callback)
                {
                    const VQStd::function<void()> callback = m_buttons[m_closeButtonIndex].callback; // the layer may go inside it
                    callback();
                }
                if (alive)
                {
                    PopFromOverlay();
                }
            }
            else
            {
                // An ignored close event makes QWidget::close leave the window open.
                event->ignore();
            }
            // The event stops here in both cases, so the watched widget's own closeEvent does not
            // run.
            return true;
        }
    } // namespace Internal
} // namespace VqQtComponents
