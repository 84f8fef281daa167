/*
 * Declares the radio button control and the handler that creates, fills and reads it. The control
 * knows nothing of properties and only offers a bool with a change signal, while the handler moves
 * that bool to and from the field and applies label attributes. Labels and value are independent,
 * so relabelling never alters what is written.
 */
#pragma once
// Booleans edit as two exclusive radio buttons, "False" on the left and
// "True" on the right; a field may relabel them.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqCore/Memory/SystemAllocator.h>

#include <QObject>
#include <QWidget>

class QButtonGroup;

namespace VqToolsFramework
{
    class PropertyBoolRadioButtonsCtrl : public QWidget
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(PropertyBoolRadioButtonsCtrl, VQ::SystemAllocator);

        // Leaves both buttons unchecked; value() returns false until setValue or a click selects
        // one.
        explicit PropertyBoolRadioButtonsCtrl(QWidget* parent = nullptr);

        bool value() const;
        QWidget* GetFirstInTabOrder();
        QWidget* GetLastInTabOrder();
        void UpdateTabOrder() {}
        void SetButtonText(bool value, const char* description);
        QButtonGroup* GetButtonGroup() const { return m_buttonGroup; }

    signals:
        // Emitted for clicks only; setValue doesn't raise it.
        void valueChanged(bool newValue);

    public slots:
        void setValue(bool value);

    protected slots:
        void onRadioButtonSelected(int buttonId);

    private:
        // Created in the constructor with the control as its Qt parent, which deletes it. The
        // methods use it without a null check.
        QButtonGroup* m_buttonGroup = nullptr;
    };

    // One handler object serves many controls, so it keeps no state of its own; what belongs to a
    // field lives in the widget passed to each call.
    class BoolPropertyRadioButtonsHandler
        : public QObject
        , public PropertyHandler<bool, PropertyBoolRadioButtonsCtrl>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(BoolPropertyRadioButtonsHandler, VQ::SystemAllocator);

        // Attribute ids for the two labels. ConsumeAttribute ignores any other id.
        static constexpr VQ::u32 FalseTextId = 0x5F8C95BD;
        static constexpr VQ::u32 TrueTextId = 0x263D9D95;

        VQ::u32 GetHandlerName() const override { return 0xCBFD6F3A; } // "RadioButton"
        QWidget* GetFirstInTabOrder(PropertyBoolRadioButtonsCtrl* widget) override { return widget->GetFirstInTabOrder(); }
        QWidget* GetLastInTabOrder(PropertyBoolRadioButtonsCtrl* widget) override { return widget->GetLastInTabOrder(); }
        void UpdateWidgetInternalTabbing(PropertyBoolRadioButtonsCtrl* widget) override { widget->UpdateTabOrder(); }
        QWidget* CreateGUI(QWidget* parent) override;
        bool ResetGUIToDefaults(PropertyBoolRadioButtonsCtrl* widget) override;
        void ConsumeAttribute(PropertyBoolRadioButtonsCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override;
        void WriteGUIValuesIntoProperty(std::size_t index, PropertyBoolRadioButtonsCtrl* widget, bool& instance, InstanceDataNode* node) override;
        bool ReadValuesIntoGUI(std::size_t index, PropertyBoolRadioButtonsCtrl* widget, const bool& instance, InstanceDataNode* node) override;
    };

    void RegisterBoolRadioButtonsHandler();
} // namespace VqToolsFramework
