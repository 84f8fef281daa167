#pragma once
// A registered factory for a custom widget that menus and toolbars can show;
// it belongs to no context, and every call makes a new widget the caller owns.

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <memory>

class QWidget;

namespace VqToolsFramework
{
    class EditorWidgetAction
    {
    public:
        EditorWidgetAction(VQStd::string identifier, VQStd::string name, VQStd::string category, VQStd::function<QWidget*()> generator);

        const VQStd::string& GetName() const;
        void SetName(VQStd::string name);
        const VQStd::string& GetCategory() const;
        void SetCategory(VQStd::string category);

        //! Null when the generator is empty or makes nothing.
        QWidget* GenerateWidget() const;

    private:
        VQStd::string m_identifier;
        VQStd::string m_name;
        VQStd::string m_category;
        VQStd::function<QWidget*()> m_generator;
        std::shared_ptr<bool> m_generating = std::make_shared<bool>(false);
    };
} // namespace VqToolsFramework
