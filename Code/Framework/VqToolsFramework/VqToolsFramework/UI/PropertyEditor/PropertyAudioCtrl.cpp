/*
 * Edits the name of an audio control in a browse field and carries it between that field and a
 * reflected value. Return, the clear button and the picker all end in ChangeControlName, which
 * stores the name, shows it and emits ControlNameChanged; the handler answers that signal by
 * starting a write of the property. The stored m_controlName is the value, not the text on the
 * line, so typed text counts only once Return commits it. Loading runs the other way with the
 * widget's signals blocked. The emit can end in this widget's destruction, so code that follows it
 * must check first.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyAudioCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>
#include <VqToolsFramework/UI/PropertyEditor/WriteThenFinish.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Widgets/BrowseEdit.h>
#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>

namespace VqToolsFramework
{
    // An enum has no class body to hold type information, so free functions supply it, and the
    // type_identity argument selects the overload for this enum. The id is parsed on the first
    // call and kept.
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<AudioPropertyType>)
    {
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{7A1B6C2D-3E4F-4A50-8B61-9C0D1E2F3A4B}");
        return s_id;
    }

    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<AudioPropertyType>)
    {
        return VQ::TypeNameString("AudioPropertyType");
    }

    void CReflectedVarAudioControl::Reflect(VQ::ReflectContext* context)
    {
        // A context of another kind casts to null and is left alone. The edit context is optional
        // too: without one, only the serialized fields are registered.
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        serialize->Class<CReflectedVarAudioControl>()
            ->Version(1)
            ->Field("controlName", &CReflectedVarAudioControl::m_controlName)
            ->Field("propertyType", &CReflectedVarAudioControl::m_propertyType);
        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            edit->Class<CReflectedVarAudioControl>("VarAudioControl", "AudioControl")->ClassElement(VQ::Crc32(0xF44F1A1D), "");
        }
    }

    AudioControlSelectorWidget::AudioControlSelectorWidget(QWidget* parent)
        : QWidget(parent)
    {
        m_mainLayout = new QHBoxLayout();
        m_mainLayout->setContentsMargins(0, 0, 0, 0);
        setFixedHeight(18);
        m_browseEdit = new VqQtComponents::BrowseEdit(this);
        m_browseEdit->setClearButtonEnabled(true);
        // With an Ignored width the field's size hint has no say: it takes whatever the row gives
        // it, down to the minimum of 30 pixels.
        m_browseEdit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_browseEdit->setMinimumWidth(30);
        m_browseEdit->setFixedHeight(18);
        m_browseEdit->setMouseTracking(true);
        m_browseEdit->setContentsMargins(0, 0, 0, 0);
        m_browseEdit->setFocusPolicy(Qt::StrongFocus);
        connect(m_browseEdit, &VqQtComponents::BrowseEdit::attachedButtonTriggered, this, &AudioControlSelectorWidget::OnOpenAudioControlSelector);
        connect(m_browseEdit, &VqQtComponents::BrowseEdit::returnPressed, this,
            [this]
            {
                // The editor may rebuild its rows as the name changes, in the event loop of a question even, while
                // the line's key press is still being delivered: the field outlives this widget until it is.
                VqQtComponents::ClosedInCall::run(this, m_browseEdit, [this] { ChangeControlName(m_browseEdit->text()); });
            });
        // Looked up only after setClearButtonEnabled(true) above, since a line edit has no clear
        // button until then. A null result just leaves the click unconnected.
        if (QToolButton* clear = VqQtComponents::LineEdit::getClearButton(m_browseEdit->lineEdit()))
        {
            connect(clear, &QToolButton::clicked, this, &AudioControlSelectorWidget::OnClearControl);
        }
        m_mainLayout->addWidget(m_browseEdit);
        setFocusProxy(m_browseEdit);
        setFocusPolicy(m_browseEdit->focusPolicy());
        setLayout(m_mainLayout);
    }

    AudioControlSelectorWidget::~AudioControlSelectorWidget()
    {
        // The field is a child, which QWidget's destructor deletes right after this body. This is
        // the last point at which a field still busy with its own key press or click can be kept
        // from going down with its owner.
        VqQtComponents::ClosedInCall::releaseWithOwner(this, m_browseEdit);
    }

    bool AudioControlSelectorWidget::event(QEvent* event)
    {
        // An event that hold() claims stops here; the others get the normal QWidget dispatch,
        // which is what calls focusInEvent below.
        return VqQtComponents::ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    void AudioControlSelectorWidget::ChangeControlName(const QString& name)
    {
        // An equal name emits nothing, so pressing Return twice on the same text starts one write,
        // not two.
        if (name == m_controlName)
        {
            return;
        }
        m_controlName = name;
        m_browseEdit->setText(m_controlName);
        // Emitted last: a slot that calls GetControlName must already find the new name, and the
        // widget may be gone when the emit returns.
        emit ControlNameChanged(m_controlName);
    }

    void AudioControlSelectorWidget::SetControlName(const QString& controlName)
    {
        ChangeControlName(controlName);
    }

    void AudioControlSelectorWidget::SetPropertyType(AudioPropertyType type)
    {
        // The widget starts at NumTypes; once it has a real kind it can change to another one but
        // not back to unset.
        if (type != NumTypes && type != m_propertyType)
        {
            m_propertyType = type;
        }
    }

    void AudioControlSelectorWidget::UpdateWidget()
    {
        m_browseEdit->setText(m_controlName);
    }

    bool AudioControlSelectorWidget::IsCorrectMimeData(const QMimeData* /*data*/) const
    {
        return false;
    }

    // The names can't be derived from the enumerators: Rtpc gives "AudioRTPC" and Preload gives
    // "AudioPreloadRequest". NumTypes, or a value outside the enum, gives an empty string.
    VQStd::string AudioControlSelectorWidget::GetResourceSelectorNameFromType(AudioPropertyType type)
    {
        switch (type)
        {
        case Trigger:
            return "AudioTrigger";
        case Rtpc:
            return "AudioRTPC";
        case Switch:
            return "AudioSwitch";
        case SwitchState:
            return "AudioSwitchState";
        case Environment:
            return "AudioEnvironment";
        case Preload:
            return "AudioPreloadRequest";
        default:
            return {};
        }
    }

    void AudioControlSelectorWidget::OnClearControl()
    {
        // As with Return: the clear button inside the line is still in its click after the name has changed.
        VqQtComponents::ClosedInCall::run(this, m_browseEdit,
            [this]
            {
                const QPointer<AudioControlSelectorWidget> self(this);
                ChangeControlName(QString());
                if (self)
                {
                    // If the stored name was already empty, ChangeControlName returned without
                    // touching the line, so the stored name is put on display here in either case.
                    UpdateWidget();
                }
            });
    }

    void AudioControlSelectorWidget::OnOpenAudioControlSelector()
    {
        // Nobody to ask is no answer: taking the empty result as one would erase the name the objects hold.
        if (!AudioControlSelectorRequestBus::HasHandlers(m_propertyType))
        {
            return;
        }
        // The request gets a view into these UTF-8 bytes, so they need a named variable that lives
        // until the call returns.
        const QByteArray current = m_controlName.toUtf8();
        VQStd::string chosen;
        // The picker may run its own event loop, in which the panel that holds this widget can close.
        const QPointer<AudioControlSelectorWidget> self(this);
        AudioControlSelectorRequestBus::EventResult(
            chosen, m_propertyType, &AudioControlSelectorRequests::SelectAudioControl, std::string_view(current.constData(), current.size()));
        if (!self)
        {
            return;
        }
        // The answer is taken as it comes: picking the current name changes nothing, while an
        // empty string from a handler empties the name.
        ChangeControlName(QString::fromUtf8(chosen.c_str()));
    }

    bool AudioControlSelectorWidget::eventFilter(QObject* /*object*/, QEvent* /*event*/)
    {
        return false;
    }

    void AudioControlSelectorWidget::dragEnterEvent(QDragEnterEvent* /*event*/)
    {
    }

    void AudioControlSelectorWidget::dragLeaveEvent(QDragLeaveEvent* /*event*/)
    {
    }

    void AudioControlSelectorWidget::dropEvent(QDropEvent* /*event*/)
    {
    }

    void AudioControlSelectorWidget::focusInEvent(QFocusEvent* event)
    {
        // The focus proxy leads to the browse field, so a focus event that lands on this widget is
        // passed to the inner line edit. sendEvent delivers it at once and doesn't take ownership.
        // Selecting the whole text then lets typing replace the old name.
        QCoreApplication::sendEvent(m_browseEdit->lineEdit(), event);
        m_browseEdit->lineEdit()->selectAll();
    }

    QWidget* AudioControlSelectorWidgetHandler::CreateGUI(QWidget* parent)
    {
        auto* widget = new AudioControlSelectorWidget(parent);
        // The widget is the sender, so the captured pointer is valid whenever the lambda starts.
        // The handler as context object ends the connection if the handler goes first.
        connect(widget, &AudioControlSelectorWidget::ControlNameChanged, this,
            [widget]() { PropertyEditorDetail::WriteThenFinish(widget); });
        return widget;
    }

    void AudioControlSelectorWidgetHandler::WriteGUIValuesIntoProperty(
        std::size_t, AudioControlSelectorWidget* widget, CReflectedVarAudioControl& instance, InstanceDataNode*)
    {
        // The temporary byte array lives until the end of the statement, long enough for the
        // assignment to read its characters.
        instance.m_controlName = widget->GetControlName().toUtf8().constData();
        instance.m_propertyType = widget->GetPropertyType();
    }

    bool AudioControlSelectorWidgetHandler::ReadValuesIntoGUI(
        std::size_t, AudioControlSelectorWidget* widget, const CReflectedVarAudioControl& instance, InstanceDataNode*)
    {
        // SetControlName emits for a name that differs, and without the blocker loading a value
        // would start a write of that same value. The blocker lasts until the return.
        const QSignalBlocker blocker(widget);
        widget->SetPropertyType(instance.m_propertyType);
        widget->SetControlName(QString::fromUtf8(instance.m_controlName.c_str()));
        return false;
    }

    // Each call creates and registers another handler.
    void RegisterAudioPropertyHandler()
    {
        BuiltInPropertyHandlers::Register(new AudioControlSelectorWidgetHandler());
    }
} // namespace VqToolsFramework
