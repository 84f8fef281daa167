/*
 * Describes each input with a small value record and gives each kind of record its own index type,
 * so a buffer index and an image index are different types although both are handles over 32 bits.
 * A default-constructed record is a blank: an empty count where it has one, an Unknown type where
 * it has one, and undefined slots. GetHash takes a seed, so the hash of one record can seed the
 * next and a whole list can be folded into one value. Records that differ only in their space hash
 * alike, so equal hashes do not prove equal records.
 */
#pragma once
// The named inputs a shader resource group binds: buffers, images, unbounded
// arrays of both, samplers, loose constants and static samplers. Each record
// carries the input's name, kind and access, its array size or element
// stride, and the register and space it is bound to. Hashes cover the name's
// 32-bit hash and the fields listed per record; the space is in none of them.

#include <Lumora/RHI.Reflect/Handle.h>
#include <Lumora/RHI.Reflect/SamplerState.h>

#include <VqCore/Name/Name.h>

namespace VQ::RHI
{
    //! Stored as its number, like the other shader input enums.
    enum class ShaderInputBufferType : uint32_t
    {
        // Zero, so a value-initialised type reads as Unknown and not as a real kind. The rest
        // count up from here to 5; because the numbers are stored, inserting a kind in the middle
        // would change what existing data means.
        Unknown = 0,
        Constant,
        Structured,
        Typed,
        Raw,
        AccelerationStructure
    };
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(ShaderInputBufferType, "ShaderInputBufferType")

    enum class ShaderInputBufferAccess : uint32_t
    {
        // Zero means Constant here, so the descriptors set Read explicitly; value-initialising the
        // field would give Constant instead.
        Constant = 0,
        Read,
        ReadWrite
    };
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(ShaderInputBufferAccess, "ShaderInputBufferAccess")

    enum class ShaderInputImageType : uint32_t
    {
        Unknown = 0,
        Image1D,
        Image1DArray,
        Image2D,
        Image2DArray,
        Image2DMultisample,
        Image2DMultisampleArray,
        Image3D,
        ImageCube,
        ImageCubeArray,
        // Counts up to 10 from Unknown; a kind inserted above it would shift this stored number.
        SubpassInput
    };
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(ShaderInputImageType, "ShaderInputImageType")

    enum class ShaderInputImageAccess : uint32_t
    {
        Read = 0,
        ReadWrite
    };
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(ShaderInputImageAccess, "ShaderInputImageAccess")

    //! Texts for validation messages; empty, never null, for values without one.
    const char* GetShaderInputTypeName(ShaderInputBufferType type);
    const char* GetShaderInputTypeName(ShaderInputImageType type);
    // Overloads take the enum and not a number because the two access enums number their values
    // differently: 1 is Read for a buffer but ReadWrite for an image.
    const char* GetShaderInputAccessName(ShaderInputBufferAccess access);
    const char* GetShaderInputAccessName(ShaderInputImageAccess access);

    // Marks both registers and spaces as not assigned. Zero cannot serve, since slot 0 is a real
    // slot. Compare against it before doing arithmetic: adding 1 wraps it to 0, which looks like a
    // valid slot.
    inline constexpr uint32_t UndefinedRegisterSlot = 0xFFFFFFFF;

    struct ShaderInputBufferDescriptor
    {
        VQ_TYPE_INFO(ShaderInputBufferDescriptor, "{19D329BD-FCE7-43CC-A376-E2BD43EA5175}")
        //! The record and its index type.
        static void Reflect(VQ::ReflectContext* context);

        ShaderInputBufferDescriptor() = default;
        // Access comes before type here, while the fields are declared the other way round;
        // swapping those two fails to compile because they are different scoped enums. The last
        // four arguments are all uint32_t, so swapping any of them compiles silently.
        ShaderInputBufferDescriptor(const VQ::Name& name, ShaderInputBufferAccess access, ShaderInputBufferType type, uint32_t count,
            uint32_t strideSize, uint32_t registerId, uint32_t spaceId);

        // The name enters as its 32-bit hash, so two different names can in principle contribute
        // the same bits.
        HashValue64 GetHash(HashValue64 seed = 0) const;

        VQ::Name m_name;
        ShaderInputBufferType m_type = ShaderInputBufferType::Unknown;
        ShaderInputBufferAccess m_access = ShaderInputBufferAccess::Read;
        uint32_t m_count = 0;
        uint32_t m_strideSize = 0;
        uint32_t m_registerId = UndefinedRegisterSlot;
        uint32_t m_spaceId = UndefinedRegisterSlot;
    };

    struct ShaderInputImageDescriptor
    {
        VQ_TYPE_INFO(ShaderInputImageDescriptor, "{913DBF3C-5556-4524-B928-174A42516D31}")
        static void Reflect(VQ::ReflectContext* context);

        ShaderInputImageDescriptor() = default;
        // Same order as the buffer constructor but without a stride, so a call adapted from one
        // must drop that argument, or the register would land in the wrong place.
        ShaderInputImageDescriptor(const VQ::Name& name, ShaderInputImageAccess access, ShaderInputImageType type, uint32_t count,
            uint32_t registerId, uint32_t spaceId);

        HashValue64 GetHash(HashValue64 seed = 0) const;

        VQ::Name m_name;
        ShaderInputImageType m_type = ShaderInputImageType::Unknown;
        ShaderInputImageAccess m_access = ShaderInputImageAccess::Read;
        uint32_t m_count = 0;
        uint32_t m_registerId = UndefinedRegisterSlot;
        uint32_t m_spaceId = UndefinedRegisterSlot;
    };

    // Has no count, because the array's size is left open by the shader. This differs from a
    // bounded descriptor whose count is 0.
    struct ShaderInputBufferUnboundedArrayDescriptor
    {
        VQ_TYPE_INFO(ShaderInputBufferUnboundedArrayDescriptor, "{7B355E06-DABA-4F49-834E-DEA26691C8DF}")
        static void Reflect(VQ::ReflectContext* context);

        ShaderInputBufferUnboundedArrayDescriptor() = default;
        ShaderInputBufferUnboundedArrayDescriptor(const VQ::Name& name, ShaderInputBufferAccess access, ShaderInputBufferType type,
            uint32_t strideSize, uint32_t registerId, uint32_t spaceId);

        HashValue64 GetHash(HashValue64 seed = 0) const;

        VQ::Name m_name;
        ShaderInputBufferType m_type = ShaderInputBufferType::Unknown;
        ShaderInputBufferAccess m_access = ShaderInputBufferAccess::Read;
        uint32_t m_strideSize = 0;
        uint32_t m_registerId = UndefinedRegisterSlot;
        uint32_t m_spaceId = UndefinedRegisterSlot;
    };

    struct ShaderInputImageUnboundedArrayDescriptor
    {
        VQ_TYPE_INFO(ShaderInputImageUnboundedArrayDescriptor, "{943E4C4A-E5FE-4993-93D5-EFB67565284B}")
        static void Reflect(VQ::ReflectContext* context);

        ShaderInputImageUnboundedArrayDescriptor() = default;
        // With neither count nor stride, only the register and the space remain as plain numbers,
        // in that order.
        ShaderInputImageUnboundedArrayDescriptor(
            const VQ::Name& name, ShaderInputImageAccess access, ShaderInputImageType type, uint32_t registerId, uint32_t spaceId);

        HashValue64 GetHash(HashValue64 seed = 0) const;

        VQ::Name m_name;
        ShaderInputImageType m_type = ShaderInputImageType::Unknown;
        ShaderInputImageAccess m_access = ShaderInputImageAccess::Read;
        uint32_t m_registerId = UndefinedRegisterSlot;
        uint32_t m_spaceId = UndefinedRegisterSlot;
    };

    // Carries no filtering or addressing, only where the sampler binds and how many there are; the
    // static variant below holds the full state instead.
    struct ShaderInputSamplerDescriptor
    {
        VQ_TYPE_INFO(ShaderInputSamplerDescriptor, "{F42E989D-002E-42B3-A396-062CB0DB6644}")
        static void Reflect(VQ::ReflectContext* context);

        ShaderInputSamplerDescriptor() = default;
        ShaderInputSamplerDescriptor(const VQ::Name& name, uint32_t count, uint32_t registerId, uint32_t spaceId);

        HashValue64 GetHash(HashValue64 seed = 0) const;

        VQ::Name m_name;
        uint32_t m_count = 0;
        uint32_t m_registerId = UndefinedRegisterSlot;
        uint32_t m_spaceId = UndefinedRegisterSlot;
    };

    struct ShaderInputConstantDescriptor
    {
        VQ_TYPE_INFO(ShaderInputConstantDescriptor, "{C8DC7D2D-CCA0-45AD-9430-52C06B69325C}")
        static void Reflect(VQ::ReflectContext* context);

        ShaderInputConstantDescriptor() = default;
        // Offset comes before size, and both are bytes, not constants or registers.
        ShaderInputConstantDescriptor(
            const VQ::Name& name, uint32_t constantByteOffset, uint32_t constantByteCount, uint32_t registerId, uint32_t spaceId);

        HashValue64 GetHash(HashValue64 seed = 0) const;

        VQ::Name m_name;
        uint32_t m_constantByteOffset = 0; //!< in the group's constant data
        // Together with the offset this gives a half-open range: offset 16 and count 12 cover
        // bytes 16 to 27, and the next free byte is 28.
        uint32_t m_constantByteCount = 0;
        uint32_t m_registerId = UndefinedRegisterSlot;
        uint32_t m_spaceId = UndefinedRegisterSlot;
    };

    // Has no count: one record describes one sampler whose state is fixed in the description.
    struct ShaderInputStaticSamplerDescriptor
    {
        VQ_TYPE_INFO(ShaderInputStaticSamplerDescriptor, "{A4D3C5AC-1624-4F78-9543-0E37DC93F491}")
        static void Reflect(VQ::ReflectContext* context);

        ShaderInputStaticSamplerDescriptor() = default;
        ShaderInputStaticSamplerDescriptor(const VQ::Name& name, const SamplerState& samplerState, uint32_t registerId, uint32_t spaceId);

        HashValue64 GetHash(HashValue64 seed = 0) const;

        VQ::Name m_name;
        // Hashed by its bytes, so a field added to SamplerState must leave no padding; otherwise
        // equal states could hash differently. Left untouched, it is point filtering with wrapped
        // addressing.
        SamplerState m_samplerState;
        uint32_t m_registerId = UndefinedRegisterSlot;
        uint32_t m_spaceId = UndefinedRegisterSlot;
    };

    using ShaderInputBufferIndex = Handle<uint32_t, ShaderInputBufferDescriptor>;
    using ShaderInputImageIndex = Handle<uint32_t, ShaderInputImageDescriptor>;
    using ShaderInputBufferUnboundedArrayIndex = Handle<uint32_t, ShaderInputBufferUnboundedArrayDescriptor>;
    using ShaderInputImageUnboundedArrayIndex = Handle<uint32_t, ShaderInputImageUnboundedArrayDescriptor>;
    using ShaderInputSamplerIndex = Handle<uint32_t, ShaderInputSamplerDescriptor>;
    using ShaderInputConstantIndex = Handle<uint32_t, ShaderInputConstantDescriptor>;
    using ShaderInputStaticSamplerIndex = Handle<uint32_t, ShaderInputStaticSamplerDescriptor>;
} // namespace VQ::RHI
