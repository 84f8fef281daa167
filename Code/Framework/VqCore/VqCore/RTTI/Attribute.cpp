#include <VqCore/RTTI/Attribute.h>

#include <utility>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    namespace Internal
    {
        Dom::Value MarshalPointerToDom(const void* pointer, const Uuid& pointeeType)
        {
            return Dom::Utils::MarshalTypedPointerToValue(pointer, pointeeType);
        }

        void* MarshalDomToPointer(const Dom::Value& value, const Uuid& pointeeType)
        {
            return Dom::Utils::TryMarshalValueToPointer(value, pointeeType);
        }

        void* CastInstance(const PointerObject& instance, const Uuid& targetType)
        {
            if (!instance.m_address || instance.m_typeId.IsNull())
            {
                return nullptr;
            }
            if (instance.m_typeId == targetType)
            {
                return instance.m_address;
            }
            SerializeContext* context = nullptr;
            ComponentApplicationBus::BroadcastResult(context, &ComponentApplicationRequests::GetSerializeContext);
            return context ? context->DownCast(instance.m_address, instance.m_typeId, targetType) : nullptr;
        }

        Dom::Value AttributeDefaultDomForm(const Attribute* attribute, const Uuid& attributeType)
        {
            Dom::Value value(Dom::Type::Object);
            value.AddMember(VQStd::string_view(Attribute::TypeField), Dom::Value(VQStd::string_view("VQ::Attribute"), false));
            value.AddMember(VQStd::string_view(Attribute::AttributeField), MarshalPointerToDom(attribute, attributeType));
            // The form names the attribute's own type, which a reader cannot tell from any other: the address is
            // also handed out as an attribute, so that a reader can know it is one before calling it.
            if (attributeType != VqTypeInfo<Attribute>::Uuid())
            {
                (void)MarshalPointerToDom(attribute, VqTypeInfo<Attribute>::Uuid());
            }
            return value;
        }

        bool DomArgumentsInstance(const Dom::Value& arguments, std::size_t argumentCount, const Uuid& instanceType, void*& instance)
        {
            instance = nullptr;
            if (!arguments.IsArray() || arguments.ArraySize() < argumentCount + 1)
            {
                return false;
            }
            const Dom::Value& handle = arguments[std::size_t(0)];
            if (handle.IsNull())
            {
                // A member function has nothing to be called on.
                return instanceType.IsNull();
            }
            instance = MarshalDomToPointer(handle, instanceType);
            return instance != nullptr;
        }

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
        Uuid FunctionTemplateId()
        {
            static const Uuid s_id = Uuid::CreateString("{C9F9C644-CCC3-4F7D-AA4A-3A2F8E5E0D1B}");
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
        // Let go of the data before its deleter runs: a deleter that detaches the data from this
        // attribute then finds nothing left to release.
        if (void* const contextData = std::exchange(m_contextData, nullptr))
        {
            m_contextDataDeleter(contextData);
        }
    }

    AttributeUniquePtr Attribute::GetInstanceInvocable()
    {
        return AttributeUniquePtr(this, Internal::AttributeDeleter(false));
    }

    void Attribute::SetContextData(void* contextData, ContextDataDeleter deleter)
    {
        // The data held now is only released when other data replaces it: released and
        // kept, it would be used and released once more after it was gone.
        // The new data is in place before the old deleter runs, so that a deleter that sets context
        // data on this attribute again sees the new data rather than releasing the old a second time.
        void* const previous = std::exchange(m_contextData, contextData);
        const ContextDataDeleter previousDeleter = std::exchange(m_contextDataDeleter, deleter ? deleter : &NoContextDataDeleter);
        if (previous && previous != contextData)
        {
            previousDeleter(previous);
        }
    }
} // namespace VQ
