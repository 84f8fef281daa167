#pragma once
// A string property edited as a path to an executable: a text field with a
// browse button that opens a file dialog. Every change of the text, typed,
// browsed or set, is reported as a user change and written into the property
// at once; showing the property's value (ReadValuesIntoGUI) is no change and
// writes nothing. No check is made that the file exists. A reflected field asks for
// this editor with the handler id 0xa2feae94. GUI thread only.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/string/string.h>

#include <QObject>
#include <QString>
#include <QWidget>

namespace VqQtComponents
{
    class BrowseEdit;
}

namespace VqToolsFramework
{
    class ExeSelectPropertyCtrl : public QWidget
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(ExeSelectPropertyCtrl, VQ::SystemAllocator);

        explicit ExeSelectPropertyCtrl(QWidget* parent = nullptr);

        VqQtComponents::BrowseEdit* browseEdit() const { return m_browseEdit; }
        virtual QString GetValue() const;
        virtual void SetValue(const QString& value);
        void SetValueUser(const QString& value);
        //! Lets the user choose a file; a cancelled dialog changes nothing.
        void SelectExe();

    signals:
        void ValueChangedByUser();

    private:
        VqQtComponents::BrowseEdit* m_browseEdit = nullptr;
    };

    class ExeSelectPropertyHandler
        : public QObject
        , public PropertyHandler<VQStd::string, ExeSelectPropertyCtrl>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(ExeSelectPropertyHandler, VQ::SystemAllocator);

        VQ::u32 GetHandlerName() const override { return 0xa2feae94; }
        bool AutoDelete() const override { return true; }
        QWidget* CreateGUI(QWidget* parent) override;
        //! The control takes no attributes of its own.
        void ConsumeAttribute(ExeSelectPropertyCtrl*, VQ::u32, PropertyAttributeReader*, const char*) override {}
        void WriteGUIValuesIntoProperty(std::size_t index, ExeSelectPropertyCtrl* widget, VQStd::string& instance, InstanceDataNode* node) override;
        bool ReadValuesIntoGUI(std::size_t index, ExeSelectPropertyCtrl* widget, const VQStd::string& instance, InstanceDataNode* node) override;
    };

    void RegisterExeSelectPropertyHandler();
} // namespace VqToolsFramework
