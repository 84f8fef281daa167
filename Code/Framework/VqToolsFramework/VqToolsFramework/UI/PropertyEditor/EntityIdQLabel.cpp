#include <VqToolsFramework/UI/PropertyEditor/EntityIdQLabel.h>

#include <VqToolsFramework/UI/PropertyEditor/EntityIdWidgetBehaviour.h>

#include <QMouseEvent>

namespace VqToolsFramework
{
    EntityIdQLabel::EntityIdQLabel(QWidget* parent)
        : QLabel(parent)
    {
    }

    void EntityIdQLabel::SetEntityId(VQ::EntityId newId, std::string_view nameOverride)
    {
        m_entityId = newId;
        setText(EntityIdDisplayText(newId, nameOverride, tr("(Entity not found)")));
    }

    void EntityIdQLabel::mousePressEvent(QMouseEvent* event)
    {
        if (EntityIdPressed(m_entityId, event->modifiers()))
        {
            emit RequestPickObject();
        }
        QLabel::mousePressEvent(event);
    }

    void EntityIdQLabel::mouseDoubleClickEvent(QMouseEvent* event)
    {
        // QWidget's own handling: a label has nothing to do on a double click.
        QWidget::mouseDoubleClickEvent(event);
        EntityIdDoubleClicked(m_entityId);
    }
} // namespace VqToolsFramework
