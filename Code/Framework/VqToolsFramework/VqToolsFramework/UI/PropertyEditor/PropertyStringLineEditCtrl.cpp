#include <VqToolsFramework/UI/PropertyEditor/PropertyStringLineEditCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Widgets/StyledLineEdit.h>

#include <VqCore/Debug/Report.h>

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTimer>

#include <string_view>
#include <utility>

namespace VqToolsFramework
{
    namespace
    {
        constexpr VQ::u32 PlaceholderTextId = 0xa23ec278;
        constexpr VQ::u32 MaxLengthId = 0x385c7325;
    } // namespace

    PropertyStringLineEditCtrl::PropertyStringLineEditCtrl(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setSpacing(4);
        layout->setContentsMargins(1, 0, 1, 0);
        m_lineEdit = new VqQtComponents::StyledLineEdit(this);
        m_lineEdit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_lineEdit->setMinimumWidth(30);
        m_lineEdit->setFixedHeight(18);
        m_lineEdit->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(m_lineEdit);
        setFocusProxy(m_lineEdit);
        setFocusPolicy(m_lineEdit->focusPolicy());
        // With the line edit as focus proxy, focus reaches it directly; it selects its text from here.
        m_lineEdit->installEventFilter(this);
    }

    bool PropertyStringLineEditCtrl::eventFilter(QObject* watched, QEvent* event)
    {
        // Only focus the user gives the field selects its text: focus that comes back with the window or after a
        // popup (the field's own context menu) must leave the cursor where it was, or the next key replaces it all.
        if (watched == m_lineEdit && event->type() == QEvent::FocusOut)
        {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            m_focusAway = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        }
        if (watched == m_lineEdit && event->type() == QEvent::FocusIn)
        {
            const bool comesBack = std::exchange(m_focusAway, false);
            if (!comesBack)
            {
                // After the line edit has placed its cursor for the click or key that brought the focus.
                QTimer::singleShot(0, m_lineEdit, [lineEdit = m_lineEdit]() { lineEdit->selectAll(); });
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    PropertyStringLineEditCtrl::~PropertyStringLineEditCtrl()
    {
        // Going, the control takes the focus from its field, which then ends its edit: the handlers of that end would
        // be handed a control of which only the widget is left, and nothing of a control being destroyed is written.
        m_lineEdit->blockSignals(true);
        VqQtComponents::ClosedInCall::releaseWithOwner(this, m_lineEdit);
    }

    bool PropertyStringLineEditCtrl::event(QEvent* event)
    {
        return VqQtComponents::ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    VQStd::string PropertyStringLineEditCtrl::value() const
    {
        // By length: a NUL character in the text is part of it.
        const QByteArray text = m_lineEdit->text().toUtf8();
        return VQStd::string(text.constData(), static_cast<std::size_t>(text.size()));
    }

    void PropertyStringLineEditCtrl::setValue(VQStd::string& val)
    {
        const QString text = QString::fromUtf8(val.data(), static_cast<int>(val.size()));
        if (m_lineEdit->text() == text)
        {
            return;
        }
        QSignalBlocker blocker(m_lineEdit);
        m_lineEdit->setText(text);
    }

    void PropertyStringLineEditCtrl::setMaxLen(int maxLen)
    {
        QSignalBlocker blocker(m_lineEdit);
        m_lineEdit->setMaxLength(maxLen);
    }

    void PropertyStringLineEditCtrl::UpdateValue(const QString& text)
    {
        if (m_lineEdit->text() == text)
        {
            return;
        }
        m_lineEdit->setText(text);
        // Counts as typed, so that the finished edit is written back.
        m_lineEdit->setModified(true);
        emit m_lineEdit->editingFinished();
    }

    QWidget* PropertyStringLineEditCtrl::GetFirstInTabOrder()
    {
        return m_lineEdit;
    }

    QWidget* PropertyStringLineEditCtrl::GetLastInTabOrder()
    {
        return m_lineEdit;
    }

    void PropertyStringLineEditCtrl::focusInEvent(QFocusEvent* event)
    {
        m_lineEdit->event(event);
        m_lineEdit->selectAll();
    }

    QWidget* StringPropertyLineEditHandler::CreateGUI(QWidget* parent)
    {
        auto* control = new PropertyStringLineEditCtrl(parent);
        connect(control->GetLineEdit(), &QLineEdit::editingFinished, control,
            [control]()
            {
                // The field ends an edit whenever the focus leaves it, too. It shows the first selected object's text,
                // cut to the maximum length, so writing an untouched text back then would hand that text to every
                // object while nobody typed; a confirmed text (Return, focus kept) is written as it stands.
                QLineEdit* lineEdit = control->GetLineEdit();
                const bool write = lineEdit->isModified() || lineEdit->hasFocus();
                lineEdit->setModified(false);
                // The editor may rebuild its rows as the edit ends, in the event loop of a question even, while the
                // field's key press or loss of focus is still being delivered: the field outlives the control until
                // it is.
                VqQtComponents::ClosedInCall::run(control, lineEdit,
                    [control, write]
                    {
                        if (write)
                        {
                            PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, control);
                        }
                        PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::OnEditingFinished, control);
                    });
            });
        return control;
    }

    void StringPropertyLineEditHandler::ConsumeAttribute(
        PropertyStringLineEditCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName)
    {
        QSignalBlocker blocker(widget);
        if (attrib == PlaceholderTextId)
        {
            VQStd::string text;
            if (attrValue->ReadText(text))
            {
                widget->GetLineEdit()->setPlaceholderText(QString::fromUtf8(text.c_str()));
            }
            else
            {
                static bool warned = false;
                VQ_Warning("VqToolsFramework", warned,
                    "Failed to read 'PlaceholderText' attribute from property '%s' into string text field.", debugName ? debugName : "");
                warned = true;
            }
        }
        else if (attrib == MaxLengthId)
        {
            int maxLength = 0;
            if (attrValue->Read(maxLength))
            {
                widget->setMaxLen(maxLength);
            }
            else
            {
                static bool warned = false;
                VQ_Warning("VqToolsFramework", warned, "Failed to read 'MaxLength' attribute from property '%s' into text field",
                    debugName ? debugName : "");
                warned = true;
            }
        }
    }

    void StringPropertyLineEditHandler::WriteGUIValuesIntoProperty(
        std::size_t /*index*/, PropertyStringLineEditCtrl* widget, VQStd::string& instance, InstanceDataNode* /*node*/)
    {
        instance = widget->value();
    }

    bool StringPropertyLineEditHandler::ReadValuesIntoGUI(
        std::size_t /*index*/, PropertyStringLineEditCtrl* widget, const VQStd::string& instance, InstanceDataNode* /*node*/)
    {
        VQStd::string copy = instance;
        widget->setValue(copy);
        return false;
    }

    void RegisterStringLineEditHandler()
    {
        BuiltInPropertyHandlers::Register(new StringPropertyLineEditHandler());
    }
} // namespace VqToolsFramework
