#pragma once
// The two serializers of the wire format. Values are big-endian; an integer
// travels as its offset from its declared minimum, in the fewest of 1, 2, 4
// or 8 bytes that hold the declared range (the value never changes the
// width). A value outside its bounds, a write past the capacity and a read
// past the data each make the serializer invalid for good. The reader never
// writes more than the declared capacity into a caller's buffer. Both work
// on the caller's buffer, which must outlive them, and allocate nothing.

#include <VqNetworking/Serialization/ISerializer.h>

namespace VqNetworking
{
    //! Writes an object's fields into a buffer.
    class NetworkInputSerializer final : public ISerializer
    {
    public:
        NetworkInputSerializer(VQ::u8* buffer, VQ::u32 capacity);

        bool IsValid() const override { return m_valid; }
        SerializerDirection GetDirection() const override { return SerializerDirection::ObjectToBytes; }

        bool Serialize(bool& value, const char* name) override;
        bool Serialize(VQ::s8& value, const char* name, VQ::s8 minimum, VQ::s8 maximum) override;
        bool Serialize(VQ::s16& value, const char* name, VQ::s16 minimum, VQ::s16 maximum) override;
        bool Serialize(VQ::s32& value, const char* name, VQ::s32 minimum, VQ::s32 maximum) override;
        bool Serialize(long& value, const char* name, long minimum, long maximum) override;
        bool Serialize(long long& value, const char* name, long long minimum, long long maximum) override;
        bool Serialize(VQ::u8& value, const char* name, VQ::u8 minimum, VQ::u8 maximum) override;
        bool Serialize(VQ::u16& value, const char* name, VQ::u16 minimum, VQ::u16 maximum) override;
        bool Serialize(VQ::u32& value, const char* name, VQ::u32 minimum, VQ::u32 maximum) override;
        bool Serialize(unsigned long& value, const char* name, unsigned long minimum, unsigned long maximum) override;
        bool Serialize(unsigned long long& value, const char* name, unsigned long long minimum, unsigned long long maximum) override;
        bool Serialize(float& value, const char* name, float minimum, float maximum) override;
        bool Serialize(double& value, const char* name) override;
        bool SerializeByteString(VQ::u8* buffer, VQ::u32 bufferCapacity, bool isString, VQ::u32& size, const char* name) override;
        bool BeginObject(const char*) override { return true; }
        bool EndObject(const char*) override { return true; }

        const VQ::u8* GetBuffer() const override { return m_buffer; }
        VQ::u32 GetCapacity() const override { return m_capacity; }
        VQ::u32 GetSize() const override { return m_size; }
        void ClearChangedFlag() override {}
        bool GetChangedFlag() const override { return false; }

    private:
        template<class T>
        bool WriteBounded(T value, T minimum, T maximum);
        bool WriteBytes(VQ::u64 number, VQ::u32 width);

        bool m_valid = true;
        VQ::u32 m_size = 0;
        VQ::u32 m_capacity = 0;
        VQ::u8* m_buffer = nullptr;
    };

    //! Fills an object's fields from received bytes.
    class NetworkOutputSerializer final : public ISerializer
    {
    public:
        NetworkOutputSerializer(const VQ::u8* buffer, VQ::u32 size);

        bool IsValid() const override { return m_valid; }
        SerializerDirection GetDirection() const override { return SerializerDirection::BytesToObject; }

        bool Serialize(bool& value, const char* name) override;
        bool Serialize(VQ::s8& value, const char* name, VQ::s8 minimum, VQ::s8 maximum) override;
        bool Serialize(VQ::s16& value, const char* name, VQ::s16 minimum, VQ::s16 maximum) override;
        bool Serialize(VQ::s32& value, const char* name, VQ::s32 minimum, VQ::s32 maximum) override;
        bool Serialize(long& value, const char* name, long minimum, long maximum) override;
        bool Serialize(long long& value, const char* name, long long minimum, long long maximum) override;
        bool Serialize(VQ::u8& value, const char* name, VQ::u8 minimum, VQ::u8 maximum) override;
        bool Serialize(VQ::u16& value, const char* name, VQ::u16 minimum, VQ::u16 maximum) override;
        bool Serialize(VQ::u32& value, const char* name, VQ::u32 minimum, VQ::u32 maximum) override;
        bool Serialize(unsigned long& value, const char* name, unsigned long minimum, unsigned long maximum) override;
        bool Serialize(unsigned long long& value, const char* name, unsigned long long minimum, unsigned long long maximum) override;
        bool Serialize(float& value, const char* name, float minimum, float maximum) override;
        bool Serialize(double& value, const char* name) override;
        bool SerializeByteString(VQ::u8* buffer, VQ::u32 bufferCapacity, bool isString, VQ::u32& size, const char* name) override;
        bool BeginObject(const char*) override { return true; }
        bool EndObject(const char*) override { return true; }

        const VQ::u8* GetBuffer() const override { return m_buffer; }
        VQ::u32 GetCapacity() const override { return m_capacity; }
        VQ::u32 GetSize() const override { return m_size; }
        void ClearChangedFlag() override {}
        bool GetChangedFlag() const override { return false; }

    private:
        template<class T>
        bool ReadBounded(T& value, T minimum, T maximum);
        //! Reads width bytes into number; false (nothing consumed) when invalid or short.
        bool ReadBytes(VQ::u64& number, VQ::u32 width);

        bool m_valid = true;
        VQ::u32 m_size = 0;
        VQ::u32 m_capacity = 0;
        const VQ::u8* m_buffer = nullptr;
    };
} // namespace VqNetworking
