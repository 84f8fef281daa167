/*
 * Builds the layout of a shader resource group: which inputs it has, at which index and slots, and
 * under which hash it is known. Inputs, binding slot and fallback are collected first; Finalize
 * then builds name maps, slot intervals and group sizes, and writes the hash last. From then on
 * changes are refused until Clear. Constants live in a separate ConstantsLayout, to which the
 * constant methods forward. Finding an input by name yields an index, which the getters and access
 * checks take. The finished state is serialized too, so a layout stored after Finalize is loaded
 * ready for use.
 */
#include <Lumora/RHI.Reflect/NameIdReflectionMapReflect.h>
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    namespace
    {
        constexpr const char* LayoutWindow = "ShaderResourceGroupLayout";

        //! The element at an index the caller vouches for; a bad one is reported and answered with a default.
        template<class Descriptor>
        const Descriptor& ElementAt(const VQStd::vector<Descriptor>& list, uint32_t index)
        {
            // Serves both input lists and interval lists. The intervals are built in Finalize, so
            // asking a new layout for one earlier takes the failing path below.
            if (index < list.size())
            {
                return list[index];
            }
            VQ_Assert(false, "VQStd::vector<>::at - position is out of range");
            // Static because a reference is returned, and a local would be gone by then. There is
            // one shared default per element type, created on the first bad index.
            static const Descriptor s_default;
            return s_default;
        }

        //! A stored layout is read back as it was written: its name maps may give a position past the inputs of their
        //! kind, or at another input, where a group's data would be written for an input the layout does not hold.
        template<class Index, class Descriptor>
        Index FindHeld(const NameIdReflectionMap<Index>& map, const VQStd::vector<Descriptor>& inputs, const VQ::Name& name)
        {
            // The position from the map counts only if it is valid, lies within the list and leads
            // to an input of the same name, tested in that order so that the list is not read out
            // of range. With three inputs, position 3 gives an invalid index, and so does position
            // 1 when inputs[1] has another name.
            const Index index = map.Find(name);
            return index.IsValid() && index.GetIndex() < inputs.size() && inputs[index.GetIndex()].m_name == name ? index : Index();
        }

        template<class Descriptor>
        bool ValidateCountedAccess(const char* kind, const VQStd::vector<Descriptor>& inputs, uint32_t index, uint32_t arrayIndex)
        {
            // With validation switched off the inputs are not examined and the answer is true.
            if (!Validation::s_isEnabled)
            {
                return true;
            }
            // Must come before the reference is taken below, which needs an index inside the list.
            if (index >= inputs.size())
            {
                VQ_Assert(false, "%s Input index '%d' out of range [0,%d).", kind, static_cast<int>(index), static_cast<int>(inputs.size()));
                return false;
            }
            const Descriptor& input = inputs[index];
            // An input with an m_count of 4 accepts array indices 0 to 3 and refuses 4; one with
            // an m_count of 0 refuses every index.
            if (arrayIndex >= input.m_count)
            {
                VQ_Assert(false, "%s Input '%s[%d]': Array index '%d' out of range [0,%d).", kind, input.m_name.GetCStr(),
                    static_cast<int>(input.m_count), static_cast<int>(arrayIndex), static_cast<int>(input.m_count));
                return false;
            }
            return true;
        }

        template<class Descriptor>
        bool ValidateUnboundedAccess(const char* kind, const VQStd::vector<Descriptor>& inputs, uint32_t index)
        {
            // Only the position in the list is checked: an unbounded array descriptor has no
            // m_count to hold an array index against.
            if (Validation::s_isEnabled && index >= inputs.size())
            {
                VQ_Assert(false, "%s Input index '%d' out of range [0,%d).", kind, static_cast<int>(index), static_cast<int>(inputs.size()));
                return false;
            }
            return true;
        }

        // Each descriptor is seeded with the result of the one before, so the order of the list
        // counts. An empty list returns the hash it was given.
        template<class Descriptor>
        HashValue64 HashList(const VQStd::vector<Descriptor>& list, HashValue64 hash)
        {
            for (const Descriptor& descriptor : list)
            {
                hash = descriptor.GetHash(hash);
            }
            return hash;
        }
    } // namespace

    //! Stored data may hold no constants layout (JSON reads a null pointer as null), while every constant query
    //! goes through it: a layout read without one gets an empty one, as a new layout has.
    class ShaderResourceGroupLayoutSerializationEvents : public VQ::Serialize::IEventHandler
    {
    public:
        // Both events lead to the same repair, which does nothing when a constants layout is
        // present, so it does not matter if both fire for one object.
        void OnWriteEnd(void* classPtr) override { RestoreConstantsLayout(classPtr); }
        void OnLoaded(void* classPtr) override { RestoreConstantsLayout(classPtr); }

    private:
        static void RestoreConstantsLayout(void* classPtr)
        {
            auto* layout = static_cast<ShaderResourceGroupLayout*>(classPtr);
            if (!layout->m_constantsDataLayout)
            {
                layout->m_constantsDataLayout = ConstantsLayout::Create();
            }
        }
    };

    void ShaderResourceGroupLayout::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            using L = ShaderResourceGroupLayout;
            static ShaderResourceGroupLayoutSerializationEvents s_events;
            // The results of Finalize (maps, intervals, sizes, hash) are stored next to the
            // inputs, so a layout saved after Finalize comes back with its hash set and Finalize
            // returns at once. The fallback's name is not among the fields; stored instead are the
            // key size and the constant index the name was resolved to.
            serializeContext->Class<L>()
                ->Version(8)
                ->EventHandler(&s_events)
                ->Field("m_name", &L::m_name)
                ->Field("m_vqslFileOfOrigin", &L::m_vqslFileOfOrigin)
                ->Field("m_staticSamplers", &L::m_staticSamplers)
                ->Field("m_inputsForBuffers", &L::m_inputsForBuffers)
                ->Field("m_inputsForImages", &L::m_inputsForImages)
                ->Field("m_inputsForBufferUnboundedArrays", &L::m_inputsForBufferUnboundedArrays)
                ->Field("m_inputsForImageUnboundedArrays", &L::m_inputsForImageUnboundedArrays)
                ->Field("m_inputsForSamplers", &L::m_inputsForSamplers)
                ->Field("m_intervalsForBuffers", &L::m_intervalsForBuffers)
                ->Field("m_intervalsForImages", &L::m_intervalsForImages)
                ->Field("m_intervalsForSamplers", &L::m_intervalsForSamplers)
                ->Field("m_groupSizeForBuffers", &L::m_groupSizeForBuffers)
                ->Field("m_groupSizeForImages", &L::m_groupSizeForImages)
                ->Field("m_groupSizeForBufferUnboundedArrays", &L::m_groupSizeForBufferUnboundedArrays)
                ->Field("m_groupSizeForImageUnboundedArrays", &L::m_groupSizeForImageUnboundedArrays)
                ->Field("m_groupSizeForSamplers", &L::m_groupSizeForSamplers)
                ->Field("m_idReflectionForBuffers", &L::m_idReflectionForBuffers)
                ->Field("m_idReflectionForImages", &L::m_idReflectionForImages)
                ->Field("m_idReflectionForBufferUnboundedArrays", &L::m_idReflectionForBufferUnboundedArrays)
                ->Field("m_idReflectionForImageUnboundedArrays", &L::m_idReflectionForImageUnboundedArrays)
                ->Field("m_idReflectionForSamplers", &L::m_idReflectionForSamplers)
                ->Field("m_constantsDataLayout", &L::m_constantsDataLayout)
                ->Field("m_bindingSlot", &L::m_bindingSlot)
                ->Field("m_shaderVariantKeyFallbackSize", &L::m_shaderVariantKeyFallbackSize)
                ->Field("m_shaderVariantKeyFallbackConstantIndex", &L::m_shaderVariantKeyFallbackConstantIndex)
                ->Field("m_hash", &L::m_hash);
        }
        // Called for any context, outside the if. These are the types of the binding slot and of
        // the five name maps registered above.
        Handle<uint32_t>::Reflect(context);
        NameIdReflectionMap<ShaderInputBufferIndex>::Reflect(context);
        NameIdReflectionMap<ShaderInputImageIndex>::Reflect(context);
        NameIdReflectionMap<ShaderInputBufferUnboundedArrayIndex>::Reflect(context);
        NameIdReflectionMap<ShaderInputImageUnboundedArrayIndex>::Reflect(context);
        NameIdReflectionMap<ShaderInputSamplerIndex>::Reflect(context);
    }

    // The new object goes straight into an intrusive_ptr, so the reference count governs its
    // lifetime from the start.
    VQStd::intrusive_ptr<ShaderResourceGroupLayout> ShaderResourceGroupLayout::Create()
    {
        return VQStd::intrusive_ptr<ShaderResourceGroupLayout>(new ShaderResourceGroupLayout());
    }

    // The constants layout exists from construction on, because the constant methods dereference
    // it without testing for null.
    ShaderResourceGroupLayout::ShaderResourceGroupLayout()
        : m_constantsDataLayout(ConstantsLayout::Create())
    {
    }

    // Returns true when the caller must stop, after reporting the attempt. The methods that add
    // inputs or set the slot or the fallback call it before they touch a member.
    bool ShaderResourceGroupLayout::RefuseChangeWhenFinalized() const
    {
        // Shared read-only once finalized, and known by its hash to pools, groups and pipeline caches: a change
        // taken now would be in no map, interval or size, and the hash would still name the layout before it.
        if (IsFinalized())
        {
            VQ_Error(LayoutWindow, false, "The layout '%s' is finalized: clear it before changing its inputs, slot or fallback.", m_name.GetCStr());
            return true;
        }
        return false;
    }

    // Static samplers go into the list and the hash only: Finalize gives them no name map, slot
    // interval or group size.
    void ShaderResourceGroupLayout::AddStaticSampler(const ShaderInputStaticSamplerDescriptor& sampler)
    {
        if (RefuseChangeWhenFinalized())
        {
            return;
        }
        m_staticSamplers.push_back(sampler);
    }

    // The place in the list becomes the input's index when Finalize fills the map: the first
    // buffer added gets 0, the second 1. The order of the calls therefore shapes both the indices
    // and the hash.
    void ShaderResourceGroupLayout::AddShaderInput(const ShaderInputBufferDescriptor& buffer)
    {
        if (RefuseChangeWhenFinalized())
        {
            return;
        }
        m_inputsForBuffers.push_back(buffer);
    }

    void ShaderResourceGroupLayout::AddShaderInput(const ShaderInputImageDescriptor& image)
    {
        if (RefuseChangeWhenFinalized())
        {
            return;
        }
        m_inputsForImages.push_back(image);
    }

    void ShaderResourceGroupLayout::AddShaderInput(const ShaderInputBufferUnboundedArrayDescriptor& bufferUnboundedArray)
    {
        if (RefuseChangeWhenFinalized())
        {
            return;
        }
        m_inputsForBufferUnboundedArrays.push_back(bufferUnboundedArray);
    }

    // Each kind of input is numbered on its own, so an unbounded image array and a plain image can
    // both have index 0; the separate index types keep them apart.
    void ShaderResourceGroupLayout::AddShaderInput(const ShaderInputImageUnboundedArrayDescriptor& imageUnboundedArray)
    {
        if (RefuseChangeWhenFinalized())
        {
            return;
        }
        m_inputsForImageUnboundedArrays.push_back(imageUnboundedArray);
    }

    void ShaderResourceGroupLayout::AddShaderInput(const ShaderInputSamplerDescriptor& sampler)
    {
        if (RefuseChangeWhenFinalized())
        {
            return;
        }
        m_inputsForSamplers.push_back(sampler);
    }

    // Constants are handed to the ConstantsLayout, which is finalized as the last step of the
    // chain in Finalize.
    void ShaderResourceGroupLayout::AddShaderInput(const ShaderInputConstantDescriptor& constant)
    {
        if (RefuseChangeWhenFinalized())
        {
            return;
        }
        m_constantsDataLayout->AddShaderInput(constant);
    }

    // The range is tested in Finalize, not here, so a slot that is too large shows up as a failed
    // Finalize.
    void ShaderResourceGroupLayout::SetBindingSlot(uint32_t bindingSlot)
    {
        if (RefuseChangeWhenFinalized())
        {
            return;
        }
        m_bindingSlot = Handle<uint32_t>(bindingSlot);
    }

    // The name is only remembered here and resolved to a constant index in Finalize, so the
    // constant it refers to may be added after this call.
    void ShaderResourceGroupLayout::SetShaderVariantKeyFallback(const VQ::Name& name, uint32_t bitSize)
    {
        if (RefuseChangeWhenFinalized())
        {
            return;
        }
        if (Validation::s_isEnabled)
        {
            VQ_Assert(bitSize > 0, "ShaderVariant fallback must have positive key size!");
            VQ_Assert(!name.IsEmpty(), "ShaderVariant fallback must have a valid attribute name!");
        }
        m_shaderVariantKeyFallbackName = name;
        m_shaderVariantKeyFallbackSize = bitSize;
    }

    // Turns one list of inputs into its name map, slot intervals and group size. Inputs take their
    // slots back to back in list order: counts of 2, 1 and 4 give the intervals 0 to 2, 2 to 3 and
    // 3 to 7, end excluded, and a group size of 7. Kinds without m_count come with null intervals,
    // and their group size is the number of inputs. On failure the map and intervals may be partly
    // filled, and Finalize clears them.
    template<class Descriptor, class Index>
    bool ShaderResourceGroupLayout::FinalizeKind(
        const VQStd::vector<Descriptor>& inputs, NameIdReflectionMap<Index>& map, VQStd::vector<Interval>* intervals, uint32_t& groupSize)
    {
        map.Reserve(inputs.size());
        if (intervals)
        {
            intervals->reserve(inputs.size());
        }
        uint32_t total = 0;
        for (std::size_t i = 0; i < inputs.size(); ++i)
        {
            if (!map.Insert(inputs[i].m_name, Index(i)))
            {
                return false;
            }
            // Compiled only for descriptors with an m_count member. The intervals pointer is used
            // here without a test, so a caller with such a kind must pass one.
            if constexpr (requires { inputs[i].m_count; })
            {
                // Slot positions are 32-bit: a sum past that would wrap the intervals and the group size.
                if (inputs[i].m_count > 0xFFFFFFFFu - total)
                {
                    // With total at 4294967290, a count of 5 still fits, while 6 exceeds the
                    // remaining 5 and ends here. Comparing with the remainder keeps the test
                    // itself from wrapping.
                    VQ_Error(LayoutWindow, false, "Shader input '%s' takes the slots of the group past 4294967295.", inputs[i].m_name.GetCStr());
                    return false;
                }
                // Recorded before total moves on, as total is still the first slot of this input.
                // A count of 0 gives an empty interval and uses no slot.
                intervals->emplace_back(total, total + inputs[i].m_count);
                total += inputs[i].m_count;
            }
        }
        groupSize = intervals ? total : static_cast<uint32_t>(inputs.size());
        return true;
    }

    bool ShaderResourceGroupLayout::Finalize()
    {
        // A second call does no work. The same goes for a loaded layout whose stored hash is not
        // zero.
        if (m_hash != 0)
        {
            return true;
        }
        if (m_bindingSlot.IsNull())
        {
            VQ_Error(LayoutWindow, false, "You must supply a valid binding slot to ShaderResourceGroupLayoutDescriptor.");
            // Failure empties the layout, inputs included: before trying again, the caller has to
            // add the inputs and set the slot anew.
            Clear();
            return false;
        }
        // Comes after the null test, since it reads the index. The slot must be below the limit:
        // were the limit 8, slots 0 to 7 would pass and 8 would fail.
        if (m_bindingSlot.GetIndex() >= MaxShaderResourceGroupCount)
        {
            VQ_Error(LayoutWindow, false, "Binding index (%d) must be less than the maximum number of allowed shader resource groups (%d)",
                static_cast<int>(m_bindingSlot.GetIndex()), static_cast<int>(MaxShaderResourceGroupCount));
            Clear();
            return false;
        }
        // The chain stops at the first step that fails, so earlier maps may be complete while
        // later ones are untouched; Clear below resets them alike. The unbounded kinds pass
        // nullptr because they have no counts to lay out.
        const bool built = FinalizeKind(m_inputsForBuffers, m_idReflectionForBuffers, &m_intervalsForBuffers, m_groupSizeForBuffers) &&
            FinalizeKind(m_inputsForImages, m_idReflectionForImages, &m_intervalsForImages, m_groupSizeForImages) &&
            FinalizeKind(m_inputsForBufferUnboundedArrays, m_idReflectionForBufferUnboundedArrays, nullptr, m_groupSizeForBufferUnboundedArrays) &&
            FinalizeKind(m_inputsForImageUnboundedArrays, m_idReflectionForImageUnboundedArrays, nullptr, m_groupSizeForImageUnboundedArrays) &&
            FinalizeKind(m_inputsForSamplers, m_idReflectionForSamplers, &m_intervalsForSamplers, m_groupSizeForSamplers) &&
            m_constantsDataLayout->Finalize();
        if (!built)
        {
            Clear();
            return false;
        }

        // Comes after the constants layout is finalized, since that layout answers the lookup, and
        // before the hash, which includes the index found. With no fallback name the step is
        // skipped and the index keeps the value it had.
        if (!m_shaderVariantKeyFallbackName.IsEmpty())
        {
            m_shaderVariantKeyFallbackConstantIndex = FindShaderInputConstantIndex(m_shaderVariantKeyFallbackName);
            if (Validation::s_isEnabled)
            {
                VQ_Assert(m_shaderVariantKeyFallbackConstantIndex.IsValid(), "Failed to find a valid ShaderVariantKey fallback constant index!");
            }
        }

        // Each step seeds the next, so the order of these lines is part of the value: reordering
        // them would give unchanged layouts a hash that no longer matches one already stored. The
        // layout's name and file of origin do not enter, so layouts that differ only in those
        // share a hash.
        HashValue64 hash = 0;
        hash = HashList(m_staticSamplers, hash);
        hash = HashList(m_inputsForBuffers, hash);
        hash = HashList(m_inputsForImages, hash);
        hash = HashList(m_inputsForBufferUnboundedArrays, hash);
        hash = HashList(m_inputsForImageUnboundedArrays, hash);
        hash = HashList(m_inputsForSamplers, hash);
        hash = HashBytesOf(m_constantsDataLayout->GetHash(), hash);
        hash = HashBytesOf(m_bindingSlot.GetIndex(), hash);
        hash = HashBytesOf(m_shaderVariantKeyFallbackSize, hash);
        hash = HashBytesOf(m_shaderVariantKeyFallbackConstantIndex.GetIndex(), hash);
        // Written last: the test at the top takes a non-zero m_hash as finalized, so it must not
        // be set while a step can still fail.
        m_hash = hash;
        return true;
    }

    // Returns the layout to collecting inputs. It is also the clean-up for a Finalize that fails
    // midway, so it has to cover the maps, intervals and sizes as well as the inputs.
    void ShaderResourceGroupLayout::Clear()
    {
        m_staticSamplers.clear();
        m_inputsForBuffers.clear();
        m_inputsForImages.clear();
        m_inputsForSamplers.clear();
        m_inputsForBufferUnboundedArrays.clear();
        m_inputsForImageUnboundedArrays.clear();
        m_intervalsForBuffers.clear();
        m_intervalsForImages.clear();
        m_intervalsForSamplers.clear();
        m_idReflectionForBuffers.Clear();
        m_idReflectionForImages.Clear();
        m_idReflectionForBufferUnboundedArrays.Clear();
        m_idReflectionForImageUnboundedArrays.Clear();
        m_idReflectionForSamplers.Clear();
        m_groupSizeForBuffers = 0;
        m_groupSizeForImages = 0;
        m_groupSizeForBufferUnboundedArrays = 0;
        m_groupSizeForImageUnboundedArrays = 0;
        m_groupSizeForSamplers = 0;
        // The ConstantsLayout object is kept and only emptied, so it is there for the constants
        // added next.
        if (m_constantsDataLayout)
        {
            m_constantsDataLayout->Clear();
        }
        // The slot is dropped too: Finalize fails until SetBindingSlot is called again.
        m_bindingSlot.Reset();
        m_hash = 0;
    }

    // The maps are filled by Finalize or by loading, so inputs added since are not found before
    // then. A name that is not held gives an invalid index, which the caller has to test.
    ShaderInputBufferIndex ShaderResourceGroupLayout::FindShaderInputBufferIndex(const VQ::Name& name) const
    {
        return FindHeld(m_idReflectionForBuffers, m_inputsForBuffers, name);
    }

    ShaderInputImageIndex ShaderResourceGroupLayout::FindShaderInputImageIndex(const VQ::Name& name) const
    {
        return FindHeld(m_idReflectionForImages, m_inputsForImages, name);
    }

    ShaderInputSamplerIndex ShaderResourceGroupLayout::FindShaderInputSamplerIndex(const VQ::Name& name) const
    {
        return FindHeld(m_idReflectionForSamplers, m_inputsForSamplers, name);
    }

    ShaderInputBufferUnboundedArrayIndex ShaderResourceGroupLayout::FindShaderInputBufferUnboundedArrayIndex(const VQ::Name& name) const
    {
        return FindHeld(m_idReflectionForBufferUnboundedArrays, m_inputsForBufferUnboundedArrays, name);
    }

    ShaderInputImageUnboundedArrayIndex ShaderResourceGroupLayout::FindShaderInputImageUnboundedArrayIndex(const VQ::Name& name) const
    {
        return FindHeld(m_idReflectionForImageUnboundedArrays, m_inputsForImageUnboundedArrays, name);
    }

    // Does not use FindHeld: this class keeps no name map for constants, and the ConstantsLayout
    // does the lookup.
    ShaderInputConstantIndex ShaderResourceGroupLayout::FindShaderInputConstantIndex(const VQ::Name& name) const
    {
        return m_constantsDataLayout->FindShaderInputIndex(name);
    }

    // The reference points into the input list, so it holds only until Clear or, before Finalize,
    // until another buffer is added and the vector may reallocate.
    const ShaderInputBufferDescriptor& ShaderResourceGroupLayout::GetShaderInput(ShaderInputBufferIndex index) const
    {
        return ElementAt(m_inputsForBuffers, index.GetIndex());
    }

    const ShaderInputImageDescriptor& ShaderResourceGroupLayout::GetShaderInput(ShaderInputImageIndex index) const
    {
        return ElementAt(m_inputsForImages, index.GetIndex());
    }

    const ShaderInputSamplerDescriptor& ShaderResourceGroupLayout::GetShaderInput(ShaderInputSamplerIndex index) const
    {
        return ElementAt(m_inputsForSamplers, index.GetIndex());
    }

    const ShaderInputBufferUnboundedArrayDescriptor& ShaderResourceGroupLayout::GetShaderInput(ShaderInputBufferUnboundedArrayIndex index) const
    {
        return ElementAt(m_inputsForBufferUnboundedArrays, index.GetIndex());
    }

    const ShaderInputImageUnboundedArrayDescriptor& ShaderResourceGroupLayout::GetShaderInput(ShaderInputImageUnboundedArrayIndex index) const
    {
        return ElementAt(m_inputsForImageUnboundedArrays, index.GetIndex());
    }

    const ShaderInputConstantDescriptor& ShaderResourceGroupLayout::GetShaderInput(ShaderInputConstantIndex index) const
    {
        return m_constantsDataLayout->GetShaderInput(index);
    }

    // The span does not own the constants, so it must not be kept past a change to them.
    std::span<const ShaderInputConstantDescriptor> ShaderResourceGroupLayout::GetShaderInputListForConstants() const
    {
        return m_constantsDataLayout->GetShaderInputList();
    }

    // The index is the position in the list, the interval the slots taken: with two buffers of
    // counts 2 and 1, index 1 gives 2 to 3. The copy stays usable after Clear. Unbounded arrays
    // have no such overload because no intervals are built for them.
    Interval ShaderResourceGroupLayout::GetGroupInterval(ShaderInputBufferIndex index) const
    {
        return ElementAt(m_intervalsForBuffers, index.GetIndex());
    }

    Interval ShaderResourceGroupLayout::GetGroupInterval(ShaderInputImageIndex index) const
    {
        return ElementAt(m_intervalsForImages, index.GetIndex());
    }

    Interval ShaderResourceGroupLayout::GetGroupInterval(ShaderInputSamplerIndex index) const
    {
        return ElementAt(m_intervalsForSamplers, index.GetIndex());
    }

    Interval ShaderResourceGroupLayout::GetConstantInterval(ShaderInputConstantIndex index) const
    {
        return m_constantsDataLayout->GetInterval(index);
    }

    uint32_t ShaderResourceGroupLayout::GetConstantDataSize() const
    {
        return m_constantsDataLayout->GetDataSize();
    }

    uint32_t ShaderResourceGroupLayout::GetBindingSlot() const
    {
        // The result of the check is not used: a call in the wrong state is reported, and the
        // stored slot is still what gets returned.
        ValidateFinalizeState(ValidateFinalizeStateExpect::Finalized);
        return m_bindingSlot.GetIndex();
    }

    // Meaningful after Finalize only; Clear sets the value back to 0.
    HashValue64 ShaderResourceGroupLayout::GetHash() const
    {
        ValidateFinalizeState(ValidateFinalizeStateExpect::Finalized);
        return m_hash;
    }

    // The index type picks the list to check, and the string only names the kind in the message.
    bool ShaderResourceGroupLayout::ValidateAccess(ShaderInputBufferIndex index, uint32_t arrayIndex) const
    {
        return ValidateCountedAccess("Buffer", m_inputsForBuffers, index.GetIndex(), arrayIndex);
    }

    bool ShaderResourceGroupLayout::ValidateAccess(ShaderInputImageIndex index, uint32_t arrayIndex) const
    {
        return ValidateCountedAccess("Image", m_inputsForImages, index.GetIndex(), arrayIndex);
    }

    bool ShaderResourceGroupLayout::ValidateAccess(ShaderInputSamplerIndex index, uint32_t arrayIndex) const
    {
        return ValidateCountedAccess("Sampler", m_inputsForSamplers, index.GetIndex(), arrayIndex);
    }

    bool ShaderResourceGroupLayout::ValidateAccess(ShaderInputBufferUnboundedArrayIndex index) const
    {
        return ValidateUnboundedAccess("BufferUnboundedArray", m_inputsForBufferUnboundedArrays, index.GetIndex());
    }

    bool ShaderResourceGroupLayout::ValidateAccess(ShaderInputImageUnboundedArrayIndex index) const
    {
        return ValidateUnboundedAccess("ImageUnboundedArray", m_inputsForImageUnboundedArrays, index.GetIndex());
    }

    // Forwarded whole, so the validation switch is not read here as it is for the other kinds.
    bool ShaderResourceGroupLayout::ValidateAccess(ShaderInputConstantIndex index) const
    {
        return m_constantsDataLayout->ValidateAccess(index);
    }

    // Lets a method state which phase it belongs to. The result is false, after an assert, only
    // when the layout is in the opposite state; with validation off it is true in either state.
    bool ShaderResourceGroupLayout::ValidateFinalizeState(ValidateFinalizeStateExpect expect) const
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        if (expect == ValidateFinalizeStateExpect::Finalized && !IsFinalized())
        {
            VQ_Assert(false, "ShaderResourceGroupLayout must be finalized when calling this method.");
            return false;
        }
        if (expect == ValidateFinalizeStateExpect::NotFinalized && IsFinalized())
        {
            VQ_Assert(false, "ShaderResourceGroupLayout cannot be finalized when calling this method.");
            return false;
        }
        return true;
    }
} // namespace VQ::RHI
