/*
 * Ties a shader input's name to the index a ShaderResourceGroupLayout gives it, so that the name
 * is looked up once and the index reused. The state is the name, the index, its type and a flag
 * that a lookup was made; assigning or loading a name resets the last three. The Find methods ask
 * the layout on each call, while the ValidateOrFind methods ask it only when no lookup was made
 * yet. The typed getters look nothing up: they need an earlier successful lookup of the same type
 * and assert otherwise.
 */
#include <Lumora/RHI.Reflect/ShaderInputNameIndex.h>
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    namespace
    {
        //! Only the name is stored: a name loaded over one already looked up drops the index cached for the old
        //! name, which would otherwise be handed out for the new one.
        class ShaderInputNameIndexSerializationEvents : public VQ::Serialize::IEventHandler
        {
        public:
            // Reset leaves the name itself alone, so the freshly read name survives and only the
            // lookup state goes.
            void OnWriteEnd(void* classPtr) override { static_cast<ShaderInputNameIndex*>(classPtr)->Reset(); }
        };
    } // namespace

    void ShaderInputNameIndex::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The context is given only the address, so the handler is static and outlives this
            // call.
            static ShaderInputNameIndexSerializationEvents s_events;
            serializeContext->Class<ShaderInputNameIndex>()->Version(0)->EventHandler(&s_events)->Field("Name", &ShaderInputNameIndex::m_name);
        }
    }

    ShaderInputNameIndex::ShaderInputNameIndex()
        : m_initialized(0)
        , m_indexType(static_cast<uint16_t>(IndexType::Invalid))
    {
    }

    ShaderInputNameIndex::ShaderInputNameIndex(const VQ::Name& name)
        : ShaderInputNameIndex()
    {
        m_name = name;
    }

    ShaderInputNameIndex::ShaderInputNameIndex(const char* name)
        : ShaderInputNameIndex()
    {
        // A null pointer counts as no name and gives an empty Name, instead of being passed on to
        // the Name constructor.
        m_name = name ? VQ::Name(name) : VQ::Name();
    }

    ShaderInputNameIndex& ShaderInputNameIndex::operator=(const VQ::Name& name)
    {
        m_name = name;
        // Also drops the index when the same name is assigned again, so the next ValidateOrFind
        // call asks its layout.
        Reset();
        return *this;
    }

    ShaderInputNameIndex& ShaderInputNameIndex::operator=(const char* name)
    {
        // The conditional is evaluated first and its result assigned, so this goes through the
        // overload for VQ::Name, which does the reset.
        return *this = name ? VQ::Name(name) : VQ::Name();
    }

    void ShaderInputNameIndex::Reset()
    {
        m_index = NullIndex;
        m_initialized = 0;
        m_indexType = static_cast<uint16_t>(IndexType::Invalid);
    }

    // Sets the type and the looked-up flag but leaves the index as it was. Called on a freshly
    // reset object, it makes ValidateOrFind return false without asking the layout.
    void ShaderInputNameIndex::Initialize(IndexType indexType)
    {
        AssertHasName();
        m_initialized = 1;
        m_indexType = static_cast<uint16_t>(indexType);
    }

    template<class Index, class Lookup>
    Index ShaderInputNameIndex::Find(IndexType indexType, Lookup lookup)
    {
        AssertHasName();
        // The flag and type are stored before the lookup and stay when it fails, which is how
        // ValidateOrFind later knows that this name has already been searched for.
        m_initialized = 1;
        m_indexType = static_cast<uint16_t>(indexType);
        const Index index = lookup();
        // Overwrites any earlier result, even a valid index with an invalid one.
        m_index = index.GetIndex();
        return index;
    }

    template<class Lookup>
    bool ShaderInputNameIndex::ValidateOrFind(IndexType indexType, Lookup lookup)
    {
        // Three outcomes: a held index answers true; an earlier lookup without a result answers
        // false and is not repeated; a fresh name is looked up now. The layout is therefore
        // consulted only on first use, and trying a different one needs a Reset or a direct Find
        // call.
        if (IsValid())
        {
            return true;
        }
        if (m_initialized)
        {
            return false;
        }
        return lookup(indexType).IsValid();
    }

    ShaderInputBufferIndex ShaderInputNameIndex::FindBufferIndex(const ShaderResourceGroupLayout* layout)
    {
        return Find<ShaderInputBufferIndex>(IndexType::Buffer, [&] { return layout->FindShaderInputBufferIndex(m_name); });
    }

    ShaderInputImageIndex ShaderInputNameIndex::FindImageIndex(const ShaderResourceGroupLayout* layout)
    {
        return Find<ShaderInputImageIndex>(IndexType::Image, [&] { return layout->FindShaderInputImageIndex(m_name); });
    }

    ShaderInputSamplerIndex ShaderInputNameIndex::FindSamplerIndex(const ShaderResourceGroupLayout* layout)
    {
        return Find<ShaderInputSamplerIndex>(IndexType::Sampler, [&] { return layout->FindShaderInputSamplerIndex(m_name); });
    }

    ShaderInputConstantIndex ShaderInputNameIndex::FindConstantIndex(const ShaderResourceGroupLayout* layout)
    {
        return Find<ShaderInputConstantIndex>(IndexType::Constant, [&] { return layout->FindShaderInputConstantIndex(m_name); });
    }

    bool ShaderInputNameIndex::ValidateOrFindBufferIndex(const ShaderResourceGroupLayout* layout)
    {
        // The lambda ignores its argument because FindBufferIndex records the type itself. The
        // layout is touched only if ValidateOrFind runs the lambda.
        return ValidateOrFind(IndexType::Buffer, [&](IndexType) { return FindBufferIndex(layout); });
    }

    bool ShaderInputNameIndex::ValidateOrFindImageIndex(const ShaderResourceGroupLayout* layout)
    {
        return ValidateOrFind(IndexType::Image, [&](IndexType) { return FindImageIndex(layout); });
    }

    bool ShaderInputNameIndex::ValidateOrFindSamplerIndex(const ShaderResourceGroupLayout* layout)
    {
        return ValidateOrFind(IndexType::Sampler, [&](IndexType) { return FindSamplerIndex(layout); });
    }

    bool ShaderInputNameIndex::ValidateOrFindConstantIndex(const ShaderResourceGroupLayout* layout)
    {
        return ValidateOrFind(IndexType::Constant, [&](IndexType) { return FindConstantIndex(layout); });
    }

    // Returns the bare number without testing its type, so the caller must know which kind of
    // input it was found for.
    uint32_t ShaderInputNameIndex::GetIndex() const
    {
        AssertValid();
        return m_index;
    }

    // The message serves as a format string with the name as its single argument, so each message
    // needs exactly one %s.
    void ShaderInputNameIndex::AssertType(IndexType expected, const char* message) const
    {
        VQ_Assert(m_indexType == static_cast<uint16_t>(expected), message, m_name.GetCStr());
    }

    ShaderInputBufferIndex ShaderInputNameIndex::GetBufferIndex() const
    {
        // The type is checked before the index, so a mismatch is reported as such: after
        // FindImageIndex the stored type is Image, and this assert fires even when the index is
        // valid.
        AssertType(IndexType::Buffer, "ShaderInputNameIndex [%s] being cast as BufferIndex but is not of Buffer type!");
        AssertValid();
        return ShaderInputBufferIndex(m_index);
    }

    ShaderInputImageIndex ShaderInputNameIndex::GetImageIndex() const
    {
        AssertType(IndexType::Image, "ShaderInputNameIndex [%s] being cast as ImageIndex but is not of Image type!");
        AssertValid();
        return ShaderInputImageIndex(m_index);
    }

    ShaderInputSamplerIndex ShaderInputNameIndex::GetSamplerIndex() const
    {
        AssertType(IndexType::Sampler, "ShaderInputNameIndex [%s] being cast as SamplerIndex but is not of Sampler type!");
        AssertValid();
        return ShaderInputSamplerIndex(m_index);
    }

    ShaderInputConstantIndex ShaderInputNameIndex::GetConstantIndex() const
    {
        AssertType(IndexType::Constant, "ShaderInputNameIndex [%s] being cast as ConstantIndex but is not of Constant type!");
        AssertValid();
        return ShaderInputConstantIndex(m_index);
    }

    ShaderInputStaticSamplerIndex ShaderInputNameIndex::GetStaticSamplerIndex() const
    {
        AssertType(IndexType::Sampler, "ShaderInputNameIndex [%s] being cast as SamplerIndex but is not of Sampler type!");
        AssertValid();
        return ShaderInputStaticSamplerIndex(m_index);
    }

    // The reference is to the member, so it shows the next name assigned and must not outlive this
    // object.
    const VQ::Name& ShaderInputNameIndex::GetNameForDebug() const
    {
        VQ_Assert(HasName(), "GetNameForDebug() called on ShaderInputNameIndex that doesn't have a name set. Please initialize it with a name.");
        return m_name;
    }

    void ShaderInputNameIndex::AssertHasName() const
    {
        VQ_Assert(HasName(), "ShaderInputNameIndex does not have a valid Name. Please initialize with a valid Name.");
    }

    void ShaderInputNameIndex::AssertValid() const
    {
        VQ_Assert(IsValid(), "ShaderInputNameIndex [%s] does not have a valid index. Please initialize with the Shader Resource Group.",
            m_name.GetCStr());
    }

    void ShaderInputNameIndex::AssetInialized() const
    {
        VQ_Assert(IsInitialized(), "ShaderInputNameIndex [%s] has not been initialized. Please initialize with the Shader Resource Group.",
            m_name.GetCStr());
    }
} // namespace VQ::RHI
