#include <VqQtComponents/Components/Utilities/ToolTipText.h>

#include <QString>
#include <QTextDocument>
#include <QWidget>

namespace VqQtComponents::Internal
{
    void FixToolTipText(QWidget* widget)
    {
        QString toolTip = widget->toolTip();
        if (toolTip.isEmpty() || Qt::mightBeRichText(toolTip))
        {
            return;
        }
        toolTip.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        // The empty bold element makes Qt take the text as rich text without changing its look.
        widget->setToolTip(QStringLiteral("<b></b>%1").arg(toolTip));
    }
} // namespace VqQtComponents::Internal
