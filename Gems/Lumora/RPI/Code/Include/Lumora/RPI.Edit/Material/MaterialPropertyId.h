#pragma once
// The id of a material property: the names of its enclosing groups, outermost
// first, and the property's own name, joined by ".". Every piece must be an
// identifier (MaterialUtils::IsValidName); an id built from a bad piece is
// empty, which is how callers tell a failure after the one error report.

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <span>
#include <string_view>

namespace VQ::RPI
{
    class MaterialPropertyId
    {
    public:
        MaterialPropertyId() = default;
        explicit MaterialPropertyId(std::string_view propertyName);
        MaterialPropertyId(std::string_view groupName, std::string_view propertyName);
        MaterialPropertyId(const VQ::Name& groupName, const VQ::Name& propertyName);
        MaterialPropertyId(std::span<const VQStd::string> groupNames, std::string_view propertyName);
        explicit MaterialPropertyId(std::span<const VQStd::string> names);

        //! The id of a dotted text whose pieces are all identifiers; invalid, with an error, otherwise.
        static MaterialPropertyId Parse(std::string_view fullPropertyId);

        bool IsValid() const { return !m_fullName.IsEmpty(); }

        operator const VQ::Name&() const { return m_fullName; }
        const char* GetCStr() const { return m_fullName.GetCStr(); }
        std::string_view GetStringView() const { return m_fullName.GetStringView(); }
        VQ::Name::Hash GetHash() const { return m_fullName.GetHash(); }

        bool operator==(const MaterialPropertyId& other) const { return m_fullName.GetHash() == other.m_fullName.GetHash(); }
        bool operator!=(const MaterialPropertyId& other) const { return !(*this == other); }

    private:
        VQ::Name m_fullName;
    };
} // namespace VQ::RPI
