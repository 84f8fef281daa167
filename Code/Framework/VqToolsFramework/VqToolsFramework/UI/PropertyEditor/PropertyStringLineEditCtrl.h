#pragma once
// The default editor of string properties: a one-line text field, and the
// handler that fills it from the property and writes it back when the user
// finishes editing.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqCore/std/string/string.h>

#include <QObject>
#include <QWidget>

class QFocusEvent;

namespace VqQtComponents
{
    class StyledLineEdit;
}

namespace VqToolsFramework
{
    class PropertyStringLineEditCtrl : public QWidget
    {
        Q_OBJECT
    public:
        explicit PropertyStringLineEditCtrl(QWidget* parent = nullptr);
        ~PropertyStringLineEditCtrl() override;

        VQStd::string value() const;
        //! With the line edit's text already the given one nothing happens; otherwise it is set and editing counts as finished.
        void UpdateValue(const QString& text);
        VqQtComponents::StyledLineEdit* GetLineEdit() const { return m_lineEdit; }
        QWidget* GetFirstInTabOrder();
        QWidget* GetLastInTabOrder();
        void UpdateTabOrder() {}

    public slots:
        //! Shows the value without signals; an equal text is left alone, cursor and selection included.
        virtual void setValue(VQStd::string& val);
        void setMaxLen(int maxLen);

    protected:
        bool event(QEvent* event) override;
        void focusInEvent(QFocusEvent* event) override;
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        VqQtComponents::StyledLineEdit* m_lineEdit = nullptr;
        //! The field lost the focus to another window or a popup: when it comes back, the user did not give it anew.
        bool m_focusAway = false;
    };

    class StringPropertyLineEditHandler
        : public QObject
        , public PropertyHandler<VQStd::string, PropertyStringLineEditCtrl>
    {
        Q_OBJECT
    public:
        VQ::u32 GetHandlerName() const override { return 0x3f15f4ba; } // "LineEdit"
        bool IsDefaultHandler() const override { return true; }
        QWidget* GetFirstInTabOrder(PropertyStringLineEditCtrl* widget) override { return widget->GetFirstInTabOrder(); }
        QWidget* GetLastInTabOrder(PropertyStringLineEditCtrl* widget) override { return widget->GetLastInTabOrder(); }
        void UpdateWidgetInternalTabbing(PropertyStringLineEditCtrl* widget) override { widget->UpdateTabOrder(); }
        //! The editor may destroy the control when an edit ends, inside the key press or focus change that ended it.
        void DestroyGUI(QWidget* widget) override { PropertyHandlerBase::DestroyGUILater(widget); }

        QWidget* CreateGUI(QWidget* parent) override;
        void ConsumeAttribute(PropertyStringLineEditCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override;
        void WriteGUIValuesIntoProperty(std::size_t index, PropertyStringLineEditCtrl* widget, VQStd::string& instance, InstanceDataNode* node) override;
        bool ReadValuesIntoGUI(std::size_t index, PropertyStringLineEditCtrl* widget, const VQStd::string& instance, InstanceDataNode* node) override;
    };

    void RegisterStringLineEditHandler();
} // namespace VqToolsFramework
