#include <VqCore/RTTI/BehaviorParameter.h>

#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace VQ
{
    namespace
    {
        //! Where a moved argument's value is to be found. A value that lives in the source's own buffer (an address
        //! moved to a base, a result kept for a pointer or reference slot) moves into the target's buffer with the
        //! argument: left in the buffer of a source that is going away, it would be read after that source died.
        void* TakeOverBufferedValue(void* value, const BehaviorArgument::ConversionBuffer& from, BehaviorArgument::ConversionBuffer& to)
        {
            const auto begin = reinterpret_cast<std::uintptr_t>(from.data());
            const auto address = reinterpret_cast<std::uintptr_t>(value);
            if (value == nullptr || address < begin || address >= begin + from.get_allocated_size())
            {
                return value;
            }
            // Everything from the value to the end of what the source handed out, at the alignment its offset has.
            const std::size_t offset = address - begin;
            const std::size_t size = from.get_allocated_size() - offset;
            const std::size_t alignment = offset == 0 ? 32 : std::min<std::size_t>(32, offset & (~offset + 1));
            void* copy = to.allocate(size, alignment);
            if (copy == nullptr)
            {
                // No room left (asserted): the value stays where it is, as it was before the move.
                return value;
            }
            std::memcpy(copy, value, size);
            return copy;
        }
    } // namespace

    BehaviorObject::BehaviorObject(void* address, const IRttiHelper* rttiHelper)
        : m_address(address)
        , m_typeId(rttiHelper ? rttiHelper->GetTypeId() : Uuid())
        , m_rttiHelper(rttiHelper)
    {
    }

    BehaviorArgument::BehaviorArgument(BehaviorObject* object)
    {
        Set(object);
    }

    BehaviorArgument::BehaviorArgument(BehaviorArgumentValueTypeTag_t tag, BehaviorObject* object)
    {
        Set(tag, object);
    }

    BehaviorArgument::BehaviorArgument(const BehaviorArgument& other)
        : BehaviorParameter(other)
        , m_value(other.m_value)
        , m_resultAssigned(other.m_resultAssigned)
    {
    }

    BehaviorArgument::BehaviorArgument(BehaviorArgument&& other) noexcept
        : BehaviorParameter(other)
        , m_resultAssigned(std::move(other.m_resultAssigned))
    {
        m_value = TakeOverBufferedValue(other.m_value, other.m_conversionBuffer, m_conversionBuffer);
        other.m_resultAssigned = nullptr;
    }

    BehaviorArgument& BehaviorArgument::operator=(const BehaviorArgument& other)
    {
        Set(other);
        return *this;
    }

    BehaviorArgument& BehaviorArgument::operator=(BehaviorArgument&& other) noexcept
    {
        if (this == &other)
        {
            return *this;
        }
        Set(static_cast<const BehaviorParameter&>(other));
        m_value = TakeOverBufferedValue(other.m_value, other.m_conversionBuffer, m_conversionBuffer);
        m_resultAssigned = std::move(other.m_resultAssigned);
        other.m_resultAssigned = nullptr;
        return *this;
    }

    void BehaviorArgument::Set(BehaviorObject* object)
    {
        m_typeId = object->m_typeId;
        m_rttiHelper = object->m_rttiHelper;
        m_name = m_rttiHelper ? m_rttiHelper->GetInstanceTypeName(object->m_address) : nullptr;
        m_value = &object->m_address;
        m_traits = Pointer;
    }

    void BehaviorArgument::Set(BehaviorArgumentValueTypeTag_t, BehaviorObject* object)
    {
        m_typeId = object->m_typeId;
        m_rttiHelper = object->m_rttiHelper;
        m_name = m_rttiHelper ? m_rttiHelper->GetInstanceTypeName(object->m_address) : nullptr;
        m_value = object->m_address;
        m_traits = 0;
    }

    void BehaviorArgument::Set(const BehaviorParameter& parameter)
    {
        m_name = parameter.m_name;
        m_typeId = parameter.m_typeId;
        m_rttiHelper = parameter.m_rttiHelper;
        m_traits = parameter.m_traits;
    }

    void BehaviorArgument::Set(const BehaviorArgument& argument)
    {
        if (this == &argument)
        {
            return;
        }
        Set(static_cast<const BehaviorParameter&>(argument));
        m_value = argument.m_value;
        m_resultAssigned = argument.m_resultAssigned;
    }

    void* BehaviorArgument::GetValueAddress() const
    {
        if ((m_traits & Pointer) != 0)
        {
            return m_value ? *static_cast<void**>(m_value) : nullptr;
        }
        return m_value;
    }

    bool BehaviorArgument::ConvertTo(const Uuid& targetTypeId)
    {
        void* valueAddress = GetValueAddress();
        if (m_rttiHelper && valueAddress)
        {
            if ((m_traits & Pointer) == 0)
            {
                // A value or reference argument addresses the object itself, so
                // the base sub-object's address replaces it; a slot holding a
                // pointer would be read as the object.
                if (Internal::GetUnderlyingTypeId(*m_rttiHelper) == targetTypeId)
                {
                    return true;
                }
                void* castAddress = m_rttiHelper->Cast(valueAddress, targetTypeId);
                if (!castAddress)
                {
                    return false;
                }
                m_value = castAddress;
                return true;
            }
            void* converted = nullptr;
            if (!Internal::ConvertValueTo(valueAddress, m_rttiHelper, targetTypeId, converted, m_conversionBuffer))
            {
                return false;
            }
            if (converted)
            {
                m_value = converted;
            }
            return true;
        }
        return m_typeId == targetTypeId;
    }

    BehaviorArgument::operator BehaviorObject() const
    {
        return BehaviorObject(m_value, m_rttiHelper);
    }

    namespace Internal
    {
        bool ConvertValueTo(void* sourceAddress, const IRttiHelper* sourceRtti, const Uuid& targetTypeId, void*& targetAddress,
            BehaviorArgument::ConversionBuffer& buffer)
        {
            if (GetUnderlyingTypeId(*sourceRtti) == targetTypeId)
            {
                return true;
            }
            void* castAddress = sourceRtti->Cast(sourceAddress, targetTypeId);
            if (!castAddress)
            {
                return false;
            }
            if (castAddress == sourceAddress)
            {
                return true;
            }
            void* slot = buffer.allocate(sizeof(void*), alignof(void*));
            if (!slot)
            {
                // The buffer is exhausted (asserted): refuse rather than hand out the wrong sub-object.
                return false;
            }
            *static_cast<void**>(slot) = castAddress;
            targetAddress = slot;
            return true;
        }
    } // namespace Internal

    void* BehaviorDefaultValue::operator new(std::size_t size)
    {
        return AllocatorInstance<SystemAllocator>::Get().allocate(size, alignof(BehaviorDefaultValue));
    }

    void BehaviorDefaultValue::operator delete(void* address, std::size_t size)
    {
        if (address)
        {
            AllocatorInstance<SystemAllocator>::Get().deallocate(address, size, alignof(BehaviorDefaultValue));
        }
    }

    bool BehaviorDefaultValue::CopyValueInto(BehaviorArgument& target) const
    {
        if (!m_valueCopier || !m_argument.m_value)
        {
            return false;
        }
        // A default fits an empty buffer by construction; a used one might not, and the buffer asserts when it runs out.
        if (target.m_conversionBuffer.get_allocated_size() != 0)
        {
            return false;
        }
        void* copy = m_valueCopier(m_argument.m_value, target.m_conversionBuffer);
        if (!copy)
        {
            return false;
        }
        target.m_value = copy;
        return true;
    }

    BehaviorDefaultValue::~BehaviorDefaultValue()
    {
        if (m_valueDestructor && m_argument.m_value)
        {
            m_valueDestructor(m_argument.m_value);
        }
    }
} // namespace VQ
