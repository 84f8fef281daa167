#include <Editor/ShowWidget.h>

#include <QAbstractSpinBox>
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
} // namespace VqTest
