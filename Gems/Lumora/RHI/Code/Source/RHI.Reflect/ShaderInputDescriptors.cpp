/*
 * Describes the inputs a shader can declare (buffers, images, unbounded arrays of both, samplers,
 * static samplers and constants) and gives each descriptor a constructor, registration for
 * serialization and a hash. The hashes are chained: a caller passes a seed, the name goes in
 * first, then the fields, and the result can seed the next descriptor, as
 * ShaderResourceGroupLayout::Finalize does over its lists. Free functions turn the type and access
 * enums into fixed text. The constructors only store their arguments; the layout sums the counts
 * and indexes the names when it is finalized.
 */
#include <Lumora/RHI.Reflect/HandleReflect.h>
#include <Lumora/RHI.Reflect/ShaderInputDescriptors.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <iterator>

namespace VQ::RHI
{
    namespace
    {
        // Folds the name in through its 32-bit GetHash value rather than its characters. The four
        // bytes of that value are hashed on top of the seed, the same width HashFields uses for
        // the other fields.
        HashValue64 HashName(const VQ::Name& name, HashValue64 seed)
        {
            const uint32_t nameHash = name.GetHash();
            return HashBytesOf(nameHash, seed);
        }

        //! Each field enters as its four bytes, in the order given.
        template<class... Fields>
        HashValue64 HashFields(HashValue64 seed, const Fields&... fields)
        {
            // Enums and integers alike must be exactly four bytes: adding a 64-bit field, or an
            // enum with a one-byte underlying type, to a GetHash call stops the build here instead
            // of changing how much is hashed.
            static_assert(((sizeof(Fields) == 4) && ...), "shader input fields are hashed as four bytes");
            // The comma fold below runs left to right and each step takes the previous hash as its
            // seed, so swapping two arguments in a call gives a different chain and, in general, a
            // different value.
            HashValue64 hash = seed;
            ((hash = HashBytesOf(fields, hash)), ...);
            return hash;
        }

        // Indexed by the numeric value of ShaderInputImageType, so the order must follow the enum:
        // value 3 gives "Image2D" and value 7 gives "Image3D". A new enum value needs its entry at
        // the matching place.
        constexpr const char* s_imageTypeNames[] = { "", "Image1D", "Image1DArray", "Image2D", "Image2DArray", "Image2DMultisample",
            "Image2DMultisampleArray", "Image3D", "ImageCube", "ImageCubeArray", "SubpassInput" };
    } // namespace

    // Returns string literals, which live for the whole program, so callers neither copy nor free
    // them. A value that matches no case gets the default literal, never a null pointer.
    const char* GetShaderInputTypeName(ShaderInputBufferType type)
    {
        switch (type)
        {
        case ShaderInputBufferType::Structured:
            return "Structured";
        case ShaderInputBufferType::Typed:
            return "Typed";
        case ShaderInputBufferType::Raw:
            return "Raw";
        case ShaderInputBufferType::AccelerationStructure:
            return "AccelerationStructure";
        default:
            return "";
        }
    }

    const char* GetShaderInputTypeName(ShaderInputImageType type)
    {
        // Compared as unsigned, so one test against the table size is enough. The table has 11
        // entries: 10 is the last value looked up, and 11 or more takes the fallback instead of
        // reading past the end.
        const uint32_t value = static_cast<uint32_t>(type);
        return value < std::size(s_imageTypeNames) ? s_imageTypeNames[value] : "";
    }

    // The text carries the resource kind as a prefix, so read access to a buffer and to an image
    // stay distinct: "BufferRead" here, "ImageRead" in the overload below.
    const char* GetShaderInputAccessName(ShaderInputBufferAccess access)
    {
        switch (access)
        {
        case ShaderInputBufferAccess::Constant:
            return "BufferConstant";
        case ShaderInputBufferAccess::Read:
            return "BufferRead";
        case ShaderInputBufferAccess::ReadWrite:
            return "BufferReadWrite";
        default:
            return "";
        }
    }

    const char* GetShaderInputAccessName(ShaderInputImageAccess access)
    {
        switch (access)
        {
        case ShaderInputImageAccess::Read:
            return "ImageRead";
        case ShaderInputImageAccess::ReadWrite:
            return "ImageReadWrite";
        default:
            return "";
        }
    }

    // The field strings are separate from the members they name, so a member can be renamed
    // without changing what is registered.
    void ShaderInputBufferDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderInputBufferDescriptor>()
                ->Version(5)
                ->Field("m_name", &ShaderInputBufferDescriptor::m_name)
                ->Field("m_type", &ShaderInputBufferDescriptor::m_type)
                ->Field("m_access", &ShaderInputBufferDescriptor::m_access)
                ->Field("m_count", &ShaderInputBufferDescriptor::m_count)
                ->Field("m_strideSize", &ShaderInputBufferDescriptor::m_strideSize)
                ->Field("m_registerId", &ShaderInputBufferDescriptor::m_registerId)
                ->Field("m_spaceId", &ShaderInputBufferDescriptor::m_spaceId);
        }
        // Outside the if: the index type that goes with this descriptor receives the context
        // whatever its kind. The other descriptors below follow the same pattern.
        ShaderInputBufferIndex::Reflect(context);
    }

    void ShaderInputImageDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderInputImageDescriptor>()
                ->Version(4)
                ->Field("m_name", &ShaderInputImageDescriptor::m_name)
                ->Field("m_type", &ShaderInputImageDescriptor::m_type)
                ->Field("m_access", &ShaderInputImageDescriptor::m_access)
                ->Field("m_count", &ShaderInputImageDescriptor::m_count)
                ->Field("m_registerId", &ShaderInputImageDescriptor::m_registerId)
                ->Field("m_spaceId", &ShaderInputImageDescriptor::m_spaceId);
        }
        ShaderInputImageIndex::Reflect(context);
    }

    // No count is registered: an unbounded array has no fixed length, which is also why the layout
    // builds no slot intervals for it.
    void ShaderInputBufferUnboundedArrayDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderInputBufferUnboundedArrayDescriptor>()
                ->Version(2)
                ->Field("m_name", &ShaderInputBufferUnboundedArrayDescriptor::m_name)
                ->Field("m_type", &ShaderInputBufferUnboundedArrayDescriptor::m_type)
                ->Field("m_access", &ShaderInputBufferUnboundedArrayDescriptor::m_access)
                ->Field("m_strideSize", &ShaderInputBufferUnboundedArrayDescriptor::m_strideSize)
                ->Field("m_registerId", &ShaderInputBufferUnboundedArrayDescriptor::m_registerId)
                ->Field("m_spaceId", &ShaderInputBufferUnboundedArrayDescriptor::m_spaceId);
        }
        ShaderInputBufferUnboundedArrayIndex::Reflect(context);
    }

    void ShaderInputImageUnboundedArrayDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderInputImageUnboundedArrayDescriptor>()
                ->Version(2)
                ->Field("m_name", &ShaderInputImageUnboundedArrayDescriptor::m_name)
                ->Field("m_type", &ShaderInputImageUnboundedArrayDescriptor::m_type)
                ->Field("m_access", &ShaderInputImageUnboundedArrayDescriptor::m_access)
                ->Field("m_registerId", &ShaderInputImageUnboundedArrayDescriptor::m_registerId)
                ->Field("m_spaceId", &ShaderInputImageUnboundedArrayDescriptor::m_spaceId);
        }
        ShaderInputImageUnboundedArrayIndex::Reflect(context);
    }

    void ShaderInputSamplerDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderInputSamplerDescriptor>()
                ->Version(4)
                ->Field("m_name", &ShaderInputSamplerDescriptor::m_name)
                ->Field("m_count", &ShaderInputSamplerDescriptor::m_count)
                ->Field("m_registerId", &ShaderInputSamplerDescriptor::m_registerId)
                ->Field("m_spaceId", &ShaderInputSamplerDescriptor::m_spaceId);
        }
        ShaderInputSamplerIndex::Reflect(context);
    }

    void ShaderInputConstantDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderInputConstantDescriptor>()
                ->Version(4)
                ->Field("m_name", &ShaderInputConstantDescriptor::m_name)
                ->Field("m_constantByteOffset", &ShaderInputConstantDescriptor::m_constantByteOffset)
                ->Field("m_constantByteCount", &ShaderInputConstantDescriptor::m_constantByteCount)
                ->Field("m_registerId", &ShaderInputConstantDescriptor::m_registerId)
                ->Field("m_spaceId", &ShaderInputConstantDescriptor::m_spaceId);
        }
        ShaderInputConstantIndex::Reflect(context);
    }

    void ShaderInputStaticSamplerDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderInputStaticSamplerDescriptor>()
                ->Version(2)
                ->Field("m_name", &ShaderInputStaticSamplerDescriptor::m_name)
                ->Field("m_samplerState", &ShaderInputStaticSamplerDescriptor::m_samplerState)
                ->Field("m_registerId", &ShaderInputStaticSamplerDescriptor::m_registerId)
                ->Field("m_spaceId", &ShaderInputStaticSamplerDescriptor::m_spaceId);
        }
        ShaderInputStaticSamplerIndex::Reflect(context);
    }

    // Takes access before type, while the registered fields list type first. The two enums are
    // distinct types, so the compiler rejects a swapped pair; the four trailing integers depend on
    // the caller keeping the order count, stride, register, space.
    ShaderInputBufferDescriptor::ShaderInputBufferDescriptor(const VQ::Name& name, ShaderInputBufferAccess access, ShaderInputBufferType type,
        uint32_t count, uint32_t strideSize, uint32_t registerId, uint32_t spaceId)
        : m_name(name)
        , m_type(type)
        , m_access(access)
        , m_count(count)
        , m_strideSize(strideSize)
        , m_registerId(registerId)
        , m_spaceId(spaceId)
    {
    }

    // Equal fields under an equal seed give an equal hash. The seed lets the caller fold this
    // descriptor into a running hash, so the result also depends on what was hashed before it.
    HashValue64 ShaderInputBufferDescriptor::GetHash(HashValue64 seed) const
    {
        return HashFields(HashName(m_name, seed), m_access, m_type, m_count, m_strideSize, m_registerId);
    }

    ShaderInputImageDescriptor::ShaderInputImageDescriptor(const VQ::Name& name, ShaderInputImageAccess access, ShaderInputImageType type,
        uint32_t count, uint32_t registerId, uint32_t spaceId)
        : m_name(name)
        , m_type(type)
        , m_access(access)
        , m_count(count)
        , m_registerId(registerId)
        , m_spaceId(spaceId)
    {
    }

    // Same chain as for buffers but without a stride, which an image descriptor does not hold.
    HashValue64 ShaderInputImageDescriptor::GetHash(HashValue64 seed) const
    {
        return HashFields(HashName(m_name, seed), m_access, m_type, m_count, m_registerId);
    }

    ShaderInputBufferUnboundedArrayDescriptor::ShaderInputBufferUnboundedArrayDescriptor(const VQ::Name& name, ShaderInputBufferAccess access,
        ShaderInputBufferType type, uint32_t strideSize, uint32_t registerId, uint32_t spaceId)
        : m_name(name)
        , m_type(type)
        , m_access(access)
        , m_strideSize(strideSize)
        , m_registerId(registerId)
        , m_spaceId(spaceId)
    {
    }

    HashValue64 ShaderInputBufferUnboundedArrayDescriptor::GetHash(HashValue64 seed) const
    {
        return HashFields(HashName(m_name, seed), m_access, m_type, m_strideSize, m_registerId);
    }

    ShaderInputImageUnboundedArrayDescriptor::ShaderInputImageUnboundedArrayDescriptor(
        const VQ::Name& name, ShaderInputImageAccess access, ShaderInputImageType type, uint32_t registerId, uint32_t spaceId)
        : m_name(name)
        , m_type(type)
        , m_access(access)
        , m_registerId(registerId)
        , m_spaceId(spaceId)
    {
    }

    // Neither count nor stride enters here, since this descriptor holds neither.
    HashValue64 ShaderInputImageUnboundedArrayDescriptor::GetHash(HashValue64 seed) const
    {
        return HashFields(HashName(m_name, seed), m_access, m_type, m_registerId);
    }

    // The count is the number of consecutive slots the sampler takes when the layout is finalized:
    // with 4 slots taken before it and a count of 3, its interval runs from 4 to 7, end excluded.
    ShaderInputSamplerDescriptor::ShaderInputSamplerDescriptor(const VQ::Name& name, uint32_t count, uint32_t registerId, uint32_t spaceId)
        : m_name(name)
        , m_count(count)
        , m_registerId(registerId)
        , m_spaceId(spaceId)
    {
    }

    HashValue64 ShaderInputSamplerDescriptor::GetHash(HashValue64 seed) const
    {
        return HashFields(HashName(m_name, seed), m_count, m_registerId);
    }

    // Offset and size are given in bytes by the caller and stored as they are: an offset of 16
    // with a count of 12 describes bytes 16 to 27.
    ShaderInputConstantDescriptor::ShaderInputConstantDescriptor(
        const VQ::Name& name, uint32_t constantByteOffset, uint32_t constantByteCount, uint32_t registerId, uint32_t spaceId)
        : m_name(name)
        , m_constantByteOffset(constantByteOffset)
        , m_constantByteCount(constantByteCount)
        , m_registerId(registerId)
        , m_spaceId(spaceId)
    {
    }

    // The byte range enters the hash, so moving a constant feeds in different data even when its
    // name and size stay the same.
    HashValue64 ShaderInputConstantDescriptor::GetHash(HashValue64 seed) const
    {
        return HashFields(HashName(m_name, seed), m_constantByteOffset, m_constantByteCount, m_registerId);
    }

    ShaderInputStaticSamplerDescriptor::ShaderInputStaticSamplerDescriptor(
        const VQ::Name& name, const SamplerState& samplerState, uint32_t registerId, uint32_t spaceId)
        : m_name(name)
        , m_samplerState(samplerState)
        , m_registerId(registerId)
        , m_spaceId(spaceId)
    {
    }

    HashValue64 ShaderInputStaticSamplerDescriptor::GetHash(HashValue64 seed) const
    {
        // The sampler state adds itself through its own GetHash, seeded with the name's hash, and
        // that result seeds HashFields. The chain is thus name, state, register, and the state
        // does not go through the four-byte check.
        return HashFields(m_samplerState.GetHash(HashName(m_name, seed)), m_registerId);
    }
} // namespace VQ::RHI
