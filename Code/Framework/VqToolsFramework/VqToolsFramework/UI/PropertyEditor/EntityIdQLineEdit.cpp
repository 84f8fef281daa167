#include <VqToolsFramework/UI/PropertyEditor/EntityIdQLineEdit.h>

#include <VqToolsFramework/UI/Outliner/EntityHighlightBus.h>

#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>

#include <QMouseEvent>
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
        if (!newId.IsValid())
        {
            setText(QString());
            return;
        }
        if (!nameOverride.empty())
        {
            setText(QString::fromUtf8(nameOverride.data(), static_cast<int>(nameOverride.size())));
            return;
        }
        VQ::Entity* entity = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, newId);
        setText(entity ? QString::fromUtf8(entity->GetName().c_str()) : tr("(Entity not found)"));
        // Qt hides the clear button of a read-only field; this one clears by its button only.
        if (QToolButton* clear = VqQtComponents::LineEdit::getClearButton(this))
        {
            clear->setVisible(!text().isEmpty());
        }
    }

    void EntityIdQLineEdit::mousePressEvent(QMouseEvent* event)
    {
        if (event->modifiers() & Qt::ControlModifier)
        {
            emit RequestPickObject();
        }
        else
        {
            EntityHighlightMessageBus::Broadcast(&EntityHighlightMessages::EntityHighlightRequested, m_entityId);
        }
        QLineEdit::mousePressEvent(event);
    }
} // namespace VqToolsFramework
