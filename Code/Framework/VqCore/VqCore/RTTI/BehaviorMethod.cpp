#include <VqCore/RTTI/BehaviorMethod.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>

namespace VQ
{
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<BehaviorMethod>)
    {
        static const Uuid s_id = Uuid::CreateString("{51C0E7A2-3D84-4F6B-A9E5-0B7D2C8F6A31}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<BehaviorMethod>)
    {
        return TypeNameString("VQ::BehaviorMethod");
    }

    namespace Internal
    {
        void DeleteBehaviorAttributes(BehaviorAttributeList& attributes)
        {
            BehaviorAttributeList taken;
            taken.swap(attributes);
            for (auto& entry : taken)
            {
                delete entry.second;
            }
        }

        Attribute* FindBehaviorAttribute(const BehaviorAttributeList& attributes, Crc32 id)
        {
            for (const auto& entry : attributes)
            {
                if (entry.first == id)
                {
                    return entry.second;
                }
            }
            return nullptr;
        }
    } // namespace Internal

    BehaviorMethod::BehaviorMethod(BehaviorContext* context)
        : OnDemandReflectionOwner(*context)
    {
    }

    BehaviorMethod::~BehaviorMethod()
    {
        Internal::DeleteBehaviorAttributes(m_attributes);
        delete m_nextOverload;
    }

    bool BehaviorMethod::Call(BehaviorArgument* arguments, u32 count, BehaviorArgument* result) const
    {
        return Call(VQStd::span<BehaviorArgument>(arguments, count), result);
    }

    bool BehaviorMethod::Invoke() const
    {
        return Call(VQStd::span<BehaviorArgument>(), nullptr);
    }

    namespace
    {
        bool SameParameter(const BehaviorParameter* a, const BehaviorParameter* b)
        {
            return a && b && a->m_typeId == b->m_typeId && a->m_traits == b->m_traits;
        }
    } // namespace

    bool BehaviorMethod::AddOverload(BehaviorMethod* overload)
    {
        BehaviorMethod* last = nullptr;
        for (BehaviorMethod* method = this; method; method = method->m_nextOverload)
        {
            if (method->HasResult() != overload->HasResult() ||
                (method->HasResult() && !SameParameter(method->GetResult(), overload->GetResult())))
            {
                VQ_Error("Reflection", false, "Overload failure, all methods must have the same result, or none at all: %s",
                    method->m_name.c_str());
                return false;
            }
            const std::size_t count = method->GetNumArguments();
            if (count == overload->GetNumArguments())
            {
                bool allEqual = true;
                for (std::size_t i = 0; i < count && allEqual; ++i)
                {
                    allEqual = SameParameter(method->GetArgument(i), overload->GetArgument(i));
                }
                if (allEqual)
                {
                    VQ_Error("Reflection", false, "Overload failure, all methods must report different parameters");
                    return false;
                }
            }
            last = method;
        }
        last->m_nextOverload = overload;
        return true;
    }

    bool BehaviorMethod::IsAnOverload(BehaviorMethod* method) const
    {
        if (!method)
        {
            return false;
        }
        for (const BehaviorMethod* current = this; current; current = current->m_nextOverload)
        {
            if (current->m_nextOverload == method)
            {
                return true;
            }
        }
        return false;
    }

    void* BehaviorProperty::operator new(std::size_t size)
    {
        return AllocatorInstance<SystemAllocator>::Get().allocate(size, alignof(BehaviorProperty));
    }

    void BehaviorProperty::operator delete(void* address, std::size_t size)
    {
        if (address)
        {
            AllocatorInstance<SystemAllocator>::Get().deallocate(address, size, alignof(BehaviorProperty));
        }
    }

    BehaviorProperty::BehaviorProperty(BehaviorContext* context)
        : OnDemandReflectionOwner(*context)
    {
    }

    BehaviorProperty::~BehaviorProperty()
    {
        delete m_getter;
        delete m_setter;
        Internal::DeleteBehaviorAttributes(m_attributes);
    }

    namespace
    {
        //! Whether the argument's type is the class, or a base of it when the class has a helper.
        bool IsClassArgument(const BehaviorClass& behaviorClass, const BehaviorParameter* argument)
        {
            if (!argument)
            {
                return false;
            }
            if (behaviorClass.m_rttiHelper)
            {
                return behaviorClass.m_rttiHelper->IsTypeOf(argument->m_typeId);
            }
            return argument->m_typeId == behaviorClass.m_typeId;
        }

        void Refuse(BehaviorMethod*& slot)
        {
            delete slot;
            slot = nullptr;
        }
    } // namespace

    bool BehaviorProperty::SetGetterImpl(bool isMember, BehaviorClass* behaviorClass)
    {
        if (!m_getter)
        {
            return true;
        }
        if (isMember)
        {
            if (!behaviorClass)
            {
                VQ_Assert(false, "We should declare class property with in the class!");
                Refuse(m_getter);
                return false;
            }
            const BehaviorParameter* object = m_getter->GetArgument(0);
            if (m_getter->GetNumArguments() != 1 || object->m_typeId != behaviorClass->m_typeId)
            {
                VQ_Assert(false, "Member Getter can't have any argument but thisPointer and just return type!");
                Refuse(m_getter);
                return false;
            }
            m_getter->OverrideParameterTraits(0, BehaviorParameter::ThisPointer, 0);
            return true;
        }
        const std::size_t count = m_getter->GetNumArguments();
        if (count == 0)
        {
            return true;
        }
        if (count == 1 && behaviorClass && IsClassArgument(*behaviorClass, m_getter->GetArgument(0)))
        {
            m_getter->OverrideParameterTraits(0, BehaviorParameter::ThisPointer, 0);
            return true;
        }
        VQ_Assert(false, "Getter can't have any argument just return type: %s!", behaviorClass ? behaviorClass->m_name.c_str() : m_name.c_str());
        Refuse(m_getter);
        return false;
    }

    bool BehaviorProperty::SetSetterImpl(bool isMember, BehaviorClass* behaviorClass)
    {
        if (!m_setter)
        {
            return true;
        }
        std::size_t valueIndex = 0;
        const std::size_t count = m_setter->GetNumArguments();
        if (isMember)
        {
            if (!behaviorClass)
            {
                VQ_Assert(false, "We should declare class property with in the class!");
                Refuse(m_setter);
                return false;
            }
            if (count != 2 || m_setter->GetArgument(0)->m_typeId != behaviorClass->m_typeId)
            {
                VQ_Assert(false, "Member Setter should have 2 arguments, thisPointer and dataValue to be set!");
                Refuse(m_setter);
                return false;
            }
            valueIndex = 1;
        }
        else if (count == 2 && behaviorClass && IsClassArgument(*behaviorClass, m_setter->GetArgument(0)))
        {
            valueIndex = 1;
        }
        else if (count != 1)
        {
            VQ_Assert(false, "Setter should have 1 argument, data value to be set!");
            Refuse(m_setter);
            return false;
        }

        if (m_getter)
        {
            const Uuid getterType = m_getter->GetResult()->m_typeId;
            const Uuid valueType = m_setter->GetArgument(valueIndex)->m_typeId;
            if (getterType != valueType)
            {
                VQ_Assert(false, "Getter return type and Setter input argument should be the same type! (getter: %s, setter: %s)",
                    getterType.ToFixedString().c_str(), valueType.ToFixedString().c_str());
                Refuse(m_setter);
                return false;
            }
        }
        if (valueIndex == 1)
        {
            m_setter->OverrideParameterTraits(0, BehaviorParameter::ThisPointer, 0);
        }
        return true;
    }

    Uuid BehaviorProperty::GetTypeId() const
    {
        if (m_getter)
        {
            return m_getter->GetResult()->m_typeId;
        }
        if (m_setter && m_setter->GetNumArguments() > 0)
        {
            return m_setter->GetArgument(m_setter->GetNumArguments() - 1)->m_typeId;
        }
        return Uuid();
    }
} // namespace VQ
