#pragma once
// The rules that decide which component types the user may add: a component
// filter (a test on a type's serialize class data, chosen by the inspector for
// the kind of entity shown), the services a type must provide and must not
// provide, and the type's own addable-by-user flag. The inspector asks them
// whether anything can be added at all; the palette lists by them.

#include <VqToolsFramework/UI/SearchWidget/SearchFilterFile.h>

#include <VqCore/Component/Component.h>
#include <VqCore/std/containers.h>

#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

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
        //! Category path ("A/B") to component name to class, both ordered by text.
        using ComponentDataTable = QMap<QString, QMap<QString, const VQ::Serialize::ClassData*>>;
        using ComponentIconTable = QMap<const VQ::Serialize::ClassData*, QString>;

        //! Adds every addable component class that passes the filter and offers the services; clears nothing.
        void BuildComponentTables(VQ::SerializeContext* serializeContext, const ComponentFilter& componentFilter,
            std::span<const VQ::ComponentServiceType> serviceFilter, std::span<const VQ::ComponentServiceType> incompatibleServiceFilter,
            ComponentDataTable& componentDataTable, ComponentIconTable& componentIconTable);
        void BuildComponentTables(VQ::SerializeContext* serializeContext, const ComponentFilter& componentFilter,
            std::span<const VQ::ComponentServiceType> serviceFilter, ComponentDataTable& componentDataTable,
            ComponentIconTable& componentIconTable);

        //! One case-insensitive expression of the criteria's texts (after any "tag:"), taken as expression fragments.
        QRegularExpression BuildFilterRegExp(QStringList& criteriaList, FilterOperatorType filterOperator);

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
