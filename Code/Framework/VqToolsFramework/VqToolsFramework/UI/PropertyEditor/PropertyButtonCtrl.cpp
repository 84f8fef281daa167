/*
 * Implements the push button control and the parts its handlers share. A release of the button
 * becomes buttonPressed, which CreateGUICommon turns into a RequestPropertyNotify message; no
 * write is requested on the way. The button's text has several sources, and FallBackToFieldName
 * fills it in only while it is still empty, so the order in which attributes and values arrive
 * doesn't let the field name replace a better label.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyButtonCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqCore/Serialization/EditContext.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace VqToolsFramework
{
    PropertyButtonCtrl::PropertyButtonCtrl(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setAlignment(Qt::AlignLeft);
        m_button = new QPushButton(this);
        m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setLayout(layout);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_button);
        setFocusProxy(m_button);
        setFocusPolicy(m_button->focusPolicy());
        // The button passes a context menu request it doesn't handle to its parent, this control.
        // PreventContextMenu stops it here, where NoContextMenu would let it travel on to the row.
        connect(m_button, &QPushButton::pressed, this, [this]() { setContextMenuPolicy(Qt::PreventContextMenu); });
        connect(m_button, &QPushButton::released, this,
            [this]()
            {
                // The press may rebuild the row at once and take this control with it.
                const QPointer<PropertyButtonCtrl> self(this);
                // Emitted before the policy is restored, so context menus stay blocked while the
                // listeners run.
                emit buttonPressed();
                if (self)
                {
                    setContextMenuPolicy(Qt::DefaultContextMenu);
                }
            });
        m_button->installEventFilter(this);
    }

    bool PropertyButtonCtrl::eventFilter(QObject* object, QEvent* event)
    {
        // Accepting ShortcutOverride tells Qt that the focused widget wants the key, so no
        // shortcut fires for it. This applies only while the button is down; otherwise shortcuts
        // work as usual.
        if (object == m_button && event->type() == QEvent::ShortcutOverride && m_button->isDown())
        {
            event->accept();
            return true;
        }
        if (object == m_button && event->type() == QEvent::ContextMenu && !m_button->isDown())
        {
            // A press let go off the button with no move before it ends without `released`: the hold is over all
            // the same, and the request goes on to the row.
            setContextMenuPolicy(Qt::DefaultContextMenu);
        }
        return QObject::eventFilter(object, event);
    }

    void PropertyButtonCtrl::SetButtonText(const char* text)
    {
        // Null clears the text, which also lets FallBackToFieldName fill it again.
        m_button->setText(QString::fromUtf8(text ? text : ""));
    }

    void PropertyButtonCtrl::SetButtonToolTip(const char* description)
    {
        m_button->setToolTip(QString::fromUtf8(description ? description : ""));
    }

    QString PropertyButtonCtrl::GetButtonText() const
    {
        return m_button->text();
    }

    QWidget* ButtonHandlerCommon::CreateGUICommon(QWidget* parent)
    {
        auto* control = new PropertyButtonCtrl(parent);
        // The control is both sender and captured pointer, so it is alive whenever the lambda
        // starts. The message goes out while the released handler is still running, which is why
        // that handler checks for its own survival.
        connect(control, &PropertyButtonCtrl::buttonPressed, this,
            [control]() { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestPropertyNotify, control); });
        return control;
    }

    void ButtonHandlerCommon::ConsumeAttributeCommon(
        PropertyButtonCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* /*debugName*/)
    {
        if (attrib != ButtonTextId && attrib != ButtonTooltipId)
        {
            return;
        }
        VQStd::string text;
        // An unreadable or empty text is dropped instead of blanking the button, which leaves room
        // for the field name.
        if (!attrValue->ReadText(text) || text.empty())
        {
            return;
        }
        if (attrib == ButtonTextId)
        {
            widget->SetButtonText(text.c_str());
        }
        else
        {
            widget->SetButtonToolTip(text.c_str());
        }
    }

    void ButtonHandlerCommon::FallBackToFieldName(PropertyButtonCtrl* widget, InstanceDataNode* node)
    {
        const VQ::Edit::ElementData* edit = node ? node->GetElementEditMetadata() : nullptr;
        // For a field named "Rebuild" whose attribute says "Go", the button ends up as "Go" in
        // either order: an earlier "Go" blocks the name, and a later one overwrites it. Without a
        // node or edit metadata the text stays empty.
        if (widget->GetButtonText().isEmpty() && edit)
        {
            widget->SetButtonText(edit->m_name);
        }
    }

    void RegisterButtonPropertyHandlers()
    {
        BuiltInPropertyHandlers::Register(new ButtonGenericHandler());
        BuiltInPropertyHandlers::Register(new ButtonBoolHandler());
        BuiltInPropertyHandlers::Register(new ButtonStringHandler());
    }
} // namespace VqToolsFramework
