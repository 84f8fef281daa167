/*
 * Decides which reflected component classes a user may add and sorts them into tables for display.
 * Both the yes-or-no query and the table builder walk all classes derived from the component base
 * and apply the caller's filter, the service test and IsAddableByUser. The query stops at the
 * first match, while the builder goes on and records category, name and icon path for each one. A
 * separate helper turns search criteria into one regular expression. Nothing is kept between
 * calls; results go to the caller's tables or the return value.
 */
#include <VqToolsFramework/UI/ComponentPalette/ComponentPaletteUtil.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/UI/SearchWidget/SearchCriteriaButton.h>

#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/AttributeReader.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::ComponentPaletteUtil
{
    namespace
    {
        // Name hashes of the "EditorData" element and the "AddableByUser" attribute.
        constexpr VQ::u32 EditorDataElement = 0xF44F1A1D;
        const VQ::AttributeId AddableByUserAttribute(VQ::Crc32(0x181BC2F4u));
        const VQ::AttributeId CategoryAttribute(VQ::Crc32(0x064C19C1u));

        // Null both for a class without edit data and for one whose edit data lacks the element,
        // so callers need a single test.
        const VQ::Edit::ElementData* EditorData(const VQ::Serialize::ClassData& componentClass)
        {
            return componentClass.m_editData ? componentClass.m_editData->FindElementData(VQ::AttributeId(EditorDataElement)) : nullptr;
        }
    } // namespace

    bool IsAddableByUser(const VQ::Serialize::ClassData* componentClass)
    {
        VQ_Assert(componentClass, "component class must not be null");
        // Repeated after the assertion because an assertion may not stop execution, and the next
        // step dereferences the class.
        if (!componentClass)
        {
            return false;
        }
        const VQ::Edit::ElementData* editorData = EditorData(*componentClass);
        if (!editorData)
        {
            return false;
        }
        VQ::Attribute* addable = editorData->FindAttribute(AddableByUserAttribute);
        if (!addable)
        {
            return true;
        }
        // Three outcomes: a stored false gives false, a stored true gives true, and an attribute
        // from which no bool can be read leaves flag null and counts as addable.
        const bool* flag = StoredAttributeValue<bool>(addable);
        return !flag || *flag;
    }

    bool ContainsEditableComponents(VQ::SerializeContext* serializeContext, const ComponentFilter& componentFilter,
        std::span<const VQ::ComponentServiceType> serviceFilter, std::span<const VQ::ComponentServiceType> incompatibleServiceFilter)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "ComponentPaletteUtil::ContainsEditableComponents");
        if (!serializeContext)
        {
            return false;
        }
        bool found = false;
        // The callback's result steers the walk: false ends it at the first match, true moves on
        // to the next class. The filter is called without a test for emptiness, so callers must
        // pass one that can be called.
        serializeContext->EnumerateDerived(
            [&](const VQ::Serialize::ClassData* componentClass, const VQ::Uuid&)
            {
                if (componentClass && componentFilter(*componentClass) && componentClass->m_editData &&
                    OffersRequiredServices(componentClass, serviceFilter, incompatibleServiceFilter) && EditorData(*componentClass) &&
                    IsAddableByUser(componentClass))
                {
                    found = true;
                    return false;
                }
                return true;
            },
            VQ::VqTypeInfo<VQ::Component>::Uuid(), VQ::VqTypeInfo<VQ::Component>::Uuid());
        return found;
    }

    bool ContainsEditableComponents(VQ::SerializeContext* serializeContext, const ComponentFilter& componentFilter,
        std::span<const VQ::ComponentServiceType> serviceFilter)
    {
        return ContainsEditableComponents(serializeContext, componentFilter, serviceFilter, {});
    }

    // Entries are added to whatever the tables already hold, so a caller that wants a fresh list
    // passes empty tables. With a null context both stay as they were.
    void BuildComponentTables(VQ::SerializeContext* serializeContext, const ComponentFilter& componentFilter,
        std::span<const VQ::ComponentServiceType> serviceFilter, std::span<const VQ::ComponentServiceType> incompatibleServiceFilter,
        ComponentDataTable& componentDataTable, ComponentIconTable& componentIconTable)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "ComponentPaletteUtil::BuildComponentTables");
        if (!serializeContext)
        {
            return;
        }
        serializeContext->EnumerateDerived(
            [&](const VQ::Serialize::ClassData* componentClass, const VQ::Uuid&)
            {
                if (!componentClass || !componentFilter(*componentClass) || !componentClass->m_editData)
                {
                    return true;
                }
                // Stays in force when the class has no category that can be read as text.
                QString category = QStringLiteral("Miscellaneous");
                const QString name = QString::fromUtf8(componentClass->m_editData->m_name ? componentClass->m_editData->m_name : "");
                if (!OffersRequiredServices(componentClass, serviceFilter, incompatibleServiceFilter) || !IsAddableByUser(componentClass))
                {
                    return true;
                }
                // IsAddableByUser has already required this element, so a class that gets this far
                // has it.
                if (const VQ::Edit::ElementData* editorData = EditorData(*componentClass))
                {
                    VQ::Attribute* categoryAttribute = editorData->FindAttribute(CategoryAttribute);
                    const char* const* text = StoredAttributeValue<const char*>(categoryAttribute);
                    if (text && *text)
                    {
                        // The path is kept whole, for example "Rendering/Lights"; the palette
                        // widget splits it at the slashes.
                        category = QString::fromUtf8(*text);
                    }
                    VQStd::string iconPath;
                    // If nothing answers the bus the path stays empty, and the class still gets an
                    // entry in the icon table.
                    EditorRequestBus::BroadcastResult(iconPath, &EditorRequests::GetComponentTypeIconPath, componentClass->m_typeId);
                    componentIconTable[componentClass] = QString::fromUtf8(iconPath.c_str());
                }
                // Category and name together are the key, so of two classes sharing both, the one
                // enumerated later takes the slot.
                componentDataTable[category][name] = componentClass;
                return true;
            },
            VQ::VqTypeInfo<VQ::Component>::Uuid(), VQ::VqTypeInfo<VQ::Component>::Uuid());
    }

    void BuildComponentTables(VQ::SerializeContext* serializeContext, const ComponentFilter& componentFilter,
        std::span<const VQ::ComponentServiceType> serviceFilter, ComponentDataTable& componentDataTable, ComponentIconTable& componentIconTable)
    {
        BuildComponentTables(serializeContext, componentFilter, serviceFilter, {}, componentDataTable, componentIconTable);
    }

    // For the texts "mesh" and "col", And builds "(?=.*mesh)(?=.*col)", which matches a text
    // containing both in either order, and Or builds "mesh|col". An empty list leaves the pattern
    // empty, and an empty pattern matches every text.
    QRegularExpression BuildFilterRegExp(QStringList& criteriaList, FilterOperatorType filterOperator)
    {
        QString pattern;
        for (const QString& criterion : criteriaList)
        {
            QString tag;
            QString text;
            SearchCriteriaButton::SplitTagAndText(criterion, tag, text);
            text = QRegularExpression::escape(text); // a typed text, every character standing for itself
            if (filterOperator == FilterOperatorType::And)
            {
                // A lookahead consumes nothing, so each criterion is tested from the same starting
                // point, whatever the order of the words.
                pattern += QStringLiteral("(?=.*") + text + QStringLiteral(")");
            }
            else if (filterOperator == FilterOperatorType::Or)
            {
                // The bar goes only between texts: a leading one would add an empty alternative
                // that matches everything.
                pattern = pattern.isEmpty() ? text : pattern + QStringLiteral("|") + text;
            }
        }
        return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
    }
} // namespace VqToolsFramework::ComponentPaletteUtil
