#include <VqToolsFramework/UI/PropertyEditor/EntityIdQLabel.h>

#include <VqToolsFramework/UI/PropertyEditor/EntityIdWidgetBehaviour.h>

#include <QMouseEvent>
#include <QPointer>

namespace VqToolsFramework
{
    EntityIdQLabel::EntityIdQLabel(QWidget* parent)
        : QLabel(parent)
    {
        // A name is text: left to Qt's guess, one such as "a<b>c" would lose its tags as mark-up.
        setTextFormat(Qt::PlainText);
    }

    void EntityIdQLabel::SetEntityId(VQ::EntityId newId, std::string_view nameOverride)
    {
        m_entityId = newId;
        setText(EntityIdDisplayText(newId, nameOverride, tr("(Entity not found)")));
    }

    void EntityIdQLabel::mousePressEvent(QMouseEvent* event)
    {
        // The highlight and the pick may rebuild what shows this field, deleting it or its parent.
        QPointer<EntityIdQLabel> self(this);
        if (EntityIdPressed(m_entityId, event->modifiers()))
        {
            emit RequestPickObject();
        }
        if (self)
        {
            QLabel::mousePressEvent(event);
        }
    }

    void EntityIdQLabel::mouseDoubleClickEvent(QMouseEvent* event)
    {
        // QWidget's own handling: a label has nothing to do on a double click.
        QWidget::mouseDoubleClickEvent(event);
        EntityIdDoubleClicked(m_entityId);
    }
} // namespace VqToolsFramework
