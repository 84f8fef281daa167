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
        // A plain tool tip is text: escaped first, so that a name such as "a<b" or "R&amp;D" in
        // it shows as it stands once it is read as rich text.
        toolTip = toolTip.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        // The empty bold element makes Qt take the text as rich text without changing its look.
        widget->setToolTip(QStringLiteral("<b></b>") + toolTip);
    }
} // namespace VqQtComponents::Internal
