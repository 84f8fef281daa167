#pragma once
// Shared by the enum loading and storing code: finds the integer type that
// holds an enum's value and calls the visitor with a zero of that type, or
// reports why the enum cannot be handled. Only the integer widths the JSON
// enum code supports are dispatched.

#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdio>

namespace VQ::JsonEnumInternal
{
    template<class T>
    bool MatchIntegral(const Uuid& typeId, u64& traits, size_t& size)
    {
        if (typeId != VqTypeInfo<T>::Uuid())
        {
            return false;
        }
        traits = std::is_signed_v<T> ? TypeTraits_IsSigned : TypeTraits_IsUnsigned;
        size = sizeof(T);
        return true;
    }

    //! The serialize context gives run-time type helpers only to polymorphic classes, so the traits and size of an
    //! integer without one come from its own type id.
    inline bool IntegralTraits(const SerializeContext::ClassData& classData, u64& traits, size_t& size)
    {
        if (classData.m_azRtti)
        {
            traits = classData.m_azRtti->GetTypeTraits();
            size = classData.m_azRtti->GetTypeSize();
            return true;
        }
        const Uuid& id = classData.m_typeId;
        return MatchIntegral<char>(id, traits, size) || MatchIntegral<signed char>(id, traits, size) || MatchIntegral<short>(id, traits, size) ||
               MatchIntegral<int>(id, traits, size) || MatchIntegral<long>(id, traits, size) || MatchIntegral<long long>(id, traits, size) ||
               MatchIntegral<unsigned char>(id, traits, size) || MatchIntegral<unsigned short>(id, traits, size) ||
               MatchIntegral<unsigned int>(id, traits, size) || MatchIntegral<unsigned long>(id, traits, size) ||
               MatchIntegral<unsigned long long>(id, traits, size);
    }

    //! The type id named by the class data's "EnumUnderlyingType" attribute, or null.
    Uuid FindUnderlyingTypeAttribute(const SerializeContext::ClassData& classData);

    //! Enums have run-time type helpers only when polymorphic code asked for them; otherwise their attribute tells.
    inline bool IsEnum(const SerializeContext::ClassData& classData)
    {
        return classData.m_azRtti ? (classData.m_azRtti->GetTypeTraits() & TypeTraits_IsEnum) != 0 : !FindUnderlyingTypeAttribute(classData).IsNull();
    }

    //! The id shared by every instance of the class's template, or the class's own id when it is no template instance.
    //! Classes without run-time type helpers (containers of plain values) answer through their generic class info.
    inline Uuid GenericTypeIdOf(const SerializeContext::ClassData& classData, const SerializeContext* serializeContext)
    {
        if (classData.m_azRtti)
        {
            return classData.m_azRtti->GetTemplateTypeId();
        }
        GenericClassInfo* info = serializeContext ? serializeContext->FindGenericClassInfo(classData.m_typeId) : nullptr;
        return info ? info->GetGenericTypeId() : classData.m_typeId;
    }

    //! unsupportedFormat gets the underlying class name and the enum's class name.
    template<class Visit>
    JsonSerializationResult::ResultCode VisitUnderlyingType(const SerializeContext::ClassData& enumClass, const SerializeContext::ClassData& underlying,
                                                            JsonBaseContext& context, const char* rttiMissingFormat, const char* unsupportedFormat,
                                                            Visit&& visit)
    {
        using namespace JsonSerializationResult;
        char message[512];
        u64 traits = 0;
        size_t size = 0;
        if (!IntegralTraits(underlying, traits, size))
        {
            snprintf(message, sizeof(message), rttiMissingFormat, underlying.m_name);
            return context.Report(Tasks::Convert, Outcomes::Unknown, message);
        }
        if (traits & TypeTraits_IsSigned)
        {
            switch (size)
            {
            case 2: return visit(short{});
            case 4: return visit(int{});
            case 8: return visit(long{});
            default:
                snprintf(message, sizeof(message), "Signed Underlying type with size=%zu is not supported by Enum Serializer", size);
                return context.Report(Tasks::Convert, Outcomes::Unknown, message);
            }
        }
        if (traits & TypeTraits_IsUnsigned)
        {
            switch (size)
            {
            case 1: return visit(static_cast<unsigned char>(0));
            case 2: return visit(static_cast<unsigned short>(0));
            case 4: return visit(0u);
            case 8: return visit(0ul);
            default:
                snprintf(message, sizeof(message), "Unsigned Underlying type with size=%zu is not supported by Enum Serializer", size);
                return context.Report(Tasks::Convert, Outcomes::Unknown, message);
            }
        }
        snprintf(message, sizeof(message), unsupportedFormat, underlying.m_name, enumClass.m_name);
        return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, message);
    }
} // namespace VQ::JsonEnumInternal
