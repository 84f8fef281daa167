#pragma once
// A type-erased owned value: an object and its type id. The holder does not
// know the type, so cloning, destroying and comparing go through the
// serialize context. The destructor does not free the object: the owner calls
// DestroyData first.

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfo.h>

namespace VQ
{
    class SerializeContext;

    class DynamicSerializableField
    {
    public:
        VQ_TYPE_INFO(DynamicSerializableField, "{D761E0C2-A098-497C-B8EB-EA62F5ED896B}")

        //! Name CRC of the element that carries the held object in a stream ("m_data").
        static constexpr u32 DataElementCrc = 0x335cc942;

        DynamicSerializableField() = default;
        //! Deep copy through the application's serialize context.
        DynamicSerializableField(const DynamicSerializableField& other);
        //! Takes the object over, so vectors of fields grow without copying their objects.
        DynamicSerializableField(DynamicSerializableField&& other) noexcept
            : m_data(other.m_data)
            , m_typeId(other.m_typeId)
        {
            other.m_data = nullptr;
            other.m_typeId = Uuid();
        }
        //! Shares the object: the caller decides which field owns it.
        //! The field gets a copy of its own, as a copy-constructed one does (two fields holding one object would
        //! destroy it twice); the object it held before is destroyed, as CopyDataFrom does.
        DynamicSerializableField& operator=(const DynamicSerializableField& other)
        {
            CopyDataFrom(other);
            return *this;
        }
        //! Takes the other's object; the object this field held before is destroyed (overwritten, nobody could).
        DynamicSerializableField& operator=(DynamicSerializableField&& other) noexcept
        {
            if (&other != this)
            {
                // The other field may live inside the object this one holds: it is emptied before that goes.
                void* const data = other.m_data;
                const Uuid typeId = other.m_typeId;
                other.m_data = nullptr;
                other.m_typeId = Uuid();
                DestroyData();
                m_data = data;
                m_typeId = typeId;
            }
            return *this;
        }
        ~DynamicSerializableField() = default;

        bool IsValid() const { return m_data != nullptr && !m_typeId.IsNull(); }
        //! A new copy owned by the caller, or null.
        void* CloneData(SerializeContext* context = nullptr) const;
        void DestroyData(SerializeContext* context = nullptr);
        void CopyDataFrom(const DynamicSerializableField& other, SerializeContext* context = nullptr);
        bool IsEqualTo(const DynamicSerializableField& other, SerializeContext* context = nullptr) const;

        template<class T>
        void Set(T* object)
        {
            m_data = object;
            m_typeId = VqTypeInfo<T>::Uuid();
        }
        template<class T>
        T* Get() const
        {
            return m_typeId == VqTypeInfo<T>::Uuid() ? static_cast<T*>(m_data) : nullptr;
        }

        void* m_data = nullptr; //!< first member: the stream walks it as a pointer at offset 0
        Uuid m_typeId;
    };
} // namespace VQ
