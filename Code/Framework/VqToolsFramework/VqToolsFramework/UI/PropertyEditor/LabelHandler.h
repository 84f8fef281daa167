#pragma once
// A read-only line of text in place of a field's value: fields that name the
// "Label" handler show their "ValueText" attribute (fixed or computed from
// the owning object); the value itself is neither shown nor written.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqCore/Memory/SystemAllocator.h>

#include <QLabel>

namespace VqToolsFramework
{
    class LabelHandler : public GenericPropertyHandler<QLabel>
    {
    public:
        VQ_CLASS_ALLOCATOR(LabelHandler, VQ::SystemAllocator);

        static constexpr VQ::u32 ValueTextId = 0x251534D1;

        VQ::u32 GetHandlerName() const override { return 0x0EA750E8; } // "Label"
        QWidget* CreateGUI(QWidget* parent) override;
        bool ResetGUIToDefaults(QLabel* widget) override;
        void ConsumeAttribute(QLabel* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override;
    };

    void RegisterLabelHandler();
} // namespace VqToolsFramework
