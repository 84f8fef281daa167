/*
 * Shows a bool as a toggle switch in a property row. The inner check box's state is the only copy
 * of the value: a user's toggle passes through onStateChanged to valueChanged, which starts the
 * property write, while values set by code go in with the check box's signals blocked and so cause
 * no write. Two handlers share the common functions: one moves a bool in and out, the other takes
 * the state and tooltip from attributes alone.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyBoolCheckBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqToolsFramework/UI/PropertyEditor/WriteThenFinish.h>

#include <VqQtComponents/Components/Widgets/CheckBox.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

namespace VqToolsFramework
{
    PropertyCheckBoxCtrl::PropertyCheckBoxCtrl(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        m_checkBox = new QCheckBox(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_checkBox);
        m_checkBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_checkBox->setMinimumWidth(30);
        m_checkBox->setFixedHeight(18);
        m_checkBox->setFocusPolicy(Qt::StrongFocus);
        VqQtComponents::CheckBox::applyToggleSwitchStyle(m_checkBox);
        setLayout(layout);
        setFocusProxy(m_checkBox);
        setFocusPolicy(m_checkBox->focusPolicy());
        // This string-based connect is resolved at run time, so onStateChanged must stay a
        // declared slot with an int parameter; a mismatch only prints a warning and the switch
        // stops reporting.
        connect(m_checkBox, SIGNAL(stateChanged(int)), this, SLOT(onStateChanged(int)));
    }

    void PropertyCheckBoxCtrl::setValue(bool val)
    {
        // setCheckState emits stateChanged on a real change, which would travel on as if the user
        // had toggled the switch.
        m_checkBox->blockSignals(true);
        m_checkBox->setCheckState(val ? Qt::Checked : Qt::Unchecked);
        m_checkBox->blockSignals(false);
    }

    bool PropertyCheckBoxCtrl::value() const
    {
        return m_checkBox->checkState() == Qt::Checked;
    }

    void PropertyCheckBoxCtrl::onStateChanged(int value)
    {
        // The state arrives as a number: Unchecked is 0 and gives false, Checked is 2 and gives
        // true.
        emit valueChanged(value != Qt::Unchecked);
    }

    // The check box is the only child that takes focus, so it is both the first and the last tab
    // stop.
    QWidget* PropertyCheckBoxCtrl::GetFirstInTabOrder()
    {
        return m_checkBox;
    }

    QWidget* PropertyCheckBoxCtrl::GetLastInTabOrder()
    {
        return m_checkBox;
    }

    void PropertyCheckBoxCtrl::SetCheckBoxToolTip(const char* text)
    {
        m_checkBox->setToolTip(QString::fromUtf8(text ? text : ""));
    }

    QWidget* CheckBoxHandlerCommon::CreateGUICommon(QWidget* parent)
    {
        auto* control = new PropertyCheckBoxCtrl(parent);
        connect(control, &PropertyCheckBoxCtrl::valueChanged, this,
            [control]() { PropertyEditorDetail::WriteThenFinish(control); });
        return control;
    }

    void CheckBoxHandlerCommon::ResetValueCommon(PropertyCheckBoxCtrl* widget)
    {
        {
            const QSignalBlocker blocker(widget->GetCheckBox());
            widget->GetCheckBox()->setChecked(false);
        }
        // Cleared here because ConsumeAttributeCommon skips empty texts and would leave an earlier
        // tooltip standing.
        widget->SetCheckBoxToolTip("");
    }

    void CheckBoxHandlerCommon::ConsumeAttributeCommon(
        PropertyCheckBoxCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* /*debugName*/)
    {
        if (attrib == CheckBoxDefaultValueId)
        {
            bool checked = false;
            // Read converts number types, so an attribute holding the int 3 checks the switch. If
            // nothing can be read, the switch keeps its state.
            if (attrValue->Read(checked))
            {
                widget->setValue(checked);
            }
        }
        else if (attrib == CheckBoxToolTipId)
        {
            VQStd::string text;
            if (attrValue->ReadText(text) && !text.empty())
            {
                widget->SetCheckBoxToolTip(text.c_str());
            }
        }
    }

    QWidget* BoolPropertyCheckBoxHandler::CreateGUI(QWidget* parent)
    {
        return CreateGUICommon(parent);
    }

    bool BoolPropertyCheckBoxHandler::ResetGUIToDefaults(PropertyCheckBoxCtrl* widget)
    {
        ResetValueCommon(widget);
        return true;
    }

    void BoolPropertyCheckBoxHandler::WriteGUIValuesIntoProperty(std::size_t, PropertyCheckBoxCtrl* widget, bool& instance, InstanceDataNode*)
    {
        instance = widget->value();
    }

    bool BoolPropertyCheckBoxHandler::ReadValuesIntoGUI(std::size_t, PropertyCheckBoxCtrl* widget, const bool& instance, InstanceDataNode*)
    {
        // setValue blocks the signals, so loading never starts a write.
        widget->setValue(instance);
        return false;
    }

    QWidget* CheckBoxGenericHandler::CreateGUI(QWidget* parent)
    {
        return CreateGUICommon(parent);
    }

    bool CheckBoxGenericHandler::ResetGUIToDefaults(PropertyCheckBoxCtrl* widget)
    {
        ResetValueCommon(widget);
        return true;
    }

    // Nothing is written, as the object arrives untyped; a toggle here leaves it unchanged.
    void CheckBoxGenericHandler::WriteGUIValuesIntoProperty(std::size_t, PropertyCheckBoxCtrl*, void*, const VQ::Uuid&)
    {
    }

    bool CheckBoxGenericHandler::ReadValueIntoGUI(std::size_t, PropertyCheckBoxCtrl*, void*, const VQ::Uuid&)
    {
        return false;
    }

    void CheckBoxGenericHandler::ConsumeAttribute(PropertyCheckBoxCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName)
    {
        ConsumeAttributeCommon(widget, attrib, attrValue, debugName);
    }

    void RegisterCheckBoxHandlers()
    {
        BuiltInPropertyHandlers::Register(new BoolPropertyCheckBoxHandler());
        BuiltInPropertyHandlers::Register(new CheckBoxGenericHandler());
    }
} // namespace VqToolsFramework
