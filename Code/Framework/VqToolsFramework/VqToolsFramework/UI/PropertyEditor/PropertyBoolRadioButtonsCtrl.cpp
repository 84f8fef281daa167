/*
 * Shows a bool as a pair of radio buttons whose ids in one button group carry the value: 0 for
 * false, 1 for true. A click runs from the group through onRadioButtonSelected to valueChanged,
 * which the handler passes to WriteThenFinish. Values loaded from the property go through
 * setValue, which stays silent, so that showing a field never asks for a write.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyBoolRadioButtonsCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqToolsFramework/UI/PropertyEditor/WriteThenFinish.h>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSignalBlocker>

namespace VqToolsFramework
{
    PropertyBoolRadioButtonsCtrl::PropertyBoolRadioButtonsCtrl(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        m_buttonGroup = new QButtonGroup(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto* trueButton = new QRadioButton(QStringLiteral("True"), this);
        auto* falseButton = new QRadioButton(QStringLiteral("False"), this);
        falseButton->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(falseButton);
        layout->addWidget(trueButton);
        // Every lookup in this class relies on these two ids. Swapping them would invert the value
        // that is read, written and labelled.
        m_buttonGroup->addButton(falseButton, 0);
        m_buttonGroup->addButton(trueButton, 1);
        m_buttonGroup->setExclusive(true);
        setLayout(layout);
        setFocusProxy(falseButton);
        // Copied from the button, so it has to follow the call that sets the button's policy. The
        // focus proxy then passes focus given to the control on to the false button.
        setFocusPolicy(falseButton->focusPolicy());
        // idClicked reports clicks but not setChecked calls. It also fires for a button that is
        // already checked, so valueChanged may repeat the current value.
        connect(m_buttonGroup, &QButtonGroup::idClicked, this, &PropertyBoolRadioButtonsCtrl::onRadioButtonSelected);
    }

    void PropertyBoolRadioButtonsCtrl::onRadioButtonSelected(int buttonId)
    {
        emit valueChanged(buttonId == 1);
    }

    void PropertyBoolRadioButtonsCtrl::setValue(bool value)
    {
        const QSignalBlocker blocker(m_buttonGroup);
        // Checking the wanted button is enough, as the exclusive group unchecks the other one.
        // Unchecking the current button instead would have no effect, because Qt ignores that in
        // an exclusive group.
        m_buttonGroup->button(value ? 1 : 0)->setChecked(true);
    }

    bool PropertyBoolRadioButtonsCtrl::value() const
    {
        // With no button checked, as in a new control, checkedId returns -1 and the value reads as
        // false.
        return m_buttonGroup->checkedId() == 1;
    }

    QWidget* PropertyBoolRadioButtonsCtrl::GetFirstInTabOrder()
    {
        return m_buttonGroup->button(0);
    }

    QWidget* PropertyBoolRadioButtonsCtrl::GetLastInTabOrder()
    {
        return m_buttonGroup->button(1);
    }

    void PropertyBoolRadioButtonsCtrl::SetButtonText(bool value, const char* description)
    {
        // The bool picks the button and leaves the selection alone; a null description blanks the
        // label.
        m_buttonGroup->button(value ? 1 : 0)->setText(QString::fromUtf8(description ? description : ""));
    }

    QWidget* BoolPropertyRadioButtonsHandler::CreateGUI(QWidget* parent)
    {
        auto* control = new PropertyBoolRadioButtonsCtrl(parent);
        connect(control, &PropertyBoolRadioButtonsCtrl::valueChanged, this,
            [control]() { PropertyEditorDetail::WriteThenFinish(control); });
        return control;
    }

    bool BoolPropertyRadioButtonsHandler::ResetGUIToDefaults(PropertyBoolRadioButtonsCtrl* widget)
    {
        // A reset control goes back to the pool and may show another field next, which may name no labels: it takes
        // up the labels a new control has, not empty buttons.
        widget->SetButtonText(false, "False");
        widget->SetButtonText(true, "True");
        // Silent like any setValue call, so the reset doesn't send a write for the field shown
        // before.
        widget->setValue(false);
        return true;
    }

    void BoolPropertyRadioButtonsHandler::ConsumeAttribute(
        PropertyBoolRadioButtonsCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* /*debugName*/)
    {
        if (attrib != FalseTextId && attrib != TrueTextId)
        {
            return;
        }
        VQStd::string text;
        if (attrValue->ReadText(text))
        {
            // Only the two label ids get this far, so the comparison alone picks the button:
            // TrueTextId gives true and relabels button 1, FalseTextId gives false and relabels
            // button 0.
            widget->SetButtonText(attrib == TrueTextId, text.c_str());
        }
    }

    void BoolPropertyRadioButtonsHandler::WriteGUIValuesIntoProperty(std::size_t, PropertyBoolRadioButtonsCtrl* widget, bool& instance, InstanceDataNode*)
    {
        instance = widget->value();
    }

    bool BoolPropertyRadioButtonsHandler::ReadValuesIntoGUI(std::size_t, PropertyBoolRadioButtonsCtrl* widget, const bool& instance, InstanceDataNode*)
    {
        widget->setValue(instance);
        return false;
    }

    void RegisterBoolRadioButtonsHandler()
    {
        BuiltInPropertyHandlers::Register(new BoolPropertyRadioButtonsHandler());
    }
} // namespace VqToolsFramework
