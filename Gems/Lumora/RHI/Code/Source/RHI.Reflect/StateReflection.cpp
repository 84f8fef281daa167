#include "StateReflection.h"

namespace VQ::RHI::Internal
{
    VQStd::vector<VQ::Edit::EnumConstant<unsigned int>> EditEnumValues(std::span<const EnumMember> members)
    {
        VQStd::vector<VQ::Edit::EnumConstant<unsigned int>> values;
        values.reserve(members.size());
        for (const EnumMember& member : members)
        {
            VQ::Edit::EnumConstant<unsigned int>& value = values.emplace_back();
            value.m_storedValue = member.m_value;
            value.m_description = VQStd::string(member.m_name);
        }
        return values;
    }
} // namespace VQ::RHI::Internal
