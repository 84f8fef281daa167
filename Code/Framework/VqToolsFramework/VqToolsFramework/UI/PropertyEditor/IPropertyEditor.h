#pragma once
// What a host (a component editor, an asset editor tab) may ask of the property
// editor it shows, whichever kind of editor that is. Every operation does
// nothing, or answers no, unless the editor replaces it. It holds the
// operations the document property editor serves and the queries hosts make of
// any editor.

#include <VqCore/base.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

#include <QList>

class QWidget;

namespace VqToolsFramework
{
    class IPropertyEditor
    {
    public:
        VQ_RTTI(IPropertyEditor, "{3F1B5C6E-2D8A-4B0F-9E47-6A1C2B3D4E5F}")
        virtual ~IPropertyEditor() = default;

        virtual void SetFilterString(VQStd::string /*filter*/) {}
        virtual void ClearInstances() {}
        virtual void SetSavedStateKey(VQ::u32 /*key*/, VQStd::string /*propertyEditorName*/ = {}) {}
        virtual bool HasFilteredOutNodes() const { return false; }
        virtual bool HasVisibleNodes() const { return false; }
        virtual QList<QWidget*> GetTopLevelWidgets() { return {}; }
    };
} // namespace VqToolsFramework
