#pragma once
// Fields that start an action show as a push button: releasing it asks the
// property editor to run the row's change notification. No value is ever
// written. A string field may give the button its text; otherwise the
// "ButtonText" attribute or the field's name does. While the button is held,
// neither a context menu nor a keyboard shortcut fires.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/string/string.h>

#include <QObject>
#include <QWidget>

class QPushButton;

namespace VqToolsFramework
{
    class PropertyButtonCtrl : public QWidget
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(PropertyButtonCtrl, VQ::SystemAllocator);

        explicit PropertyButtonCtrl(QWidget* parent = nullptr);

        void SetButtonText(const char* text);
        void SetButtonToolTip(const char* description);
        QString GetButtonText() const;
        QPushButton* GetPushButton() const { return m_button; }

    signals:
        void buttonPressed();

    protected:
        bool eventFilter(QObject* object, QEvent* event) override;

    private:
        QPushButton* m_button = nullptr;
    };

    class ButtonHandlerCommon : public QObject
    {
        Q_OBJECT
    public:
        static constexpr VQ::u32 HandlerName = 0x3A06AC3D; // "Button"
        static constexpr VQ::u32 ButtonTextId = 0x79FE5D8B;
        static constexpr VQ::u32 ButtonTooltipId = 0x1605A7D2;

    protected:
        QWidget* CreateGUICommon(QWidget* parent);
        static void ConsumeAttributeCommon(PropertyButtonCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName);
        //! The field's edit name, when the button has no text yet.
        static void FallBackToFieldName(PropertyButtonCtrl* widget, InstanceDataNode* node);
    };

    class ButtonGenericHandler
        : public ButtonHandlerCommon
        , public GenericPropertyHandler<PropertyButtonCtrl>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(ButtonGenericHandler, VQ::SystemAllocator);

        QWidget* CreateGUI(QWidget* parent) override { return CreateGUICommon(parent); }
        VQ::u32 GetHandlerName() const override { return HandlerName; }
        void WriteGUIValuesIntoProperty(std::size_t, PropertyButtonCtrl*, void*, const VQ::Uuid&) override {}
        bool ReadValueIntoGUI(std::size_t, PropertyButtonCtrl*, void*, const VQ::Uuid&) override { return false; }
        void ConsumeAttribute(PropertyButtonCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override
        {
            ConsumeAttributeCommon(widget, attrib, attrValue, debugName);
        }
    };

    class ButtonBoolHandler
        : public ButtonHandlerCommon
        , public PropertyHandler<bool, PropertyButtonCtrl>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(ButtonBoolHandler, VQ::SystemAllocator);

        QWidget* CreateGUI(QWidget* parent) override { return CreateGUICommon(parent); }
        VQ::u32 GetHandlerName() const override { return HandlerName; }
        void WriteGUIValuesIntoProperty(std::size_t, PropertyButtonCtrl*, bool&, InstanceDataNode*) override {}
        bool ReadValuesIntoGUI(std::size_t, PropertyButtonCtrl* widget, const bool&, InstanceDataNode* node) override
        {
            FallBackToFieldName(widget, node);
            return true;
        }
        void ConsumeAttribute(PropertyButtonCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override
        {
            ConsumeAttributeCommon(widget, attrib, attrValue, debugName);
        }
    };

    class ButtonStringHandler
        : public ButtonHandlerCommon
        , public PropertyHandler<VQStd::string, PropertyButtonCtrl>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(ButtonStringHandler, VQ::SystemAllocator);

        QWidget* CreateGUI(QWidget* parent) override { return CreateGUICommon(parent); }
        VQ::u32 GetHandlerName() const override { return HandlerName; }
        void WriteGUIValuesIntoProperty(std::size_t, PropertyButtonCtrl*, VQStd::string&, InstanceDataNode*) override {}
        bool ReadValuesIntoGUI(std::size_t, PropertyButtonCtrl* widget, const VQStd::string& instance, InstanceDataNode* node) override
        {
            if (!instance.empty())
            {
                widget->SetButtonText(instance.c_str());
            }
            else
            {
                FallBackToFieldName(widget, node);
            }
            return true;
        }
        void ConsumeAttribute(PropertyButtonCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override
        {
            ConsumeAttributeCommon(widget, attrib, attrValue, debugName);
        }
    };

    //! The generic button first, so every field naming the button handler gets it; then the bool and string ones.
    void RegisterButtonPropertyHandlers();
} // namespace VqToolsFramework
