/*
 * Shows widgets and feeds them input, partly through QTest and partly through events built here
 * and delivered synchronously with sendEvent. The input helpers neither show the widget nor wait
 * for it, so a caller that needs it on screen or active calls one of the Show functions first.
 * Nothing is kept between calls.
 */
#include <Editor/ShowWidget.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace VqTest
{
    bool ShowExposed(QWidget& widget)
    {
        widget.show();
        return QTest::qWaitForWindowExposed(&widget);
    }

    bool ShowActive(QWidget& widget)
    {
        widget.show();
        widget.activateWindow();
        return QTest::qWaitForWindowActive(&widget);
    }

    void TypeAndCommit(QAbstractSpinBox& field, const char* text)
    {
        field.setFocus();
        field.selectAll();
        QTest::keyClicks(&field, text);
        QTest::keyClick(&field, Qt::Key_Return);
    }

    void TypeText(QWidget& widget, const QString& text)
    {
        for (int i = 0; i < text.size(); ++i)
        {
            // For "a" followed by one surrogate pair the size is 3: at i = 1 the length is 2, and
            // i moves to 2 so the loop ends. An unpaired half goes out alone.
            const int length = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            const QString character = text.mid(i, length);
            i += length - 1;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
            QApplication::sendEvent(&widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
            QApplication::sendEvent(&widget, &release);
        }
    }

    bool ClickFirstLink(QLabel& label)
    {
        bool activated = false;
        const QPointer<QLabel> alive(&label);
        const QMetaObject::Connection connection =
            QObject::connect(&label, &QLabel::linkActivated, [&activated](const QString&) { activated = true; });
        const int width = label.width();
        const int middle = label.height() / 2;
        // Probes every second pixel, so a width of 7 tries x = 1, 3 and 5.
        for (int x = 1; x < width && !activated && alive; x += 2)
        {
            QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(x, middle));
        }
        if (!alive)
        {
            // Only a click destroys it, and the label's other listeners may end the signal before it is counted.
            return true;
        }
        // The lambda refers to the local `activated`, so it must not stay connected after the
        // return.
        QObject::disconnect(connection);
        return activated;
    }

    void RightClick(QWidget& widget)
    {
        const QPoint at = widget.rect().center();
        QTest::mousePress(&widget, Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
        // A handler that runs a menu with exec() holds this call, and so the release, until the
        // menu closes.
        QApplication::sendEvent(&widget, &request);
        QTest::mouseRelease(&widget, Qt::RightButton, {}, at);
    }
} // namespace VqTest
