#pragma once
// Serialize reflection of a component class that stores nothing beyond its
// component base, and the editor entry every engine system component shares.
// Included by component sources only: it pulls in the serialize and edit
// contexts.

#include <VqCore/Component/Component.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    template<class T>
    void ReflectComponentWithoutFields(ReflectContext* context, unsigned int version = 0)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<T, Component>()->Version(version);
        }
    }

    namespace ComponentEdit
    {
        // Crc32 of the lower-cased words, written out so reflection hashes nothing at start-up.
        inline constexpr u32 EditorData = 0xF44F1A1D;
        inline constexpr u32 Category = 0x064C19C1;
        inline constexpr u32 SpinBox = 0xF3FD1C2D;
        inline constexpr u32 Min = 0xA17B1DD0;
        inline constexpr u32 Max = 0x9D762289;
    } // namespace ComponentEdit

    //! Starts the editor class of a system component listed under the "Engine" category; add its fields to the result.
    template<class T>
    EditContext::ClassBuilder EngineComponentEditClass(EditContext& edit, const char* name, const char* description)
    {
        EditContext::ClassBuilder builder = edit.Class<T>(name, description);
        builder->ClassElement(ComponentEdit::EditorData, "")->Attribute(ComponentEdit::Category, "Engine");
        return builder;
    }
} // namespace VQ
