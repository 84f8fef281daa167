#include <VqQtComponents/Components/Widgets/WidgetInteractEnabled.h>

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace VqQtComponents
{
    void SetWidgetInteractEnabled(QWidget* widget, bool enabled)
    {
        if (!widget)
        {
            return;
        }
        widget->setEnabled(enabled);
        if (enabled)
        {
            widget->setGraphicsEffect(nullptr);
        }
        else
        {
            auto* dim = new QGraphicsOpacityEffect(widget);
            dim->setOpacity(0.5);
            widget->setGraphicsEffect(dim); // the widget owns the effect and deletes the previous one
        }
    }
} // namespace VqQtComponents
