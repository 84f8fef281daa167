#pragma once
// The run-time type answers of a reflected class without run-time type
// information, for the JSON pointer code: such a class cannot be derived from
// through reflection, so a pointer to it always holds exactly that class.
// This lets smart pointers and pointer fields to plain records be read and
// written; classes with their own helper keep using it.

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/Serialization/ClassData.h>

namespace VQ::JsonInternal
{
    class DeclaredTypeRtti final : public IRttiHelper
    {
    public:
        explicit DeclaredTypeRtti(const Serialize::ClassData& classData)
            : m_typeId(classData.m_typeId)
            , m_name(classData.m_name ? classData.m_name : "")
        {
        }

        Uuid GetInstanceTypeId(const void*) const override { return m_typeId; }
        const char* GetInstanceTypeName(const void*) const override { return m_name; }
        const void* Cast(const void* instance, const Uuid& asType) const override { return asType == m_typeId ? instance : nullptr; }
        void* Cast(void* instance, const Uuid& asType) const override { return asType == m_typeId ? instance : nullptr; }
        Uuid GetTypeId() const override { return m_typeId; }
        Uuid GetTemplateTypeId() const override { return Uuid(); }
        bool IsTypeOf(const Uuid& id) const override { return id == m_typeId; }
        bool IsAbstract() const override { return false; }
        bool HasFullRtti() const override { return false; }
        void EnumHierarchy(RTTI_EnumCallback callback, void* userData) const override { callback(m_typeId, userData); }
        u64 GetTypeTraits() const override { return 0; }
        std::size_t GetTypeSize() const override { return 0; }

    private:
        Uuid m_typeId;
        const char* m_name;
    };
} // namespace VQ::JsonInternal
