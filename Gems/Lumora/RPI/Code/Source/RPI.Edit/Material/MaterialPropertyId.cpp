#include <Lumora/RPI.Edit/Material/MaterialPropertyId.h>
#include <Lumora/RPI.Edit/Material/MaterialUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/StringFunc/StringFunc.h>

namespace VQ::RPI
{
    MaterialPropertyId::MaterialPropertyId(std::string_view propertyName)
    {
        if (MaterialUtils::CheckIsValidPropertyName(propertyName))
        {
            m_fullName = VQ::Name(propertyName);
        }
    }

    MaterialPropertyId::MaterialPropertyId(std::string_view groupName, std::string_view propertyName)
    {
        if (MaterialUtils::CheckIsValidGroupName(groupName) && MaterialUtils::CheckIsValidPropertyName(propertyName))
        {
            VQStd::string fullName(groupName);
            fullName += '.';
            fullName += propertyName;
            m_fullName = VQ::Name(std::string_view(fullName));
        }
    }

    MaterialPropertyId::MaterialPropertyId(const VQ::Name& groupName, const VQ::Name& propertyName)
        : MaterialPropertyId(groupName.GetStringView(), propertyName.GetStringView())
    {
    }

    MaterialPropertyId::MaterialPropertyId(std::span<const VQStd::string> groupNames, std::string_view propertyName)
    {
        VQStd::string fullName;
        for (const VQStd::string& groupName : groupNames)
        {
            if (!MaterialUtils::CheckIsValidGroupName(groupName))
            {
                return;
            }
            fullName += groupName;
            fullName += '.';
        }
        if (MaterialUtils::CheckIsValidPropertyName(propertyName))
        {
            fullName += propertyName;
            m_fullName = VQ::Name(std::string_view(fullName));
        }
    }

    MaterialPropertyId::MaterialPropertyId(std::span<const VQStd::string> names)
    {
        if (names.empty())
        {
            return;
        }
        VQStd::string fullName;
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            const bool isProperty = i + 1 == names.size();
            if (!(isProperty ? MaterialUtils::CheckIsValidPropertyName(names[i]) : MaterialUtils::CheckIsValidGroupName(names[i])))
            {
                return;
            }
            if (i > 0)
            {
                fullName += '.';
            }
            fullName += names[i];
        }
        m_fullName = VQ::Name(std::string_view(fullName));
    }

    MaterialPropertyId MaterialPropertyId::Parse(std::string_view fullPropertyId)
    {
        VQStd::vector<VQStd::string> pieces;
        VQ::StringFunc::Tokenize(fullPropertyId, pieces, '.', true, true);
        if (pieces.empty())
        {
            VQ_Error("MaterialPropertyId", false, "Property ID is empty.");
            return {};
        }
        for (const VQStd::string& piece : pieces)
        {
            if (!MaterialUtils::IsValidName(piece))
            {
                VQ_Error("MaterialPropertyId", false, "Property ID '%.*s' is not a valid identifier.", static_cast<int>(fullPropertyId.size()),
                    fullPropertyId.data());
                return {};
            }
        }
        MaterialPropertyId id;
        id.m_fullName = VQ::Name(fullPropertyId);
        return id;
    }
} // namespace VQ::RPI
