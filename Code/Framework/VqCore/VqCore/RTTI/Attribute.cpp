#include <VqCore/RTTI/Attribute.h>

namespace VQ
{
    namespace Internal
    {
        void AttributeDeleter::operator()(Attribute* attribute) const
        {
            if (attribute && m_deleteAttribute)
            {
                delete attribute;
            }
        }

        TypeNameString SignatureTypeName(std::string_view result, std::initializer_list<std::string_view> arguments)
        {
            TypeNameString name(result.data(), result.size());
            name += '(';
            bool first = true;
            for (std::string_view argument : arguments)
            {
                if (!first)
                {
                    name += ", ";
                }
                name.append(argument.data(), argument.size());
                first = false;
            }
            name += ')';
            return name;
        }

        TypeNameString MemberPointerTypeName(std::string_view member, std::string_view owner)
        {
            TypeNameString name(member.data(), member.size());
            name += ' ';
            name.append(owner.data(), owner.size());
            name += "::*";
            return name;
        }

        TypeNameString AttributeKindTypeName(std::string_view prefix, std::string_view argument)
        {
            TypeNameString name(prefix.data(), prefix.size());
            name.append(argument.data(), argument.size());
            name += '>';
            return name;
        }

        Uuid AttributeDataTemplateId()
        {
            static const Uuid s_id = Uuid::CreateString("{24248937-86FB-406C-8DD5-023B10BD0B60}");
            return s_id;
        }
        Uuid AttributeMemberDataTemplateId()
        {
            static const Uuid s_id = Uuid::CreateString("{00E5BC07-34FF-4C5A-A6B5-9A0F1D2E1E4B}");
            return s_id;
        }
        Uuid AttributeFunctionTemplateId()
        {
            static const Uuid s_id = Uuid::CreateString("{EE535A42-940C-42DE-848D-9C6CE57D8A62}");
            return s_id;
        }
        Uuid AttributeMemberFunctionTemplateId()
        {
            static const Uuid s_id = Uuid::CreateString("{F41F655D-87F7-4A87-9412-9AF4B5283F1A}");
            return s_id;
        }
        Uuid AttributeInvocableTemplateId()
        {
            static const Uuid s_id = Uuid::CreateString("{60D5804F-9AF4-4EB1-8F5A-62AFB4883F9D}");
            return s_id;
        }
    } // namespace Internal

    Attribute::~Attribute()
    {
        if (m_contextData)
        {
            m_contextDataDeleter(m_contextData);
            m_contextData = nullptr;
        }
    }

    AttributeUniquePtr Attribute::GetInstanceInvocable()
    {
        return AttributeUniquePtr(this, Internal::AttributeDeleter(false));
    }

    void Attribute::SetContextData(void* contextData, ContextDataDeleter deleter)
    {
        if (m_contextData)
        {
            m_contextDataDeleter(m_contextData);
        }
        m_contextData = contextData;
        m_contextDataDeleter = deleter ? deleter : &NoContextDataDeleter;
    }
} // namespace VQ
