#include <VqToolsFramework/UI/PropertyEditor/EntityIdQLineEdit.h>

#include <VqToolsFramework/UI/PropertyEditor/EntityIdWidgetBehaviour.h>

#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

namespace VqToolsFramework
{
    EntityIdQLineEdit::EntityIdQLineEdit(QWidget* parent)
        : QLineEdit(parent)
    {
        setReadOnly(true);
        setClearButtonEnabled(true);
    }

    void EntityIdQLineEdit::SetEntityId(VQ::EntityId newId, std::string_view nameOverride)
    {
        m_entityId = newId;
        setText(EntityIdDisplayText(newId, nameOverride, tr("(Entity not found)")));
        // Qt hides the clear button of a read-only field; this one clears by its button only.
        if (QToolButton* clear = VqQtComponents::LineEdit::getClearButton(this))
        {
            clear->setVisible(!text().isEmpty());
        }
    }

    void EntityIdQLineEdit::mousePressEvent(QMouseEvent* event)
    {
        // The highlight and the pick may rebuild what shows this field, deleting it or its parent.
        QPointer<EntityIdQLineEdit> self(this);
        if (EntityIdPressed(m_entityId, event->modifiers()))
        {
            emit RequestPickObject();
        }
        if (self)
        {
            QLineEdit::mousePressEvent(event);
        }
    }

    void EntityIdQLineEdit::mouseDoubleClickEvent(QMouseEvent* event)
    {
        // The line's own handling first: it selects the word under the cursor.
        QLineEdit::mouseDoubleClickEvent(event);
        EntityIdDoubleClicked(m_entityId);
    }
} // namespace VqToolsFramework
