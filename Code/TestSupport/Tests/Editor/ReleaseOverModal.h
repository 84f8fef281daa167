#pragma once
// A press whose release never reaches the widget that took it: one of the editor's modal
// dialogs comes up while the button is held, blocks the pressed widget's window and takes the
// release. The press and the release go through the platform, as a user's would, so the
// widget sees its window deactivated and blocked exactly as it would on the desktop.

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace VqTest
{
    // Presses the left button at `at` (in the widget's coordinates), runs `held` while the button
    // is down (a drag may move it), then opens a modal dialog beside the widget and releases the
    // button over it. The dialog is gone when this returns.
    inline void PressThenReleaseOverAModalDialog(QWidget* widget, const QPoint& at, const std::function<void()>& held = {})
    {
        QWidget* window = widget->window();
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
        if (held)
        {
            held();
        }
        {
            QDialog dialog;
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.setGeometry(window->frameGeometry().right() + 20, window->geometry().top(), 200, 100);
            dialog.show();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QTest::mouseRelease(dialog.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
} // namespace VqTest
