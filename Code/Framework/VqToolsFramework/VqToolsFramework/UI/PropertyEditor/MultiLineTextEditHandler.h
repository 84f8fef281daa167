#pragma once
// Several lines of text in a string property: a plain-text edit that grows with
// its content between 54 and 180 pixels (then scrolls), and the handler that
// writes the text back on every change and reports the end of editing when the
// edit loses focus after a change. GUI thread only.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/string/string.h>

#include <QObject>
#include <QTextEdit>

namespace VqToolsFramework
{
    class GrowTextEdit : public QTextEdit
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(GrowTextEdit, VQ::SystemAllocator);

        explicit GrowTextEdit(QWidget* parent = nullptr);

        //! Replaces the text and keeps the cursor at the same character (or the end).
        void SetText(const VQStd::string& text);
        VQStd::string GetText() const;

        void setVisible(bool visible) override;
        //! The document's height plus 10, up to 180 from a document of 170 pixels on.
        QSize sizeHint() const override;

    signals:
        //! Focus left the edit after its text changed.
        void EditCompleted();

    protected:
        bool event(QEvent* event) override;
        void focusOutEvent(QFocusEvent* event) override;

    private:
        bool m_textChanged = false;
    };

    class MultiLineTextEditHandler
        : public QObject
        , public PropertyHandler<VQStd::string, GrowTextEdit>
    {
        Q_OBJECT
    public:
        VQ::u32 GetHandlerName() const override { return 0xf5d93777; } // "MultiLineEdit"
        bool IsDefaultHandler() const override { return false; }
        bool AutoDelete() const override { return true; }

        QWidget* CreateGUI(QWidget* parent) override;
        //! The edit may be given up from inside its own key press or loss of focus: it goes once that is over.
        void DestroyGUI(QWidget* widget) override { PropertyHandlerBase::DestroyGUILater(widget); }
        bool ResetGUIToDefaults(GrowTextEdit* widget) override;
        void ConsumeAttribute(GrowTextEdit* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override;
        void WriteGUIValuesIntoProperty(std::size_t index, GrowTextEdit* widget, VQStd::string& instance, InstanceDataNode* node) override;
        bool ReadValuesIntoGUI(std::size_t index, GrowTextEdit* widget, const VQStd::string& instance, InstanceDataNode* node) override;
    };

    void RegisterMultiLineEditHandler();
} // namespace VqToolsFramework
