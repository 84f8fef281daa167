#pragma once
// Colours edit as a swatch and decimal text ("r,g,b" or "r,g,b,a", 0 to 255).
// The swatch opens the colour picker, which edits the value live and restores
// it when cancelled. A colour editor configuration may have the swatch and
// the picker work in other colour spaces than the stored value, converting
// through its transform. VQ::Color fields get this editor by default; Vector3
// fields naming the colour handler edit as opaque colours.

#include <VqToolsFramework/UI/PropertyEditor/ColorEditorConfiguration.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>

#include <VqCore/Math/Color.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <QColor>
#include <QObject>
#include <QWidget>

class QLineEdit;
class QToolButton;
class QRegularExpressionValidator;

namespace VqQtComponents
{
    class ColorPicker;
}

namespace VqToolsFramework
{
    class PropertyColorCtrl : public QWidget
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(PropertyColorCtrl, VQ::SystemAllocator);

        explicit PropertyColorCtrl(QWidget* parent = nullptr);
        ~PropertyColorCtrl() override;

        QColor value() const { return m_color; }
        //! Shows the colour; an invalid colour is ignored. With the flag an open picker follows the new colour.
        void SetColor(const QColor& color, bool updateDialogColor);
        void setAlphaChannelEnabled(bool enabled);
        bool IsAlphaChannelEnabled() const { return m_alphaChannelEnabled; }
        //! Takes the spaces, names and transform; the text carries alpha exactly when the picker edits alpha.
        void SetColorEditorConfiguration(const ColorEditorConfiguration& configuration);
        VQ::Color TransformColor(const VQ::Color& color, uint32_t fromColorSpaceId, uint32_t toColorSpaceId) const;
        QColor TransformColor(const QColor& color, uint32_t fromColorSpaceId, uint32_t toColorSpaceId) const;
        QWidget* GetFirstInTabOrder();
        QWidget* GetLastInTabOrder();
        void UpdateTabOrder() {}
        QRegularExpressionValidator* CreateTextEditValidator();
        //! The colour the text names; invalid when a number lies outside 0 to 255.
        QColor convertFromString(const QString& string);

        QLineEdit* GetTextEdit() const { return m_textEdit; }
        QToolButton* GetSwatchButton() const { return m_swatchButton; }
        VqQtComponents::ColorPicker* GetDialog() const { return m_dialog; }

    signals:
        void valueChanged(QColor newValue);
        void editingFinished();

    public slots:
        void setValue(QColor val);

    protected slots:
        void openColorDialog();
        void onSelected(QColor color);
        void OnEditingFinished();
        void OnTextEdited(const QString& newText);

    protected:
        bool event(QEvent* event) override;
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        void CreateColorDialog();
        void OnDialogColorChanged(const VQ::Color& color);
        void OnDialogRejected();
        void OnDialogFinished();

        ColorEditorConfiguration m_configuration;
        QToolButton* m_swatchButton = nullptr;
        VqQtComponents::ColorPicker* m_dialog = nullptr;
        QColor m_colorAtDialogOpen;
        QColor m_lastSetColor;
        QLineEdit* m_textEdit = nullptr;
        QColor m_color;
        bool m_alphaChannelEnabled = false;
        //! The text field or the picker whose input is being told on.
        VqQtComponents::ClosedInCall::FromChild m_telling;
    };

    template<class ValueType>
    class ColorHandlerCommon : public PropertyHandler<ValueType, PropertyColorCtrl>
    {
    public:
        VQ::u32 GetHandlerName() const override { return 0x665648E9; } // "Color"
        QWidget* GetFirstInTabOrder(PropertyColorCtrl* widget) override { return widget->GetFirstInTabOrder(); }
        QWidget* GetLastInTabOrder(PropertyColorCtrl* widget) override { return widget->GetLastInTabOrder(); }
        void UpdateWidgetInternalTabbing(PropertyColorCtrl* widget) override { widget->UpdateTabOrder(); }
        //! The editor may destroy the control when an edit ends, inside the key press that ended it.
        void DestroyGUI(QWidget* widget) override { PropertyHandlerBase::DestroyGUILater(widget); }

    protected:
        template<class Handler>
        static QWidget* CreateControl(Handler* handler, QWidget* parent)
        {
            auto* control = new PropertyColorCtrl(parent);
            QObject::connect(control, &PropertyColorCtrl::valueChanged, handler,
                [control]() { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, control); });
            QObject::connect(control, &PropertyColorCtrl::editingFinished, handler,
                [control]() { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::OnEditingFinished, control); });
            return control;
        }
    };

    class VQColorPropertyHandler
        : public QObject
        , public ColorHandlerCommon<VQ::Color>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(VQColorPropertyHandler, VQ::SystemAllocator);

        static constexpr VQ::u32 AlphaChannelId = 0xA0CAB5CF;
        static constexpr VQ::u32 ColorEditorConfigurationId = 0xC8B9510E;

        bool IsDefaultHandler() const override { return true; }
        QWidget* CreateGUI(QWidget* parent) override { return CreateControl(this, parent); }
        void ConsumeAttribute(PropertyColorCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override;
        void WriteGUIValuesIntoProperty(std::size_t index, PropertyColorCtrl* widget, VQ::Color& instance, InstanceDataNode* node) override;
        bool ReadValuesIntoGUI(std::size_t index, PropertyColorCtrl* widget, const VQ::Color& instance, InstanceDataNode* node) override;
    };

    class Vector3ColorPropertyHandler
        : public QObject
        , public ColorHandlerCommon<VQ::Vector3>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(Vector3ColorPropertyHandler, VQ::SystemAllocator);

        QWidget* CreateGUI(QWidget* parent) override { return CreateControl(this, parent); }
        void ConsumeAttribute(PropertyColorCtrl*, VQ::u32, PropertyAttributeReader*, const char*) override {}
        void WriteGUIValuesIntoProperty(std::size_t index, PropertyColorCtrl* widget, VQ::Vector3& instance, InstanceDataNode* node) override;
        bool ReadValuesIntoGUI(std::size_t index, PropertyColorCtrl* widget, const VQ::Vector3& instance, InstanceDataNode* node) override;
    };

    //! The Vector3 colour handler, then the VQ::Color default handler.
    void RegisterColorPropertyHandlers();
} // namespace VqToolsFramework
