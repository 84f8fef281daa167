#include <VqCore/RTTI/TypeInfo.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/string/osstring.h>

#include <cstdio>

namespace VQ
{
    namespace
    {
        Uuid IdFromText(const char* text)
        {
            return Uuid::CreateStringSkipWarnings(text, false);
        }
    } // namespace

#define VQ_DEFINE_BUILTIN_TYPE_INFO(Type, TypeName, UuidText)           \
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Type>)                  \
    {                                                                    \
        static const Uuid s_id = IdFromText(UuidText);                   \
        return s_id;                                                     \
    }                                                                    \
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Type>)      \
    {                                                                    \
        return TypeNameString(TypeName);                                 \
    }

    VQ_DEFINE_BUILTIN_TYPE_INFO(char, "char", "{3AB0037F-AF8D-48CE-BCA0-A170D18B2C03}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(signed char, "VQ::s8", "{58422C0E-1E47-4854-98E6-34098F6FE12D}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(short, "short", "{B8A56D56-A10D-4DCE-9F63-405EE243DD3C}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(int, "int", "{72039442-EB38-4D42-A1AD-CB68F7E0EEF6}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(long, "long", "{8F24B9AD-7C51-46CF-B2F8-277356957325}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(long long, "VQ::s64", "{70D8A282-A1EA-462D-9D04-51EDE81FAC2F}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(unsigned char, "unsigned char", "{72B9409A-7D1A-4831-9CFE-FCB3FADD3426}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(unsigned short, "unsigned short", "{ECA0B403-C4F8-4B86-95FC-81688D046E40}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(unsigned int, "unsigned int", "{43DA906B-7DEF-4CA8-9790-854106D3F983}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(unsigned long, "unsigned long", "{5EC2D6F7-6859-400F-9215-C106F5B10E53}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(unsigned long long, "VQ::u64", "{D6597933-47CD-4FC8-B911-63F3E2B0993A}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(float, "float", "{EA2C3E90-AFBE-44D4-A90D-FAAF79BAF93D}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(double, "double", "{110C4B14-11A8-4E9D-8638-5051013A56AC}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(bool, "bool", "{A0CA880C-AFE4-43CB-926C-59AC48496112}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(void, "void", "{C0F1AFAD-5CB3-450E-B0F5-ADB5D46B0E22}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(Uuid, "VQ::Uuid", "{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(std::any, "VQStd::any", "{03924488-C7F4-4D6D-948B-ABC2D1AE2FD3}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(std::monostate, "VQStd::monostate", "{B1E9136B-D77A-4643-BE8E-2ABDA246AE0E}")
    VQ_DEFINE_BUILTIN_TYPE_INFO(VQStd::unexpect_t, "VQStd::unexpect_t", "{A4C7E9B2-15D3-4F68-B07A-3E5C9D1F2B84}")

#undef VQ_DEFINE_BUILTIN_TYPE_INFO

    namespace Internal
    {
#define VQ_DEFINE_FIXED_TYPE_ID(Function, UuidText)          \
    Uuid Function()                                            \
    {                                                          \
        static const Uuid s_id = IdFromText(UuidText);         \
        return s_id;                                           \
    }

        VQ_DEFINE_FIXED_TYPE_ID(PointerMarkerTypeId, "{35C8A027-FE00-4769-AE36-6997CFFAF8AE}")
        VQ_DEFINE_FIXED_TYPE_ID(CharTraitsTemplateId, "{9B018C0C-022E-4BA4-AE91-2C1E8592DBB2}")
        VQ_DEFINE_FIXED_TYPE_ID(BasicStringViewTemplateId, "{D348D661-6BDE-4C0A-9540-FCEA4522D497}")
        VQ_DEFINE_FIXED_TYPE_ID(BasicStringTemplateId, "{C26397ED-8F60-4DF6-8320-0D0C592DA3CD}")
        VQ_DEFINE_FIXED_TYPE_ID(FixedStringTemplateId, "{FA339E31-C383-49C7-80AC-5E1A3D8FA296}")
        VQ_DEFINE_FIXED_TYPE_ID(StdAllocatorTypeId, "{E9F5A3BE-2B3D-4C62-9E6B-4E00A13AB452}")

#undef VQ_DEFINE_FIXED_TYPE_ID

        Uuid PointerTypeId(const Uuid& pointeeId)
        {
            return pointeeId + PointerMarkerTypeId();
        }

        Uuid NonTypeArgumentId(u64 value)
        {
            char text[24];
            const int length = std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
            return Uuid::CreateName(std::string_view(text, static_cast<std::size_t>(length)));
        }

        Uuid TemplateInstanceTypeId(const Uuid& templateId, std::initializer_list<Uuid> argumentIds)
        {
            if (argumentIds.size() == 0)
            {
                return templateId;
            }
            const Uuid* argument = argumentIds.begin();
            Uuid accumulator = *argument++;
            for (; argument != argumentIds.end(); ++argument)
            {
                accumulator = accumulator + *argument;
            }
            return accumulator + templateId;
        }

        Uuid AggregateSignatureTypeId(std::initializer_list<Uuid> ids)
        {
            Uuid accumulator;
            for (const Uuid* id = ids.end(); id != ids.begin();)
            {
                --id;
                if (accumulator.IsNull())
                {
                    accumulator = *id;
                }
                else
                {
                    accumulator = *id + accumulator;
                }
            }
            return accumulator;
        }

        TypeNameString TemplateInstanceTypeName(std::string_view prefix, std::initializer_list<std::string_view> argumentNames)
        {
            std::string name(prefix);
            bool first = true;
            for (std::string_view argument : argumentNames)
            {
                if (!first)
                {
                    name += ", ";
                }
                name += argument;
                first = false;
            }
            name += '>';
            if (name.size() > MaxTypeNameLength)
            {
                VQ_Assert(false, "Type name '%.*s' does not fit in %zu characters", static_cast<int>(MaxTypeNameLength), name.c_str(),
                    MaxTypeNameLength);
                name.resize(MaxTypeNameLength);
            }
            return TypeNameString(name.c_str(), name.size());
        }

        TypeNameString NonTypeArgumentName(u64 value)
        {
            char text[24];
            const int length = std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
            return TypeNameString(text, static_cast<std::size_t>(length));
        }

    } // namespace Internal

    using CharTraits = std::char_traits<char>;

    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<CharTraits>)
    {
        return Internal::CharTraitsTemplateId();
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<CharTraits>)
    {
        static const Uuid s_id = Internal::TemplateInstanceTypeId(Internal::CharTraitsTemplateId(), { VqTypeInfo<char>::Uuid() });
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<CharTraits>)
    {
        return Internal::TemplateInstanceTypeName("VQStd::char_traits<", { VqTypeInfo<char>::Name() });
    }

    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<VQStd::string_view>)
    {
        return Internal::BasicStringViewTemplateId();
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VQStd::string_view>)
    {
        static const Uuid s_id = Internal::TemplateInstanceTypeId(
            Internal::BasicStringViewTemplateId(), { VqTypeInfo<char>::Uuid(), VqTypeInfo<CharTraits>::Uuid() });
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VQStd::string_view>)
    {
        return Internal::TemplateInstanceTypeName("VQStd::basic_string_view<", { VqTypeInfo<char>::Name(), VqTypeInfo<CharTraits>::Name() });
    }

    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<VQStd::string>)
    {
        return Internal::BasicStringTemplateId();
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VQStd::string>)
    {
        static const Uuid s_id = Internal::TemplateInstanceTypeId(Internal::BasicStringTemplateId(),
            { VqTypeInfo<char>::Uuid(), VqTypeInfo<CharTraits>::Uuid(), Internal::StdAllocatorTypeId() });
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VQStd::string>)
    {
        return Internal::TemplateInstanceTypeName(
            "VQStd::basic_string<", { VqTypeInfo<char>::Name(), VqTypeInfo<CharTraits>::Name(), "allocator" });
    }

    namespace
    {
        // The allocator adapter is a framework template over its allocator: template id first.
        Uuid StdAllocAdapterTemplateId()
        {
            static const Uuid s_id = IdFromText("{B93B6323-EA95-4BEC-96E0-E0BD5D27124A}");
            return s_id;
        }
    } // namespace

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<OSStdAllocator>)
    {
        static const Uuid s_id = StdAllocAdapterTemplateId() + VqTypeInfo<OSAllocator>::Uuid();
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<OSStdAllocator>)
    {
        return Internal::TemplateInstanceTypeName("VQStdAlloc<", { VqTypeInfo<OSAllocator>::Name() });
    }

    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<OSString>)
    {
        return Internal::BasicStringTemplateId();
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<OSString>)
    {
        static const Uuid s_id = Internal::TemplateInstanceTypeId(Internal::BasicStringTemplateId(),
            { VqTypeInfo<char>::Uuid(), VqTypeInfo<CharTraits>::Uuid(), VqTypeInfo<OSStdAllocator>::Uuid() });
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<OSString>)
    {
        return Internal::TemplateInstanceTypeName(
            "VQStd::basic_string<", { VqTypeInfo<char>::Name(), VqTypeInfo<CharTraits>::Name(), VqTypeInfo<OSStdAllocator>::Name() });
    }

    Uuid Internal::FixedStringTypeId(std::size_t capacity)
    {
        return TemplateInstanceTypeId(FixedStringTemplateId(),
            { VqTypeInfo<char>::Uuid(), NonTypeArgumentId(capacity), VqTypeInfo<CharTraits>::Uuid() });
    }

    TypeNameString Internal::FixedStringTypeName(std::size_t capacity)
    {
        return TemplateInstanceTypeName(
            "VQStd::fixed_string<", { VqTypeInfo<char>::Name(), NonTypeArgumentName(capacity), VqTypeInfo<CharTraits>::Name() });
    }

    void Internal::ReportIdentityDependsOnItself()
    {
        VQ_Error("TypeInfo", false, "A type's identity was asked for while it was being computed: the type takes its identity from itself "
            "(a class whose id or name comes from a template over the class), so it has none.");
    }
} // namespace VQ
