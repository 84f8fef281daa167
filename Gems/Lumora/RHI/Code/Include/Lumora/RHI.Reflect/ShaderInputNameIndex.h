#pragma once
// A shader input known by name, resolved against a shader resource group
// layout the first time it is needed and cached with the kind of input it was
// looked up as. A failed lookup is remembered too, so a missing input costs
// one search. A cached index is never checked against another layout: Reset
// first to resolve against a new one.

#include <Lumora/RHI.Reflect/ShaderInputDescriptors.h>

#include <VqCore/Name/Name.h>

namespace VQ::RHI
{
    class ShaderResourceGroupLayout;

    class ShaderInputNameIndex
    {
    public:
        VQ_TYPE_INFO(ShaderInputNameIndex, "{1A9A92A7-9289-45E1-9EFE-D08257EF2BF1}")
        //! Only the name is stored.
        static void Reflect(VQ::ReflectContext* context);

        enum class IndexType : uint8_t
        {
            Buffer = 0,
            Image,
            Sampler,
            Constant,
            Invalid
        };

        ShaderInputNameIndex();
        ShaderInputNameIndex(const VQ::Name& name);
        //! A null text gives the empty name.
        ShaderInputNameIndex(const char* name);
        ShaderInputNameIndex& operator=(const VQ::Name& name);
        ShaderInputNameIndex& operator=(const char* name);

        //! Back to no lookup done; the name stays.
        void Reset();
        //! Marks the object looked up as the kind, without a lookup and without touching the index.
        void Initialize(IndexType indexType);

        // Always look up, store and return the result.
        ShaderInputBufferIndex FindBufferIndex(const ShaderResourceGroupLayout* layout);
        ShaderInputImageIndex FindImageIndex(const ShaderResourceGroupLayout* layout);
        ShaderInputSamplerIndex FindSamplerIndex(const ShaderResourceGroupLayout* layout);
        ShaderInputConstantIndex FindConstantIndex(const ShaderResourceGroupLayout* layout);

        // True with a cached index, false after a failed lookup, else look up once.
        bool ValidateOrFindBufferIndex(const ShaderResourceGroupLayout* layout);
        bool ValidateOrFindImageIndex(const ShaderResourceGroupLayout* layout);
        bool ValidateOrFindSamplerIndex(const ShaderResourceGroupLayout* layout);
        bool ValidateOrFindConstantIndex(const ShaderResourceGroupLayout* layout);

        bool IsValid() const { return m_index != NullIndex; }
        bool IsInitialized() const { return m_initialized; }
        bool HasName() const { return !m_name.IsEmpty(); }

        uint32_t GetIndex() const;
        //! Each asserts the kind it was looked up as, then validity, and returns the index as that kind.
        ShaderInputBufferIndex GetBufferIndex() const;
        ShaderInputImageIndex GetImageIndex() const;
        ShaderInputSamplerIndex GetSamplerIndex() const;
        ShaderInputConstantIndex GetConstantIndex() const;
        //! A static sampler is looked up as a sampler.
        ShaderInputStaticSamplerIndex GetStaticSamplerIndex() const;
        const VQ::Name& GetNameForDebug() const;

        void AssertHasName() const;
        void AssertValid() const;
        void AssetInialized() const;

    private:
        static constexpr uint32_t NullIndex = 0xFFFFFFFF;

        template<class Index, class Lookup>
        Index Find(IndexType indexType, Lookup lookup);
        template<class Lookup>
        bool ValidateOrFind(IndexType indexType, Lookup lookup);
        void AssertType(IndexType expected, const char* message) const;

        VQ::Name m_name;
        uint32_t m_index = NullIndex;
        uint16_t m_initialized : 1;
        uint16_t m_indexType : 8;
    };
} // namespace VQ::RHI
