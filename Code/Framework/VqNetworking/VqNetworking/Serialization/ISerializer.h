#pragma once
// Every packet, header and flag set describes its fields once, in one
// Serialize routine over an ISerializer: the same routine writes the object
// into bytes (ObjectToBytes) or fills it from bytes (BytesToObject). Integers
// are declared with bounds, which decide their width on the wire. A
// serializer that failed once stays failed; routines check IsValid at the end.

#include <VqCore/base.h>

#include <cstdint>

namespace VqNetworking
{
    enum class SerializerDirection
    {
        ObjectToBytes = 0,
        BytesToObject = 1,
    };

    class ISerializer
    {
    public:
        virtual ~ISerializer() = default;

        //! No operation has failed so far.
        virtual bool IsValid() const = 0;
        virtual SerializerDirection GetDirection() const = 0;

        virtual bool Serialize(bool& value, const char* name) = 0;
        virtual bool Serialize(VQ::s8& value, const char* name, VQ::s8 minimum, VQ::s8 maximum) = 0;
        virtual bool Serialize(VQ::s16& value, const char* name, VQ::s16 minimum, VQ::s16 maximum) = 0;
        virtual bool Serialize(VQ::s32& value, const char* name, VQ::s32 minimum, VQ::s32 maximum) = 0;
        virtual bool Serialize(long& value, const char* name, long minimum, long maximum) = 0;
        virtual bool Serialize(long long& value, const char* name, long long minimum, long long maximum) = 0;
        virtual bool Serialize(VQ::u8& value, const char* name, VQ::u8 minimum, VQ::u8 maximum) = 0;
        virtual bool Serialize(VQ::u16& value, const char* name, VQ::u16 minimum, VQ::u16 maximum) = 0;
        virtual bool Serialize(VQ::u32& value, const char* name, VQ::u32 minimum, VQ::u32 maximum) = 0;
        virtual bool Serialize(unsigned long& value, const char* name, unsigned long minimum, unsigned long maximum) = 0;
        virtual bool Serialize(unsigned long long& value, const char* name, unsigned long long minimum, unsigned long long maximum) = 0;
        //! The raw bits; the bounds are not checked.
        virtual bool Serialize(float& value, const char* name, float minimum, float maximum) = 0;
        virtual bool Serialize(double& value, const char* name) = 0;
        //! A length prefix bounded by bufferCapacity, then that many bytes; no terminator, whatever isString says.
        virtual bool SerializeByteString(VQ::u8* buffer, VQ::u32 bufferCapacity, bool isString, VQ::u32& size, const char* name) = 0;
        virtual bool BeginObject(const char* name) = 0;
        virtual bool EndObject(const char* name) = 0;

        virtual const VQ::u8* GetBuffer() const = 0;
        //! The buffer length given at construction.
        virtual VQ::u32 GetCapacity() const = 0;
        //! Bytes written (ObjectToBytes) or consumed (BytesToObject) so far.
        virtual VQ::u32 GetSize() const = 0;
        virtual void ClearChangedFlag() = 0;
        virtual bool GetChangedFlag() const = 0;

        //! BeginObject, the object's own Serialize, EndObject: each only when the one before succeeded.
        template<class Object>
        bool SerializeObject(Object& object, const char* name)
        {
            return BeginObject(name) && object.Serialize(*this) && EndObject(name);
        }
    };
} // namespace VqNetworking
