#pragma once
// The rules that decide which component types the user may add: a component
// filter (a test on a type's serialize class data, chosen by the inspector for
// the kind of entity shown), the services a type must provide and must not
// provide, and the type's own addable-by-user flag. The inspector asks them
// whether anything can be added at all; the palette lists by them.

#include <VqCore/Component/Component.h>
#include <VqCore/std/containers.h>

#include <functional>
#include <span>

namespace VQ
{
    class SerializeContext;
    namespace Serialize
    {
        class ClassData;
    }
} // namespace VQ

namespace VqToolsFramework
{
    //! Whether a component type may be offered; an empty filter must not be called.
    using ComponentFilter = VQStd::function<bool(const VQ::Serialize::ClassData&)>;

    namespace ComponentPaletteUtil
    {
        //! False for a null class (asserted) and for one without the editor-data element;
        //! only an addable-by-user attribute holding the bool false makes it false otherwise.
        bool IsAddableByUser(const VQ::Serialize::ClassData* componentClass);

        //! Whether any component class of the context passes the filter, has edit data and the
        //! editor-data element, offers the required services and is addable by the user.
        bool ContainsEditableComponents(VQ::SerializeContext* serializeContext, const ComponentFilter& componentFilter,
            std::span<const VQ::ComponentServiceType> serviceFilter, std::span<const VQ::ComponentServiceType> incompatibleServiceFilter);
        bool ContainsEditableComponents(VQ::SerializeContext* serializeContext, const ComponentFilter& componentFilter,
            std::span<const VQ::ComponentServiceType> serviceFilter);
    } // namespace ComponentPaletteUtil
} // namespace VqToolsFramework
