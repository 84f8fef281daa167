#include <VqToolsFramework/UI/PropertyEditor/MultiLineTextEditHandler.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqToolsFramework/Debug/TraceContextBus.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/parallel/thread.h>

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

namespace VqToolsFramework
{
    namespace
    {
        constexpr int MinimumHeight = 54;
        constexpr int MaximumHeight = 180;

        //! Names the attribute being read in whatever the trace reports meanwhile.
        class AttributeTraceScope
        {
        public:
            explicit AttributeTraceScope(const char* name)
            {
                Debug::TraceContextBus::Broadcast(&Debug::TraceContext::PushStringEntry, VQStd::this_thread::get_id(), "Attribute name", name);
            }
            ~AttributeTraceScope() { Debug::TraceContextBus::Broadcast(&Debug::TraceContext::PopEntry, VQStd::this_thread::get_id()); }
        };

        void WarnOnce(bool& warned, const char* format, const char* name)
        {
            VQ_Warning("VqToolsFramework", warned, format, name);
            warned = true;
        }
    } // namespace

    GrowTextEdit::GrowTextEdit(QWidget* parent)
        : QTextEdit(parent)
    {
        setMinimumHeight(MinimumHeight);
        setMaximumHeight(MaximumHeight);
        connect(this, &QTextEdit::textChanged, this,
            [this]()
            {
                if (isVisible())
                {
                    updateGeometry();
                }
                m_textChanged = true;
            });
    }

    void GrowTextEdit::SetText(const VQStd::string& text)
    {
        const QString replacement = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
        // The editor re-reads every row after a refreshing write, this one while the user types in it: the
        // same text put in again would drop the selection and every undo step of the edit.
        if (replacement == toPlainText())
        {
            updateGeometry();
            return;
        }
        const int position = textCursor().position();
        setPlainText(replacement);
        // The position counts units of the text, as a cursor step does not: a character outside the basic
        // plane or one with a combining mark is one step, so stepping would put the cursor further on.
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.setPosition(std::min(position, cursor.position()));
        setTextCursor(cursor);
        updateGeometry();
    }

    VQStd::string GrowTextEdit::GetText() const
    {
        // All of the text, a zero character in it included.
        const QByteArray bytes = toPlainText().toUtf8();
        return VQStd::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

    void GrowTextEdit::setVisible(bool visible)
    {
        QTextEdit::setVisible(visible);
        if (visible)
        {
            updateGeometry();
        }
    }

    QSize GrowTextEdit::sizeHint() const
    {
        const int height = static_cast<int>(std::lround(document()->size().height()));
        return QSize(QAbstractScrollArea::sizeHint().width(), height < 170 ? height + 10 : MaximumHeight);
    }

    bool GrowTextEdit::event(QEvent* event)
    {
        return VqQtComponents::ClosedInCall::hold(this, event) || QTextEdit::event(event);
    }

    void GrowTextEdit::focusOutEvent(QFocusEvent* event)
    {
        if (m_textChanged)
        {
            // The property editor may rebuild its rows when an edit ends, deleting this field.
            const QPointer<GrowTextEdit> alive(this);
            emit EditCompleted();
            if (!alive)
            {
                return;
            }
        }
        m_textChanged = false;
        QTextEdit::focusOutEvent(event);
    }

    QWidget* MultiLineTextEditHandler::CreateGUI(QWidget* parent)
    {
        auto* edit = new GrowTextEdit(parent);
        // Both reports come from inside the edit's own key press or loss of focus, which go on once they return; the
        // editor may rebuild its rows meanwhile, in the event loop of a question even: the edit outlives them.
        connect(edit, &QTextEdit::textChanged, this,
            [edit]()
            {
                VqQtComponents::ClosedInCall::run(edit, edit,
                    [edit] { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, edit); });
            });
        connect(edit, &GrowTextEdit::EditCompleted, this,
            [edit]()
            {
                VqQtComponents::ClosedInCall::run(edit, edit,
                    [edit] { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::OnEditingFinished, edit); });
            });
        return edit;
    }

    bool MultiLineTextEditHandler::ResetGUIToDefaults(GrowTextEdit* widget)
    {
        const QSignalBlocker blocker(widget);
        widget->setPlaceholderText(QString());
        widget->SetText({});
        widget->setReadOnly(false);
        return true;
    }

    void MultiLineTextEditHandler::ConsumeAttribute(GrowTextEdit* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName)
    {
        const char* name = debugName ? debugName : "";
        const AttributeTraceScope scope(name);
        if (!widget || !attrValue)
        {
            return;
        }
        VQStd::string text;
        switch (attrib)
        {
        case 0x3c5ecbf8: // ReadOnly
        {
            bool readOnly = false;
            if (attrValue->Read(readOnly))
            {
                widget->setReadOnly(readOnly);
            }
            else
            {
                static bool warned = false;
                WarnOnce(warned, "Failed to read 'ReadOnly' attribute from property '%s' into multi-line text field.", name);
            }
            break;
        }
        case 0x251534d1: // ValueText
            if (attrValue->ReadText(text))
            {
                const QSignalBlocker blocker(widget);
                widget->SetText(text);
            }
            else
            {
                static bool warned = false;
                WarnOnce(warned, "Failed to read 'ValueText' attribute from property '%s' into multi-line text field.", name);
            }
            break;
        case 0xa23ec278: // PlaceholderText
            if (attrValue->ReadText(text))
            {
                widget->setPlaceholderText(QString::fromUtf8(text.c_str()));
            }
            else
            {
                static bool warned = false;
                WarnOnce(warned, "Failed to read 'PlaceholderText' attribute from property '%s' into multi-line text field.", name);
            }
            break;
        default:
            break;
        }
    }

    void MultiLineTextEditHandler::WriteGUIValuesIntoProperty(
        std::size_t /*index*/, GrowTextEdit* widget, VQStd::string& instance, InstanceDataNode* /*node*/)
    {
        instance = widget->GetText();
    }

    bool MultiLineTextEditHandler::ReadValuesIntoGUI(
        std::size_t /*index*/, GrowTextEdit* widget, const VQStd::string& instance, InstanceDataNode* /*node*/)
    {
        const QSignalBlocker blocker(widget);
        widget->SetText(instance);
        return true;
    }

    void RegisterMultiLineEditHandler()
    {
        BuiltInPropertyHandlers::Register(new MultiLineTextEditHandler());
    }
} // namespace VqToolsFramework
