/*
 * Answers questions about a type id, such as whether it is a container, pair, tuple or outcome and
 * which types it was built from, and finds attributes in the serialize and edit data. The type
 * queries fetch the application's serialize context, look the id up there as a generic class info
 * and compare ids. Without a context the predicates answer false, while the queries that return
 * ids give the void id or an empty list. The attribute overloads end in the one that takes all
 * five arguments, which alone fixes the search order.
 */
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Internal/ApplicationContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VQ::Utils
{
    namespace
    {
        using Internal::GenericKind;
        using Internal::GenericKindTypeId;

        //! The editor description's element that carries the class's own editor data.
        constexpr AttributeId EditorDataElementId = 0xf44f1a1d;

        // Parsed from its text on the first call only; later calls copy the stored id.
        Uuid OutcomeTemplateTypeId()
        {
            static const Uuid s_id = Uuid::CreateString("{DF6803FE-1C95-4DB8-8C08-6CDA5353ACD7}");
            return s_id;
        }

        // Passing null means the caller has no context of its own to offer. The result may still
        // be null, so FindInfo and GenericIdOf both test it before use.
        SerializeContext* ApplicationSerializeContext()
        {
            return ContextOrApplications(nullptr);
        }

        GenericClassInfo* FindInfo(const Uuid& type)
        {
            SerializeContext* context = ApplicationSerializeContext();
            return context ? context->FindGenericClassInfo(type) : nullptr;
        }

        //! The id a kind query compares: the generic type id when there is an info, else the id itself.
        //! False without a serialize context, which answers every query with false.
        bool GenericIdOf(const Uuid& type, Uuid& genericId, bool& hasInfo)
        {
            SerializeContext* context = ApplicationSerializeContext();
            if (!context)
            {
                return false;
            }
            GenericClassInfo* info = context->FindGenericClassInfo(type);
            hasInfo = info != nullptr;
            // An id without an info stands for itself. IsKind therefore matches a concrete vector,
            // through its info, and also the bare id of the vector template.
            genericId = info ? info->GetGenericTypeId() : type;
            return true;
        }

        bool IsKind(const Uuid& type, std::initializer_list<GenericKind> kinds)
        {
            Uuid genericId;
            bool hasInfo = false;
            if (!GenericIdOf(type, genericId, hasInfo))
            {
                return false;
            }
            for (GenericKind kind : kinds)
            {
                if (genericId == GenericKindTypeId(kind))
                {
                    return true;
                }
            }
            return false;
        }

        Attribute* FindInEditElement(const Edit::ElementData* element, AttributeId attributeId)
        {
            return element ? element->FindAttribute(attributeId) : nullptr;
        }
    } // namespace

    bool IsVectorContainerType(const Uuid& type)
    {
        return IsKind(type, { GenericKind::Vector, GenericKind::FixedVector, GenericKind::Array });
    }

    bool IsSetContainerType(const Uuid& type)
    {
        return IsKind(type, { GenericKind::Set, GenericKind::UnorderedSet });
    }

    bool IsMapContainerType(const Uuid& type)
    {
        return IsKind(type, { GenericKind::Map, GenericKind::UnorderedMap });
    }

    bool IsContainerType(const Uuid& type)
    {
        return IsVectorContainerType(type) || IsSetContainerType(type) || IsMapContainerType(type);
    }

    // True for the bare id of a container template. IsContainerType matches such an id as itself,
    // and having no info it gets the void id from GetGenericContainerType. A concrete vector has
    // an info whose generic id is not void, so it fails the second test.
    bool IsGenericContainerType(const Uuid& type)
    {
        return IsContainerType(type) && GetGenericContainerType(type) == VqTypeInfo<void>::Uuid();
    }

    bool IsPairContainerType(const Uuid& type)
    {
        return IsKind(type, { GenericKind::Pair });
    }

    bool IsTupleContainerType(const Uuid& type)
    {
        Uuid genericId;
        bool hasInfo = false;
        // Requiring an info rejects the bare tuple id, which would otherwise compare equal to
        // itself; IsPairContainerType does accept the bare pair id.
        return GenericIdOf(type, genericId, hasInfo) && hasInfo && genericId == GenericKindTypeId(GenericKind::Tuple);
    }

    bool IsOutcomeType(const Uuid& type)
    {
        Uuid genericId;
        bool hasInfo = false;
        return GenericIdOf(type, genericId, hasInfo) && hasInfo && genericId == OutcomeTemplateTypeId();
    }

    // The void id covers both a missing context and a type without an info; callers cannot tell
    // the two apart.
    Uuid GetGenericContainerType(const Uuid& type)
    {
        GenericClassInfo* info = FindInfo(type);
        return info ? info->GetGenericTypeId() : VqTypeInfo<void>::Uuid();
    }

    // Ids come in template argument order, so a map of K to V gives K at index 0 and V at index 1
    // if the info lists them so. The list is empty for a type that is not generic.
    VQStd::vector<Uuid> GetContainedTypes(const Uuid& type)
    {
        VQStd::vector<Uuid> types;
        if (GenericClassInfo* info = FindInfo(type))
        {
            const std::size_t count = info->GetNumTemplatedArguments();
            types.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
            {
                types.push_back(info->GetTemplatedTypeId(i));
            }
        }
        return types;
    }

    // The first id is argument 0 and the second argument 1. The kind is not tested: an info with
    // exactly two arguments yields them whatever its template, and IsOutcomeType answers that
    // question. A pair of void ids is also the real answer for an outcome of void and void, so it
    // does not prove a failed lookup.
    VQStd::pair<Uuid, Uuid> GetOutcomeTypes(const Uuid& type)
    {
        const Uuid voidId = VqTypeInfo<void>::Uuid();
        GenericClassInfo* info = FindInfo(type);
        if (!info)
        {
            return { voidId, voidId };
        }
        if (info->GetNumTemplatedArguments() != 2)
        {
            VQ_Assert(false, "Outcome template arguments must be 2, even if void, void");
            return { voidId, voidId };
        }
        return { info->GetTemplatedTypeId(0), info->GetTemplatedTypeId(1) };
    }

    // The first hit wins, in this order: the field's edit data, the field's serialize data, the
    // class's serialize data, then the class's own editor data. An attribute set on both a field
    // and its class is thus taken from the field. Each source may be null and is then skipped.
    Attribute* FindEditOrSerializeContextAttribute(AttributeId attributeId, const Serialize::ClassData* classData,
        const Serialize::ClassElement* classElement, const Edit::ClassData* editClassData, const Edit::ElementData* editElementData)
    {
        if (Attribute* attribute = FindInEditElement(editElementData, attributeId))
        {
            return attribute;
        }
        if (Attribute* attribute = classElement ? classElement->FindAttribute(attributeId) : nullptr)
        {
            return attribute;
        }
        if (Attribute* attribute = classData ? classData->FindAttribute(attributeId) : nullptr)
        {
            return attribute;
        }
        return editClassData ? FindInEditElement(editClassData->FindElementData(EditorDataElementId), attributeId) : nullptr;
    }

    // Takes the class's edit data from the class data when the caller has only the field's.
    Attribute* FindEditOrSerializeContextAttribute(AttributeId attributeId, const Serialize::ClassData* classData,
        const Serialize::ClassElement* classElement, const Edit::ElementData* editElementData)
    {
        const Edit::ClassData* editClassData = classData ? classData->m_editData : nullptr;
        return FindEditOrSerializeContextAttribute(attributeId, classData, classElement, editClassData, editElementData);
    }

    // Takes the field's edit data from the class element when the caller has only the class's.
    Attribute* FindEditOrSerializeContextAttribute(AttributeId attributeId, const Serialize::ClassData* classData,
        const Serialize::ClassElement* classElement, const Edit::ClassData* editClassData)
    {
        const Edit::ElementData* editElementData = classElement ? classElement->m_editData : nullptr;
        return FindEditOrSerializeContextAttribute(attributeId, classData, classElement, editClassData, editElementData);
    }

    Attribute* FindEditOrSerializeContextAttribute(
        AttributeId attributeId, const Serialize::ClassData* classData, const Serialize::ClassElement* classElement)
    {
        const Edit::ClassData* editClassData = classData ? classData->m_editData : nullptr;
        const Edit::ElementData* editElementData = classElement ? classElement->m_editData : nullptr;
        return FindEditOrSerializeContextAttribute(attributeId, classData, classElement, editClassData, editElementData);
    }
} // namespace VQ::Utils
