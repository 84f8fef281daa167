/*
 * Binds images, buffers, samplers and constants to one shader resource group, by name or by index,
 * and hands the collected data to the RHI for compiling. Creation runs through the instance
 * database into CreateInternal and Init, which has to succeed before the setters and getters are
 * used, as they rely on the layout, the data and the slots it sets up. A setter resolves its input
 * in this group's layout and writes a view or bytes into m_data; for images and buffers a parallel
 * slot list also keeps the RPI object behind the view. The RHI group sees the changes when Compile
 * passes m_data on. The contents of another group can be copied in, matched by input name, even if
 * the two layouts differ.
 */
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Lumora/RHI/BindlessResourceType.h>
#include <Lumora/RHI/ConstantsData.h>
#include <Lumora/RHI/RHIUtils.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>

namespace VQ::RPI
{
    namespace
    {
        // The window under which CopyShaderResourceGroupData reports inputs whose descriptors do
        // not match.
        constexpr const char* GroupWindow = "ShaderResourceGroup";

        //! The bind flag of buffers that hold ray-tracing acceleration structures.
        constexpr uint32_t AccelerationStructureBindFlag = 0x200;

        //! Every bit set: the group's data spans all devices there are.
        constexpr VQ::RHI::MultiDevice::DeviceMask AllDevices = static_cast<VQ::RHI::MultiDevice::DeviceMask>(~0u);

        //! The kinds of input a name index is looked up as: how it is found in a layout and read back.
        template<class IndexT, auto Validate, auto Get, auto List, auto Find>
        struct NameIndexKind
        {
        };
        using Layout = VQ::RHI::ShaderResourceGroupLayout;
        using ImageKind = NameIndexKind<VQ::RHI::ShaderInputImageIndex, &VQ::RHI::ShaderInputNameIndex::ValidateOrFindImageIndex,
            &VQ::RHI::ShaderInputNameIndex::GetImageIndex, &Layout::GetShaderInputListForImages, &Layout::FindShaderInputImageIndex>;
        using BufferKind = NameIndexKind<VQ::RHI::ShaderInputBufferIndex, &VQ::RHI::ShaderInputNameIndex::ValidateOrFindBufferIndex,
            &VQ::RHI::ShaderInputNameIndex::GetBufferIndex, &Layout::GetShaderInputListForBuffers, &Layout::FindShaderInputBufferIndex>;
        using SamplerKind = NameIndexKind<VQ::RHI::ShaderInputSamplerIndex, &VQ::RHI::ShaderInputNameIndex::ValidateOrFindSamplerIndex,
            &VQ::RHI::ShaderInputNameIndex::GetSamplerIndex, &Layout::GetShaderInputListForSamplers, &Layout::FindShaderInputSamplerIndex>;
        using ConstantKind = NameIndexKind<VQ::RHI::ShaderInputConstantIndex, &VQ::RHI::ShaderInputNameIndex::ValidateOrFindConstantIndex,
            &VQ::RHI::ShaderInputNameIndex::GetConstantIndex, &Layout::GetShaderInputListForConstants, &Layout::FindShaderInputConstantIndex>;

        //! The input a name index names in this layout, null when the layout has none of that name. A name index
        //! keeps the index of the first layout it was used with, and one name index often serves the groups of several
        //! shaders: in a layout that orders its inputs otherwise, that index names another input, or none, so it is
        //! taken only while it names the same input here, and the name is looked up in this layout otherwise (a failed
        //! lookup is remembered from whichever layout it failed in). The name index itself keeps what it cached.
        template<class IndexT, auto Validate, auto Get, auto List, auto Find>
        IndexT IndexIn(NameIndexKind<IndexT, Validate, Get, List, Find>, const Layout& layout, VQ::RHI::ShaderInputNameIndex& nameIndex, bool reportMissing)
        {
            // The call tests the cached index and, for a name index used for the first time, looks
            // the name up in this layout and caches the result. Its answer alone is not enough,
            // because an index cached with another layout also counts as found.
            const bool found = (nameIndex.*Validate)(&layout); // reports a name index without a name
            // The name is fetched only if there is one. An empty name stands in otherwise, and
            // line of control then ends in the invalid index below.
            const VQ::Name name = nameIndex.HasName() ? nameIndex.GetNameForDebug() : VQ::Name();
            if (found)
            {
                // This index may come from another layout, so it can lie beyond the end of this
                // layout's inputs. It is compared with the size before it is used as a subscript.
                const IndexT cached = (nameIndex.*Get)(); // reports a name index cached as another kind
                const auto inputs = (layout.*List)();
                // Say the name index cached 2 for an input in one layout, while here that input
                // stands at 0 and another one at 2. The names differ at 2, the cached index is
                // passed over, and the lookup below returns 0. If this layout has just two inputs,
                // the size test already turns 2 down.
                if (cached.GetIndex() < inputs.size() && inputs[cached.GetIndex()].m_name == name)
                {
                    return cached;
                }
            }
            // An empty name is never looked up and gives a default index, which callers recognise
            // by IsValid being false.
            const IndexT own = name.IsEmpty() ? IndexT() : (layout.*Find)(name);
            // The getters of views, samplers and constants pass true, since they hand the index
            // straight on to the data and have no null object of their own to return. The setters
            // and the getters of images and buffers pass false: for them a missing input is an
            // ordinary outcome, answered with false, a null reference or an empty span.
            VQ_Assert(own.IsValid() || !reportMissing,
                "ShaderInputNameIndex [%s] does not have a valid index. Please initialize with the Shader Resource Group.", name.GetCStr());
            return own;
        }

        //! The number of image or buffer inputs: the inputs that have reference slots.
        template<class IndexT>
        std::size_t InputCount(const VQ::RHI::ShaderResourceGroupLayout& layout)
        {
            // The choice is made at compile time. Any index type other than the image one takes
            // the buffer branch, so a new kind of input with slots needs a branch of its own.
            if constexpr (std::is_same_v<IndexT, VQ::RHI::ShaderInputImageIndex>)
            {
                return layout.GetShaderInputListForImages().size();
            }
            else
            {
                return layout.GetShaderInputListForBuffers().size();
            }
        }

        //! Whether the elements lie in the storage (a range of the group's own reference slots).
        template<class ElementT, class StoredT>
        bool LieIn(std::span<const ElementT> elements, const VQStd::vector<StoredT>& storage)
        {
            // Raw views and references of the other kind have a different type from the stored
            // one, so they cannot be elements of this storage and the pointer comparison is not
            // even compiled for them.
            if constexpr (std::is_same_v<ElementT, StoredT>)
            {
                // std::less orders pointers into unrelated arrays consistently, which the plain <
                // operator does not promise. The elements usually do come from an unrelated array.
                const std::less<const ElementT*> before;
                // Testing the first element is enough, since a span lies within one array: if it
                // starts inside the storage, the rest of it does too. The end of the storage is
                // excluded, as an array that starts there is a different one.
                return !elements.empty() && !storage.empty() && !before(elements.data(), storage.data()) &&
                    before(elements.data(), storage.data() + storage.size());
            }
            else
            {
                return false;
            }
        }
    } // namespace

    // The getters return references, so "no image" needs an object that outlives the call. The
    // same object is stored into a slot to clear it when a bare view is bound.
    const ShaderResourceGroup::ImageRef ShaderResourceGroup::s_nullImage;
    // The counterpart for buffers: returned for an unknown input or an index out of range, and
    // stored to clear a slot.
    const ShaderResourceGroup::BufferRef ShaderResourceGroup::s_nullBuffer;

    // ---- Creation -----------------------------------------------------------------------------------------------

    VQ::Data::Instance<ShaderResourceGroup> ShaderResourceGroup::Create(const VQ::Data::Asset<ShaderAsset>& shaderAsset, const VQ::Name& srgName)
    {
        // A null asset is not dereferenced but goes on with the invalid supervariant index, and
        // the overload below decides what comes of it.
        const SupervariantIndex supervariantIndex = shaderAsset ? shaderAsset->GetSupervariantIndex(VQ::Name()) : InvalidSupervariantIndex;
        return Create(shaderAsset, supervariantIndex, srgName);
    }

    // Asks the instance database for the group; the supervariant and the name travel in a
    // type-erased parameter that ReadInitParams unpacks again. Without a database the result is
    // null, so callers have to test it.
    VQ::Data::Instance<ShaderResourceGroup> ShaderResourceGroup::Create(
        const VQ::Data::Asset<ShaderAsset>& shaderAsset, SupervariantIndex supervariantIndex, const VQ::Name& srgName)
    {
        // The type put in here has to be exactly the one ReadInitParams casts to, as any_cast does
        // not convert between types. The value lives on this stack frame, and the database gets a
        // pointer to it that is good for the duration of the call.
        const VQStd::any params = SrgInitParams{ supervariantIndex, srgName };
        auto* database = VQ::Data::InstanceDatabase<ShaderResourceGroup>::TryInstance();
        return database ? database->CreateInstance(shaderAsset, &params) : nullptr;
    }

    // Builds the id from the layout's file of origin, the group name, the supervariant and the
    // layout hash. Two shaders that take the same group from the same file with equal layouts
    // therefore arrive at the same id, while a difference in one of these parts leads to another
    // one.
    VQ::Data::InstanceId ShaderResourceGroup::MakeSrgPoolInstanceId(
        const VQ::Data::Asset<ShaderAsset>& shaderAsset, SupervariantIndex supervariantIndex, const VQ::Name& srgName)
    {
        VQ_Assert(!srgName.IsEmpty(), "Invalid ShaderResourceGroup name");
        const VQ::RHI::ShaderResourceGroupLayout* layout =
            shaderAsset ? shaderAsset->FindShaderResourceGroupLayout(srgName, supervariantIndex).get() : nullptr;
        // The id is derived from the layout, so without one there is nothing to derive it from.
        // After the assertion the default id is returned, which also covers builds where
        // assertions do nothing.
        if (!layout)
        {
            VQ_Assert(false, "Failed to find SRG with name %s, using supervariantIndex %u from shaderAsset %s", srgName.GetCStr(),
                supervariantIndex.GetIndex(), shaderAsset.GetHint().c_str());
            return VQ::Data::InstanceId();
        }
        // The string view is built from data and size, so the file name is taken by its length and
        // not up to a terminator.
        const VQ::Uuid fileUuid = VQ::Uuid::CreateName(std::string_view(layout->GetVqslFileOfOrigin().data(), layout->GetVqslFileOfOrigin().size()));
        const VQ::Uuid nameUuid = VQ::Uuid::CreateName(srgName.GetStringView());
        const uint64_t hash = static_cast<uint64_t>(layout->GetHash());
        // The id takes 32-bit parts, so the 64-bit hash goes in as two halves, the low one first.
        // A hash of 0x1122334455667788 gives 0x55667788 and then 0x11223344. Changing the order or
        // dropping a half would change the ids of existing groups.
        return VQ::Data::InstanceId::CreateUuid(fileUuid + nameUuid,
            { supervariantIndex.GetIndex(), static_cast<uint32_t>(hash & 0xFFFFFFFFu), static_cast<uint32_t>(hash >> 32) });
    }

    // Unpacks the parameters that Create packed. The result points into the caller's value and
    // must not outlive it; null stands for a missing value or one of another type.
    const ShaderResourceGroup::SrgInitParams* ShaderResourceGroup::ReadInitParams(const VQStd::any* srgInitParamsAny)
    {
        // The pointer form of any_cast returns null on a type mismatch, where the reference form
        // would throw.
        const auto* params = srgInitParamsAny ? std::any_cast<SrgInitParams>(srgInitParamsAny) : nullptr;
        VQ_Assert(params != nullptr, "Invalid SrgInitParams");
        return params;
    }

    // Makes and initialises a group from the packed parameters. Either a fully initialised group
    // comes back or null, so a half-built one never leaves this method.
    VQ::Data::Instance<ShaderResourceGroup> ShaderResourceGroup::CreateInternal(ShaderAsset& shaderAsset, const VQStd::any* srgInitParamsAny)
    {
        const SrgInitParams* params = ReadInitParams(srgInitParamsAny);
        if (!params)
        {
            return nullptr;
        }
        // The instance owns the group from the moment it exists, so the early return after a
        // failed Init releases it without further code.
        VQ::Data::Instance<ShaderResourceGroup> group(new ShaderResourceGroup());
        if (group->Init(shaderAsset, params->m_supervariantIndex, params->m_srgName) != VQ::RHI::ResultCode::Success)
        {
            return nullptr;
        }
        return group;
    }

    // Sets the group up in order of dependence: layout, pool, RHI group, then the data and the
    // slots sized by the layout. A failing step returns at once and leaves the later members
    // untouched, and m_isInitialized is set at the very end.
    VQ::RHI::ResultCode ShaderResourceGroup::Init(ShaderAsset& shaderAsset, SupervariantIndex supervariantIndex, const VQ::Name& srgName)
    {
        // Stored without shared ownership of its own; the asset reference kept in m_shaderAsset
        // below is what holds the layout for as long as the group uses it.
        m_layout = shaderAsset.FindShaderResourceGroupLayout(srgName, supervariantIndex).get();
        if (!m_layout)
        {
            VQ_Assert(false, "ShaderResourceGroup cannot be initialized due to invalid ShaderResourceGroupLayout");
            return VQ::RHI::ResultCode::Fail;
        }
        // The asset is already loaded: this reference only keeps it, and with it the layout, alive.
        const VQ::Data::Asset<ShaderAsset> assetRef(&shaderAsset, VQ::Data::AssetLoadBehavior::Default);
        // Finds a pool that already serves this group or makes a new one, so the pool may have
        // been made from another shader's asset than the one at hand.
        m_pool = ShaderResourceGroupPool::FindOrCreate(assetRef, supervariantIndex, srgName);
        if (!m_pool)
        {
            return VQ::RHI::ResultCode::Fail;
        }
        const VQ::RHI::ShaderResourceGroupLayout* poolLayout = m_pool->GetRHIPool()->GetLayout();
        // m_data is laid out by m_layout, while the RHI group belongs to the pool and follows the
        // pool's layout. Only with equal hashes do input indices and offsets mean the same on both
        // sides.
        VQ_Assert(poolLayout && m_layout->GetHash() == poolLayout->GetHash(),
            "This can happen if two shaders are including the same partial srg from different .vqsl shader files and adding more custom "
            "entries to the srg. Recommendation is to just make a bigger SRG that can be shared between the two shaders.");
        m_rhiGroup = m_pool->CreateRHIShaderResourceGroup();
        if (!m_rhiGroup)
        {
            return VQ::RHI::ResultCode::Fail;
        }
        // The group takes over its pool's name, so groups from one pool share a name in debugging
        // output.
        m_rhiGroup->SetName(m_pool->GetRHIPool()->GetName());
        m_data = VQ::RHI::ShaderResourceGroupData(AllDevices, m_layout);
        // Keeps the asset past the end of this method, where the local reference goes away.
        m_shaderAsset = assetRef;
        m_supervariantIndex = supervariantIndex;
        // One slot for each element of each image input, with the inputs laid end to end. The size
        // stays fixed after this, so spans and references given out by the getters keep pointing
        // at valid storage while the group lives.
        m_imageRefs.resize(m_layout->GetGroupSizeForImages());
        m_bufferRefs.resize(m_layout->GetGroupSizeForBuffers());
        m_isInitialized = true;
        return VQ::RHI::ResultCode::Success;
    }

    // Releases what the group holds in a set order instead of leaving it to the order in which the
    // members are declared. The RHI group came from the pool, so it is let go before the hold on
    // the pool itself.
    ShaderResourceGroup::~ShaderResourceGroup()
    {
        m_bufferRefs.clear();
        m_imageRefs.clear();
        m_shaderAsset.Reset();
        m_rhiGroup = nullptr;
        m_data = VQ::RHI::ShaderResourceGroupData();
        m_pool = nullptr;
    }

    // ---- Lookups ------------------------------------------------------------------------------------------------

    ShaderResourceGroup::BufferIndex ShaderResourceGroup::FindShaderInputBufferIndex(const VQ::Name& name) const
    {
        // A name the layout does not know gives an index whose IsValid is false. Like the results
        // of the lookups below, the index belongs to this layout and may name another input in a
        // different one.
        return m_layout->FindShaderInputBufferIndex(name);
    }

    ShaderResourceGroup::ImageIndex ShaderResourceGroup::FindShaderInputImageIndex(const VQ::Name& name) const
    {
        return m_layout->FindShaderInputImageIndex(name);
    }

    ShaderResourceGroup::SamplerIndex ShaderResourceGroup::FindShaderInputSamplerIndex(const VQ::Name& name) const
    {
        return m_layout->FindShaderInputSamplerIndex(name);
    }

    ShaderResourceGroup::ConstantIndex ShaderResourceGroup::FindShaderInputConstantIndex(const VQ::Name& name) const
    {
        return m_layout->FindShaderInputConstantIndex(name);
    }

    ShaderResourceGroup::BufferUnboundedArrayIndex ShaderResourceGroup::FindShaderInputBufferUnboundedArrayIndex(const VQ::Name& name) const
    {
        return m_layout->FindShaderInputBufferUnboundedArrayIndex(name);
    }

    ShaderResourceGroup::ImageUnboundedArrayIndex ShaderResourceGroup::FindShaderInputImageUnboundedArrayIndex(const VQ::Name& name) const
    {
        return m_layout->FindShaderInputImageUnboundedArrayIndex(name);
    }

    bool ShaderResourceGroup::HasShaderVariantKeyFallbackEntry() const
    {
        return m_layout->HasShaderVariantKeyFallbackEntry();
    }

    // ---- Reference slots ----------------------------------------------------------------------------------------

    template<class IndexT>
    int ShaderResourceGroup::SlotOf(IndexT inputIndex, uint32_t arrayIndex) const
    {
        // The layout checks accesses only while validation is on; the slot lists are indexed either way.
        if (!m_layout->ValidateAccess(inputIndex, arrayIndex) || inputIndex.GetIndex() >= InputCount<IndexT>(*m_layout))
        {
            // The answer for "no such slot", which the callers turn into a null reference, an
            // empty span or a store that does nothing.
            return -1;
        }
        // The interval is half open and covers the input's slots in the flat list. With an input
        // of 2 elements followed by one of 3, the second has the interval 2 to 5: its element 1 is
        // slot 3, and array index 3 is refused because 3 is not below 5 - 2.
        const VQ::RHI::Interval interval = m_layout->GetGroupInterval(inputIndex);
        // Compared before adding: the sum of a huge array index wrapped round to the slots of the inputs before.
        if (interval.m_min > interval.m_max || arrayIndex >= interval.m_max - interval.m_min)
        {
            return -1;
        }
        // Signed, so that -1 stays free to mean failure.
        return static_cast<int>(interval.m_min + arrayIndex);
    }

    // Views the slots of one input as a span over the flat list, without copying. Later sets show
    // through the span, since it refers to the group's own storage.
    template<class IndexT, class RefT>
    std::span<const RefT> ShaderResourceGroup::SlotsOf(IndexT inputIndex, const VQStd::vector<RefT>& refs) const
    {
        // Asking for element 0 checks the input index with the same rules as a single access. An
        // input without elements is refused here as well and gives an empty span.
        if (SlotOf(inputIndex, 0) < 0)
        {
            return {};
        }
        const VQ::RHI::Interval interval = m_layout->GetGroupInterval(inputIndex);
        // Guards the pointer arithmetic below: an interval that ends beyond the list, or runs
        // backwards, would make a span over foreign memory.
        if (interval.m_max > refs.size() || interval.m_min > interval.m_max)
        {
            return {};
        }
        return std::span<const RefT>(refs.data() + interval.m_min, interval.m_max - interval.m_min);
    }

    // Records the object behind a view that m_data has just accepted. Callers bind first and store
    // afterwards, so a refused bind leaves the slot as it was.
    template<class IndexT, class RefT>
    void ShaderResourceGroup::StoreSlot(IndexT inputIndex, uint32_t arrayIndex, VQStd::vector<RefT>& refs, const RefT& ref)
    {
        const int slot = SlotOf(inputIndex, arrayIndex);
        if (slot >= 0)
        {
            refs[slot] = ref; // the new reference is taken before the old one goes
        }
    }

    // Sets consecutive elements through the same member function that sets a single one, so that
    // views and reference slots are treated alike in both ways of setting. The range is tested as
    // a whole first, and if it does not fit no element is set.
    template<class IndexT, class ElementT, class SetOne>
    bool ShaderResourceGroup::SetEach(IndexT inputIndex, std::span<const ElementT> elements, uint32_t startIndex, SetOne setOne)
    {
        if (elements.empty())
        {
            // Nothing to set counts as success, even if the input index is invalid. Leaving here
            // also keeps the "size - 1" below from wrapping round.
            return true;
        }
        // Elements taken from this group's own slots (an array moved along itself) are copied first: set one by one,
        // a later element would be read after an earlier one had overwritten it.
        if (LieIn(elements, m_imageRefs) || LieIn(elements, m_bufferRefs))
        {
            // The copy holds its own references, so an object stays alive even when its slot is
            // overwritten midway. The call below goes one level deep at most, because the copy
            // does not lie in the group's slots.
            const VQStd::vector<ElementT> held(elements.begin(), elements.end());
            return SetEach(inputIndex, std::span<const ElementT>(held), startIndex, setOne);
        }
        // The last index is computed wide: in 32 bits a range past the largest index wrapped round to the first ones,
        // and its later elements were set there.
        const uint64_t lastIndex = uint64_t{ startIndex } + elements.size() - 1;
        // The elements are consecutive, so if the last index is in range the earlier ones are too.
        // Starting at 2 with 3 elements tests index 4; starting at 4294967295 with 2 elements
        // gives 4294967296, which exceeds 32 bits and is refused before the narrowing cast could
        // turn it into 0.
        if (lastIndex > UINT32_MAX || !m_layout->ValidateAccess(inputIndex, static_cast<uint32_t>(lastIndex)))
        {
            return false;
        }
        // Every element is set even after a refused one.
        bool allSet = true;
        for (std::size_t i = 0; i < elements.size(); ++i)
        {
            // The call has to stand on the left of the &&: the other way round it would be skipped
            // as soon as allSet is false.
            allSet = (this->*setOne)(inputIndex, elements[i], startIndex + static_cast<uint32_t>(i)) && allSet;
        }
        return allSet;
    }

    // ---- Images -------------------------------------------------------------------------------------------------

    bool ShaderResourceGroup::SetImage(ShaderInputNameIndex& inputIndex, const ImageRef& image, uint32_t arrayIndex)
    {
        // The index is worked out anew on each call, which lets one name index serve groups of
        // different layouts. Callers that set often can look the index up once and use the
        // overload below.
        const auto index = IndexIn(ImageKind(), *m_layout, inputIndex, false);
        return index.IsValid() && SetImage(index, image, arrayIndex);
    }

    // Binds the image's view and remembers the image itself, so that GetImage can return it. A
    // null image clears both the view and the slot.
    bool ShaderResourceGroup::SetImage(ImageIndex inputIndex, const ImageRef& image, uint32_t arrayIndex)
    {
        const VQ::RHI::ImageView* view = image ? image->GetImageView() : nullptr;
        // The data decides whether the input, array index and view are acceptable. The slot is
        // touched only after it agreed, otherwise GetImage would report an image that is not
        // bound.
        if (!m_data.SetImageView(inputIndex, view, arrayIndex))
        {
            return false;
        }
        StoreSlot(inputIndex, arrayIndex, m_imageRefs, image);
        return true;
    }

    // Array form by name; an unknown name returns false, even for an empty span, where the
    // overload by index would return true.
    bool ShaderResourceGroup::SetImageArray(ShaderInputNameIndex& inputIndex, std::span<const ImageRef> images, uint32_t startIndex)
    {
        const auto index = IndexIn(ImageKind(), *m_layout, inputIndex, false);
        return index.IsValid() && SetImageArray(index, images, startIndex);
    }

    bool ShaderResourceGroup::SetImageArray(ImageIndex inputIndex, std::span<const ImageRef> images, uint32_t startIndex)
    {
        using SetOne = bool (ShaderResourceGroup::*)(ImageIndex, const ImageRef&, uint32_t);
        // SetImage is overloaded, so the cast is what picks the version that takes an index.
        // Without it the compiler could not tell which member function is meant.
        return SetEach(inputIndex, images, startIndex, static_cast<SetOne>(&ShaderResourceGroup::SetImage));
    }

    const ShaderResourceGroup::ImageRef& ShaderResourceGroup::GetImage(ShaderInputNameIndex& inputIndex, uint32_t arrayIndex) const
    {
        const auto index = IndexIn(ImageKind(), *m_layout, inputIndex, false);
        return index.IsValid() ? GetImage(index, arrayIndex) : s_nullImage;
    }

    // Returns the slot itself and not a copy, so a later set on the same element changes what the
    // reference shows. A null result can mean an empty slot, an element bound by bare view, or an
    // index out of range.
    const ShaderResourceGroup::ImageRef& ShaderResourceGroup::GetImage(ImageIndex inputIndex, uint32_t arrayIndex) const
    {
        const int slot = SlotOf(inputIndex, arrayIndex);
        return slot >= 0 ? m_imageRefs[slot] : s_nullImage;
    }

    std::span<const ShaderResourceGroup::ImageRef> ShaderResourceGroup::GetImageArray(ShaderInputNameIndex& inputIndex) const
    {
        const auto index = IndexIn(ImageKind(), *m_layout, inputIndex, false);
        return index.IsValid() ? GetImageArray(index) : std::span<const ImageRef>();
    }

    // The span covers all elements of the input, including the empty ones, so a position in it
    // equals the array index.
    std::span<const ShaderResourceGroup::ImageRef> ShaderResourceGroup::GetImageArray(ImageIndex inputIndex) const
    {
        return SlotsOf(inputIndex, m_imageRefs);
    }

    bool ShaderResourceGroup::SetImageView(ShaderInputNameIndex& inputIndex, const VQ::RHI::ImageView* imageView, uint32_t arrayIndex)
    {
        const auto index = IndexIn(ImageKind(), *m_layout, inputIndex, false);
        return index.IsValid() && SetImageView(index, imageView, arrayIndex);
    }

    // Binds a bare view that has no RPI image behind it. The data is asked first, as in SetImage.
    bool ShaderResourceGroup::SetImageView(ImageIndex inputIndex, const VQ::RHI::ImageView* imageView, uint32_t arrayIndex)
    {
        if (!m_data.SetImageView(inputIndex, imageView, arrayIndex))
        {
            return false;
        }
        // Clears the slot, since GetImage would otherwise go on returning an image that was bound
        // here earlier and is now replaced by the view.
        StoreSlot(inputIndex, arrayIndex, m_imageRefs, s_nullImage);
        return true;
    }

    bool ShaderResourceGroup::SetImageViewArray(
        ShaderInputNameIndex& inputIndex, std::span<const VQ::RHI::ImageView* const> imageViews, uint32_t startIndex)
    {
        const auto index = IndexIn(ImageKind(), *m_layout, inputIndex, false);
        return index.IsValid() && SetImageViewArray(index, imageViews, startIndex);
    }

    bool ShaderResourceGroup::SetImageViewArray(ImageIndex inputIndex, std::span<const VQ::RHI::ImageView* const> imageViews, uint32_t startIndex)
    {
        using SetOne = bool (ShaderResourceGroup::*)(ImageIndex, const VQ::RHI::ImageView*, uint32_t);
        // Going through SetImageView for each element clears the matching slots too; writing the
        // views into the data in one go would leave old images in them.
        return SetEach(inputIndex, imageViews, startIndex, static_cast<SetOne>(&ShaderResourceGroup::SetImageView));
    }

    // Unbounded arrays have no reference slots, so the views go to the data alone and GetImage
    // cannot see them.
    bool ShaderResourceGroup::SetImageViewUnboundedArray(ImageUnboundedArrayIndex inputIndex, std::span<const VQ::RHI::ImageView* const> imageViews)
    {
        return m_data.SetImageViewUnboundedArray(inputIndex, imageViews);
    }

    const VQ::RHI::ConstPtr<VQ::RHI::ImageView>& ShaderResourceGroup::GetImageView(ShaderInputNameIndex& inputIndex, uint32_t arrayIndex) const
    {
        // If the name is missing, the assertion in IndexIn reports it and the invalid index still
        // goes on, so what is returned then is the data's answer to an invalid index.
        return GetImageView(IndexIn(ImageKind(), *m_layout, inputIndex, true), arrayIndex);
    }

    const VQ::RHI::ConstPtr<VQ::RHI::ImageView>& ShaderResourceGroup::GetImageView(ImageIndex inputIndex, uint32_t arrayIndex) const
    {
        // Reads the data and not the slots, so it also finds views that were bound without an
        // image.
        return m_data.GetImageView(inputIndex, arrayIndex);
    }

    std::span<const VQ::RHI::ConstPtr<VQ::RHI::ImageView>> ShaderResourceGroup::GetImageViewArray(ShaderInputNameIndex& inputIndex) const
    {
        return GetImageViewArray(IndexIn(ImageKind(), *m_layout, inputIndex, true));
    }

    std::span<const VQ::RHI::ConstPtr<VQ::RHI::ImageView>> ShaderResourceGroup::GetImageViewArray(ImageIndex inputIndex) const
    {
        return m_data.GetImageViewArray(inputIndex);
    }

    // ---- Buffers ------------------------------------------------------------------------------------------------

    bool ShaderResourceGroup::SetBuffer(ShaderInputNameIndex& inputIndex, const BufferRef& buffer, uint32_t arrayIndex)
    {
        const auto index = IndexIn(BufferKind(), *m_layout, inputIndex, false);
        return index.IsValid() && SetBuffer(index, buffer, arrayIndex);
    }

    // Buffer counterpart of SetImage: a null buffer unbinds the element, and the slot follows only
    // once the data has taken the view.
    bool ShaderResourceGroup::SetBuffer(BufferIndex inputIndex, const BufferRef& buffer, uint32_t arrayIndex)
    {
        const VQ::RHI::BufferView* view = buffer ? buffer->GetBufferView() : nullptr;
        if (!m_data.SetBufferView(inputIndex, view, arrayIndex))
        {
            return false;
        }
        StoreSlot(inputIndex, arrayIndex, m_bufferRefs, buffer);
        return true;
    }

    bool ShaderResourceGroup::SetBufferArray(ShaderInputNameIndex& inputIndex, std::span<const BufferRef> buffers, uint32_t startIndex)
    {
        const auto index = IndexIn(BufferKind(), *m_layout, inputIndex, false);
        return index.IsValid() && SetBufferArray(index, buffers, startIndex);
    }

    bool ShaderResourceGroup::SetBufferArray(BufferIndex inputIndex, std::span<const BufferRef> buffers, uint32_t startIndex)
    {
        using SetOne = bool (ShaderResourceGroup::*)(BufferIndex, const BufferRef&, uint32_t);
        // The cast selects the overload by index, as for the images.
        return SetEach(inputIndex, buffers, startIndex, static_cast<SetOne>(&ShaderResourceGroup::SetBuffer));
    }

    const ShaderResourceGroup::BufferRef& ShaderResourceGroup::GetBuffer(ShaderInputNameIndex& inputIndex, uint32_t arrayIndex) const
    {
        const auto index = IndexIn(BufferKind(), *m_layout, inputIndex, false);
        return index.IsValid() ? GetBuffer(index, arrayIndex) : s_nullBuffer;
    }

    // Shows the buffer stored by SetBuffer. For an element bound through SetBufferView it is null,
    // although GetBufferView returns a view.
    const ShaderResourceGroup::BufferRef& ShaderResourceGroup::GetBuffer(BufferIndex inputIndex, uint32_t arrayIndex) const
    {
        const int slot = SlotOf(inputIndex, arrayIndex);
        return slot >= 0 ? m_bufferRefs[slot] : s_nullBuffer;
    }

    std::span<const ShaderResourceGroup::BufferRef> ShaderResourceGroup::GetBufferArray(ShaderInputNameIndex& inputIndex) const
    {
        const auto index = IndexIn(BufferKind(), *m_layout, inputIndex, false);
        return index.IsValid() ? GetBufferArray(index) : std::span<const BufferRef>();
    }

    std::span<const ShaderResourceGroup::BufferRef> ShaderResourceGroup::GetBufferArray(BufferIndex inputIndex) const
    {
        return SlotsOf(inputIndex, m_bufferRefs);
    }

    bool ShaderResourceGroup::SetBufferView(ShaderInputNameIndex& inputIndex, const VQ::RHI::BufferView* bufferView, uint32_t arrayIndex)
    {
        const auto index = IndexIn(BufferKind(), *m_layout, inputIndex, false);
        return index.IsValid() && SetBufferView(index, bufferView, arrayIndex);
    }

    // Binds a bare buffer view. It takes the way through BindBufferViewLogged, which binds just as
    // the data would and can trace the change on top.
    bool ShaderResourceGroup::SetBufferView(BufferIndex inputIndex, const VQ::RHI::BufferView* bufferView, uint32_t arrayIndex)
    {
        if (!BindBufferViewLogged(inputIndex, bufferView, arrayIndex))
        {
            return false;
        }
        // The view did not come from an RPI buffer, so a buffer left in the slot from before would
        // no longer match what is bound.
        StoreSlot(inputIndex, arrayIndex, m_bufferRefs, s_nullBuffer);
        return true;
    }

    // Binds a view and, if acceleration structures are involved and their logging is on, traces
    // how the reference counts move. Each path through the method calls SetBufferView on the data
    // exactly once, and its result is what the caller gets, so logging does not change the
    // outcome.
    bool ShaderResourceGroup::BindBufferViewLogged(BufferIndex inputIndex, const VQ::RHI::BufferView* bufferView, uint32_t arrayIndex)
    {
        // The access is validated here because the old view is read below. An invalid access skips
        // the reading and goes to the data, which gives its own verdict.
        if (!VQ::RHI::IsRayTracingBlasLifetimeLoggingEnabled() || !m_layout->ValidateAccess(inputIndex, arrayIndex))
        {
            return m_data.SetBufferView(inputIndex, bufferView, arrayIndex);
        }
        const VQ::RHI::BufferView* oldView = m_data.GetBufferView(inputIndex, arrayIndex).get();
        // Binding the same view again replaces nothing, so there is no change of lifetime to
        // trace.
        if (oldView == bufferView)
        {
            return m_data.SetBufferView(inputIndex, bufferView, arrayIndex);
        }
        const auto isAccelerationStructure = [](const VQ::RHI::BufferView* view)
        {
            return view && (static_cast<uint32_t>(view->GetBuffer().GetDescriptor().m_bindFlags) & AccelerationStructureBindFlag) != 0;
        };
        // One of the two being an acceleration structure is enough: replacing one by null or by an
        // ordinary buffer ends a use that the trace should show.
        if (!isAccelerationStructure(oldView) && !isAccelerationStructure(bufferView))
        {
            return m_data.SetBufferView(inputIndex, bufferView, arrayIndex);
        }
        // Null counts as 0 references, so an empty side of the exchange needs no special case in
        // the trace.
        const auto useCount = [](const auto* object) { return object ? static_cast<uint32_t>(object->GetUseCount()) : 0u; };
        // The old view is held by the data, so it outlives the bind only as long as someone else holds it.
        const VQ::RHI::ConstPtr<VQ::RHI::BufferView> oldViewHold = oldView;
        // The buffer is reached through the view, so this has to be read while the view is certain
        // to exist. After the bind the pointer is only printed, not followed.
        const VQ::RHI::Buffer* oldBuffer = oldView ? &oldView->GetBuffer() : nullptr;
        const VQ::RHI::Buffer* newBuffer = bufferView ? &bufferView->GetBuffer() : nullptr;
        // Takes off the reference that oldViewHold has just added. If the data alone held the
        // view, the count reads 2 and the trace shows 1.
        const uint32_t oldViewRefs = useCount(oldView) - (oldView ? 1u : 0u);
        const uint32_t oldBufferRefs = useCount(oldBuffer);
        const uint32_t newViewRefsBefore = useCount(bufferView);
        const uint32_t newBufferRefsBefore = useCount(newBuffer);
        // The counts above are taken before this line and those below after it, so the difference
        // shows what the bind itself added. Moving a count across this line would falsify the
        // trace.
        const bool bound = m_data.SetBufferView(inputIndex, bufferView, arrayIndex);
        const uint32_t newViewRefsAfter = useCount(bufferView);
        const uint32_t newBufferRefsAfter = useCount(newBuffer);
        if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
        {
            // The event id is drawn as an argument of this call, so it is used up only when a line
            // is actually printed.
            VQ_Printf("RayTracingBlasLifetime",
                "[%llu][RPI_RTAS_SRG_BIND] srg=%p rhiSrg=%p layout=%s input=%u array=%u result=%s oldView=%p oldViewRefsBefore=%u oldBuffer=%p "
                "oldBufferRefsBefore=%u newView=%p newViewRefs=%u->%u newBuffer=%p newBufferRefs=%u->%u\n",
                static_cast<unsigned long long>(VQ::RHI::GetNextRayTracingBlasLifetimeEventId()), static_cast<const void*>(this),
                static_cast<const void*>(m_rhiGroup.get()), m_layout->GetName().GetCStr(), inputIndex.GetIndex(), arrayIndex, bound ? "true" : "false",
                static_cast<const void*>(oldView), oldViewRefs, static_cast<const void*>(oldBuffer), oldBufferRefs, static_cast<const void*>(bufferView),
                newViewRefsBefore, newViewRefsAfter, static_cast<const void*>(newBuffer), newBufferRefsBefore, newBufferRefsAfter);
        }
        return bound;
    }

    bool ShaderResourceGroup::SetBufferViewArray(
        ShaderInputNameIndex& inputIndex, std::span<const VQ::RHI::BufferView* const> bufferViews, uint32_t startIndex)
    {
        const auto index = IndexIn(BufferKind(), *m_layout, inputIndex, false);
        return index.IsValid() && SetBufferViewArray(index, bufferViews, startIndex);
    }

    bool ShaderResourceGroup::SetBufferViewArray(BufferIndex inputIndex, std::span<const VQ::RHI::BufferView* const> bufferViews, uint32_t startIndex)
    {
        using SetOne = bool (ShaderResourceGroup::*)(BufferIndex, const VQ::RHI::BufferView*, uint32_t);
        // Each view passes through SetBufferView, so its slot is cleared and acceleration
        // structures in an array are traced one by one.
        return SetEach(inputIndex, bufferViews, startIndex, static_cast<SetOne>(&ShaderResourceGroup::SetBufferView));
    }

    bool ShaderResourceGroup::SetBufferViewUnboundedArray(BufferUnboundedArrayIndex inputIndex, std::span<const VQ::RHI::BufferView* const> bufferViews)
    {
        // Goes to the data alone, as for unbounded arrays of images: there is no slot to update.
        return m_data.SetBufferViewUnboundedArray(inputIndex, bufferViews);
    }

    const VQ::RHI::ConstPtr<VQ::RHI::BufferView>& ShaderResourceGroup::GetBufferView(ShaderInputNameIndex& inputIndex, uint32_t arrayIndex) const
    {
        return GetBufferView(IndexIn(BufferKind(), *m_layout, inputIndex, true), arrayIndex);
    }

    const VQ::RHI::ConstPtr<VQ::RHI::BufferView>& ShaderResourceGroup::GetBufferView(BufferIndex inputIndex, uint32_t arrayIndex) const
    {
        return m_data.GetBufferView(inputIndex, arrayIndex);
    }

    std::span<const VQ::RHI::ConstPtr<VQ::RHI::BufferView>> ShaderResourceGroup::GetBufferViewArray(ShaderInputNameIndex& inputIndex) const
    {
        return GetBufferViewArray(IndexIn(BufferKind(), *m_layout, inputIndex, true));
    }

    std::span<const VQ::RHI::ConstPtr<VQ::RHI::BufferView>> ShaderResourceGroup::GetBufferViewArray(BufferIndex inputIndex) const
    {
        return m_data.GetBufferViewArray(inputIndex);
    }

    // ---- Samplers and constants ---------------------------------------------------------------------------------

    bool ShaderResourceGroup::SetSampler(ShaderInputNameIndex& inputIndex, const VQ::RHI::SamplerState& sampler, uint32_t arrayIndex)
    {
        const auto index = IndexIn(SamplerKind(), *m_layout, inputIndex, false);
        return index.IsValid() && SetSampler(index, sampler, arrayIndex);
    }

    bool ShaderResourceGroup::SetSampler(SamplerIndex inputIndex, const VQ::RHI::SamplerState& sampler, uint32_t arrayIndex)
    {
        // Samplers are passed as plain states with no RPI object behind them, so there is no slot
        // to keep in step.
        return m_data.SetSampler(inputIndex, sampler, arrayIndex);
    }

    bool ShaderResourceGroup::SetSamplerArray(ShaderInputNameIndex& inputIndex, std::span<const VQ::RHI::SamplerState> samplers, uint32_t startIndex)
    {
        const auto index = IndexIn(SamplerKind(), *m_layout, inputIndex, false);
        return index.IsValid() && SetSamplerArray(index, samplers, startIndex);
    }

    bool ShaderResourceGroup::SetSamplerArray(SamplerIndex inputIndex, std::span<const VQ::RHI::SamplerState> samplers, uint32_t startIndex)
    {
        // The data has an array setter for samplers, so the element-wise SetEach, which exists for
        // the sake of views and slots, is not needed.
        return m_data.SetSamplerArray(inputIndex, samplers, startIndex);
    }

    const VQ::RHI::SamplerState& ShaderResourceGroup::GetSampler(ShaderInputNameIndex& inputIndex, uint32_t arrayIndex) const
    {
        return GetSampler(IndexIn(SamplerKind(), *m_layout, inputIndex, true), arrayIndex);
    }

    const VQ::RHI::SamplerState& ShaderResourceGroup::GetSampler(SamplerIndex inputIndex, uint32_t arrayIndex) const
    {
        return m_data.GetSampler(inputIndex, arrayIndex);
    }

    std::span<const VQ::RHI::SamplerState> ShaderResourceGroup::GetSamplerArray(ShaderInputNameIndex& inputIndex) const
    {
        return GetSamplerArray(IndexIn(SamplerKind(), *m_layout, inputIndex, true));
    }

    std::span<const VQ::RHI::SamplerState> ShaderResourceGroup::GetSamplerArray(SamplerIndex inputIndex) const
    {
        return m_data.GetSamplerArray(inputIndex);
    }

    bool ShaderResourceGroup::SetConstantRaw(ShaderInputNameIndex& inputIndex, const void* bytes, uint32_t byteCount)
    {
        const auto index = IndexIn(ConstantKind(), *m_layout, inputIndex, false);
        return index.IsValid() && SetConstantRaw(index, bytes, byteCount);
    }

    bool ShaderResourceGroup::SetConstantRaw(ConstantIndex inputIndex, const void* bytes, uint32_t byteCount)
    {
        // The bytes go in as they are. The caller has to lay them out the way the shader reads the
        // constant; SetConstant does that for the typed values.
        return m_data.SetConstantRaw(inputIndex, bytes, byteCount);
    }

    bool ShaderResourceGroup::SetConstantRaw(ShaderInputNameIndex& inputIndex, const void* bytes, uint32_t byteOffset, uint32_t byteCount)
    {
        const auto index = IndexIn(ConstantKind(), *m_layout, inputIndex, false);
        return index.IsValid() && SetConstantRaw(index, bytes, byteOffset, byteCount);
    }

    bool ShaderResourceGroup::SetConstantRaw(ConstantIndex inputIndex, const void* bytes, uint32_t byteOffset, uint32_t byteCount)
    {
        // Writes part of a constant, starting byteOffset bytes into it. Offset and count follow
        // each other and have the same type, so swapped arguments would compile without a warning.
        return m_data.SetConstantRaw(inputIndex, bytes, byteOffset, byteCount);
    }

    std::span<const uint8_t> ShaderResourceGroup::GetConstantRaw(ShaderInputNameIndex& inputIndex) const
    {
        return GetConstantRaw(IndexIn(ConstantKind(), *m_layout, inputIndex, true));
    }

    std::span<const uint8_t> ShaderResourceGroup::GetConstantRaw(ConstantIndex inputIndex) const
    {
        // The span looks into the group's data, so it is to be read before the data is changed or
        // replaced.
        return m_data.GetConstantRaw(inputIndex);
    }

    void ShaderResourceGroup::ResetViews()
    {
        m_data.ResetViews();
    }

    // ---- Data mappings ------------------------------------------------------------------------------------------

    template<class Write>
    bool ShaderResourceGroup::SetConstantThroughLayout(ConstantIndex inputIndex, Write write)
    {
        // A group may have no constants at all. There is then no layout to build the scratch data
        // from, and the set is refused.
        const VQ::RHI::ConstantsLayout* constantsLayout = m_layout->GetConstantsLayout();
        if (!constantsLayout)
        {
            return false;
        }
        // The typed setter knows how the type lies in a constant (a 3-vector in 12 bytes, a 3x3 matrix in rows of
        // four); the bytes it lays out then go to the data like any raw write, which reaches every device.
        VQ::RHI::ConstantsData scratch(constantsLayout);
        // The scratch data is made afresh for each call, so a refused write is thrown away with it
        // and the group keeps its old value.
        if (!write(scratch))
        {
            return false;
        }
        // Only the bytes of this one input are taken over; whatever else the scratch data contains
        // does not reach the group.
        const std::span<const uint8_t> bytes = scratch.GetConstantRaw(inputIndex);
        return m_data.SetConstantRaw(inputIndex, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }

    // Shared by SetConstant and the data mappings. It also accepts types that have no public
    // SetConstant instantiation below, such as the matrices of the mappings.
    template<class T>
    bool ShaderResourceGroup::SetTypedConstant(ConstantIndex inputIndex, const T& value)
    {
        // Capturing by reference works here because the lambda is run before the call returns and
        // is not kept.
        return SetConstantThroughLayout(inputIndex, [&](VQ::RHI::ConstantsData& scratch) { return scratch.SetConstant(inputIndex, value); });
    }

    // The template is defined in this source file, so other files can use it only with the types
    // instantiated below.
    template<class T>
    bool ShaderResourceGroup::SetConstant(ConstantIndex inputIndex, const T& value)
    {
        return SetTypedConstant(inputIndex, value);
    }

    // Gives each device its own value, keyed by device index. It bypasses the scratch data, which
    // yields one set of bytes for all devices. As a non-template overload it is preferred when a
    // map is passed.
    bool ShaderResourceGroup::SetConstant(ConstantIndex inputIndex, const VQStd::unordered_map<int, uint32_t>& valuePerDevice)
    {
        return m_data.SetConstant(inputIndex, valuePerDevice);
    }

    // A further type needs a line here; without it a caller in another source file compiles but
    // fails to link.
    template bool ShaderResourceGroup::SetConstant(ConstantIndex, const int&);
    template bool ShaderResourceGroup::SetConstant(ConstantIndex, const unsigned int&);
    template bool ShaderResourceGroup::SetConstant(ConstantIndex, const float&);
    template bool ShaderResourceGroup::SetConstant(ConstantIndex, const VQ::Vector2&);
    template bool ShaderResourceGroup::SetConstant(ConstantIndex, const VQ::Vector3&);
    template bool ShaderResourceGroup::SetConstant(ConstantIndex, const VQ::Vector4&);
    template bool ShaderResourceGroup::SetConstant(ConstantIndex, const VQ::Color&);

    // Sets rowCount rows of the matrix. The typed setter places the rows, as they can be padded in
    // the constant and a plain copy of the matrix would not match.
    bool ShaderResourceGroup::SetConstantMatrixRows(ConstantIndex inputIndex, const VQ::Matrix3x3& value, uint32_t rowCount)
    {
        return SetConstantThroughLayout(
            inputIndex, [&](VQ::RHI::ConstantsData& scratch) { return scratch.SetConstantMatrixRows(inputIndex, value, rowCount); });
    }

    // The same for a 4x4 matrix; with a rowCount of 3, for example, the setter is asked for the
    // first three rows.
    bool ShaderResourceGroup::SetConstantMatrixRows(ConstantIndex inputIndex, const VQ::Matrix4x4& value, uint32_t rowCount)
    {
        return SetConstantThroughLayout(
            inputIndex, [&](VQ::RHI::ConstantsData& scratch) { return scratch.SetConstantMatrixRows(inputIndex, value, rowCount); });
    }

    // Applies a list of mappings of one value type, finding each constant by its name. It stops at
    // the first one that fails, and the ones before it stay applied.
    template<class MappingT>
    bool ShaderResourceGroup::ApplyDataMappingArray(const VQStd::vector<MappingT>& mappings)
    {
        for (const MappingT& mapping : mappings)
        {
            if (!SetTypedConstant(m_layout->FindShaderInputConstantIndex(mapping.m_name), mapping.m_value))
            {
                return false;
            }
        }
        // An empty list counts as applied, so a material or caller with no mappings of some type
        // does not fail for it.
        return true;
    }

    // Instantiated explicitly for use from outside this file. The other mapping types are
    // instantiated here implicitly by ApplyDataMappings.
    template bool ShaderResourceGroup::ApplyDataMappingArray(const VQStd::vector<VQ::RHI::ShaderDataMappingMatrix3x3>&);
    template bool ShaderResourceGroup::ApplyDataMappingArray(const VQStd::vector<VQ::RHI::ShaderDataMappingMatrix4x4>&);

    bool ShaderResourceGroup::ApplyDataMappings(const VQ::RHI::ShaderDataMappings& mappings)
    {
        // The && chain ends at the first list that fails: if a float mapping is refused, colours
        // and integers have been written but the vectors and matrices after it are not tried.
        // There is no rollback.
        return ApplyDataMappingArray(mappings.m_colorMappings) && ApplyDataMappingArray(mappings.m_uintMappings) &&
            ApplyDataMappingArray(mappings.m_floatMappings) && ApplyDataMappingArray(mappings.m_float2Mappings) &&
            ApplyDataMappingArray(mappings.m_float3Mappings) && ApplyDataMappingArray(mappings.m_float4Mappings) &&
            ApplyDataMappingArray(mappings.m_matrix3x3Mappings) && ApplyDataMappingArray(mappings.m_matrix4x4Mappings);
    }

    // ---- Copying between layouts --------------------------------------------------------------------------------

    bool ShaderResourceGroup::CopyShaderResourceGroupData(const ShaderResourceGroup& source)
    {
        // An input whose descriptors differ keeps its own value: the source's data was laid out for another shape
        // (a constant of another size would be half written, a view bound where another type or access is read).
        const VQ::RHI::ShaderResourceGroupLayout& sourceLayout = *source.m_layout;
        // Turns false for each input of this group that the source lacks or describes differently,
        // but copying goes on. If this group has inputs A and B and the source has B and C, B is
        // copied, A keeps its value, C is ignored and the result is false.
        bool result = true;

        for (std::size_t i = 0; i < m_layout->GetShaderInputListForBuffers().size(); ++i)
        {
            const auto& input = m_layout->GetShaderInputListForBuffers()[i];
            // The match is by name, since the same input can have another index in the source's
            // layout. From here on the two indices must not be mixed up: sourceIndex reads,
            // targetIndex writes.
            const BufferIndex sourceIndex = sourceLayout.FindShaderInputBufferIndex(input.m_name);
            if (!sourceIndex.IsValid())
            {
                result = false;
                continue;
            }
            const auto& sourceInput = sourceLayout.GetShaderInput(sourceIndex);
            // With equal counts, each position in the source array is also a valid position in the
            // target array.
            if (!(input.m_access == sourceInput.m_access && input.m_count == sourceInput.m_count &&
                    input.m_strideSize == sourceInput.m_strideSize && input.m_type == sourceInput.m_type))
            {
                VQ_Error(GroupWindow, false, "ShaderInputBuffer %s does not match when copying shader resource group data", input.m_name.GetCStr());
                result = false;
                continue;
            }
            // Both lists are needed: the views tell what is bound, and the buffers tell which of
            // those views have an RPI buffer behind them.
            const auto views = source.m_data.GetBufferViewArray(sourceIndex);
            const auto buffers = source.GetBufferArray(sourceIndex);
            VQ_Assert(views.size() == buffers.size(), "Different size between buffers and buffer views");
            const BufferIndex targetIndex(static_cast<uint32_t>(i));
            for (std::size_t position = 0; position < views.size(); ++position)
            {
                // The size test keeps the subscript in range where the assertion above is compiled
                // out.
                if (position < buffers.size() && buffers[position])
                {
                    // Setting the buffer and not just its view lets this group hold a reference of
                    // its own, and GetBuffer then works on the copy as on the source.
                    SetBuffer(targetIndex, buffers[position], static_cast<uint32_t>(position));
                }
                else
                {
                    // Without a buffer the bare view is copied. An unbound element arrives here
                    // too: its null view replaces what this group had bound at that position.
                    SetBufferView(targetIndex, views[position].get(), static_cast<uint32_t>(position));
                }
            }
        }

        for (std::size_t i = 0; i < m_layout->GetShaderInputListForImages().size(); ++i)
        {
            const auto& input = m_layout->GetShaderInputListForImages()[i];
            const ImageIndex sourceIndex = sourceLayout.FindShaderInputImageIndex(input.m_name);
            if (!sourceIndex.IsValid())
            {
                result = false;
                continue;
            }
            const auto& sourceInput = sourceLayout.GetShaderInput(sourceIndex);
            // Images are compared by access, count and type; they have no stride as buffers do.
            if (!(input.m_access == sourceInput.m_access && input.m_count == sourceInput.m_count && input.m_type == sourceInput.m_type))
            {
                VQ_Error(GroupWindow, false, "ShaderInputImage %s does not match when copying shader resource group data", input.m_name.GetCStr());
                result = false;
                continue;
            }
            const auto views = source.m_data.GetImageViewArray(sourceIndex);
            const auto images = source.GetImageArray(sourceIndex);
            VQ_Assert(views.size() == images.size(), "Different size between image and image views");
            const ImageIndex targetIndex(static_cast<uint32_t>(i));
            for (std::size_t position = 0; position < views.size(); ++position)
            {
                // The same choice as for the buffers: the image if there is one, so that the
                // reference is carried over, and otherwise the bare view or null.
                if (position < images.size() && images[position])
                {
                    SetImage(targetIndex, images[position], static_cast<uint32_t>(position));
                }
                else
                {
                    SetImageView(targetIndex, views[position].get(), static_cast<uint32_t>(position));
                }
            }
        }

        for (std::size_t i = 0; i < m_layout->GetShaderInputListForSamplers().size(); ++i)
        {
            const auto& input = m_layout->GetShaderInputListForSamplers()[i];
            const SamplerIndex sourceIndex = sourceLayout.FindShaderInputSamplerIndex(input.m_name);
            if (!sourceIndex.IsValid())
            {
                result = false;
                continue;
            }
            // The count is what has to agree, since the whole array of states is copied from
            // element 0 on.
            if (!(input.m_count == sourceLayout.GetShaderInput(sourceIndex).m_count))
            {
                VQ_Error(GroupWindow, false, "ShaderInputSampler %s does not match when copying shader resource group data", input.m_name.GetCStr());
                result = false;
                continue;
            }
            m_data.SetSamplerArray(SamplerIndex(static_cast<uint32_t>(i)), source.m_data.GetSamplerArray(sourceIndex), 0);
        }

        const auto constants = m_layout->GetShaderInputListForConstants();
        for (std::size_t i = 0; i < constants.size(); ++i)
        {
            const auto& input = constants[i];
            const ConstantIndex sourceIndex = sourceLayout.FindShaderInputConstantIndex(input.m_name);
            if (!sourceIndex.IsValid())
            {
                result = false;
                continue;
            }
            // Equal size is the condition, because the value is copied as raw bytes and not
            // converted. With 12 bytes here and 16 in the source, the constant is left as it is.
            if (!(input.m_constantByteCount == sourceLayout.GetShaderInput(sourceIndex).m_constantByteCount))
            {
                VQ_Error(GroupWindow, false, "ShaderInputConstant %s does not match when copying shader resource group data", input.m_name.GetCStr());
                result = false;
                continue;
            }
            const std::span<const uint8_t> bytes = source.m_data.GetConstantRaw(sourceIndex);
            m_data.SetConstantRaw(ConstantIndex(static_cast<uint32_t>(i)), bytes.data(), static_cast<uint32_t>(bytes.size()));
        }

        // The source holds counted pointers while the setter takes raw ones, so the views are
        // gathered here first. The vector is reused from input to input and has to be cleared each
        // time, or views of the previous input would be bound again.
        VQStd::vector<const VQ::RHI::BufferView*> bufferScratch;
        for (std::size_t i = 0; i < m_layout->GetShaderInputListForBufferUnboundedArrays().size(); ++i)
        {
            const auto& input = m_layout->GetShaderInputListForBufferUnboundedArrays()[i];
            const BufferUnboundedArrayIndex sourceIndex = sourceLayout.FindShaderInputBufferUnboundedArrayIndex(input.m_name);
            if (!sourceIndex.IsValid())
            {
                result = false;
                continue;
            }
            const auto& sourceInput = sourceLayout.GetShaderInput(sourceIndex);
            // No count is compared, as an unbounded array has no fixed one: the target takes over
            // as many views as the source holds.
            if (!(input.m_type == sourceInput.m_type && input.m_access == sourceInput.m_access))
            {
                VQ_Error(GroupWindow, false, "ShaderInputBufferUnboundedArray %s does not match when copying shader resource group data",
                    input.m_name.GetCStr());
                result = false;
                continue;
            }
            bufferScratch.clear();
            for (const auto& view : source.m_data.GetBufferViewUnboundedArray(sourceIndex))
            {
                bufferScratch.push_back(view.get());
            }
            m_data.SetBufferViewUnboundedArray(BufferUnboundedArrayIndex(static_cast<uint32_t>(i)), bufferScratch);
        }

        // The same gathering for images. Both vectors serve once more for the bindless views
        // further down.
        VQStd::vector<const VQ::RHI::ImageView*> imageScratch;
        for (std::size_t i = 0; i < m_layout->GetShaderInputListForImageUnboundedArrays().size(); ++i)
        {
            const auto& input = m_layout->GetShaderInputListForImageUnboundedArrays()[i];
            const ImageUnboundedArrayIndex sourceIndex = sourceLayout.FindShaderInputImageUnboundedArrayIndex(input.m_name);
            if (!sourceIndex.IsValid())
            {
                result = false;
                continue;
            }
            const auto& sourceInput = sourceLayout.GetShaderInput(sourceIndex);
            if (!(input.m_type == sourceInput.m_type && input.m_access == sourceInput.m_access))
            {
                VQ_Error(GroupWindow, false, "ShaderInputImageUnboundedArray %s does not match when copying shader resource group data",
                    input.m_name.GetCStr());
                result = false;
                continue;
            }
            imageScratch.clear();
            for (const auto& view : source.m_data.GetImageViewUnboundedArray(sourceIndex))
            {
                imageScratch.push_back(view.get());
            }
            m_data.SetImageViewUnboundedArray(ImageUnboundedArrayIndex(static_cast<uint32_t>(i)), imageScratch);
        }

        VQStd::vector<bool> bufferReadOnly;
        VQStd::vector<bool> imageReadOnly;
        // The key pairs the index of the indirect buffer in the source's layout with an array
        // index. The first part has to be translated into this layout; the second is passed on
        // unchanged.
        for (const auto& [key, entry] : source.m_data.GetBindlessResourceViews())
        {
            const BufferIndex sourceBufferIndex = key.first;
            const VQ::RHI::BufferView* indirect = source.m_data.GetBufferView(sourceBufferIndex, 0).get();
            const BufferIndex targetBufferIndex = m_layout->FindShaderInputBufferIndex(sourceLayout.GetShaderInput(sourceBufferIndex).m_name);
            // An indirect buffer known to the source alone is skipped without touching the result,
            // in keeping with the loops above, which judge this group's inputs and not the
            // source's.
            if (!targetBufferIndex.IsValid())
            {
                continue;
            }
            bufferScratch.clear();
            imageScratch.clear();
            bufferReadOnly.clear();
            imageReadOnly.clear();
            for (const auto& view : entry.m_resources)
            {
                // The type belongs to the entry and not to the single view, so one entry fills
                // either the image list or the buffer list. It also says which class the stored
                // pointer really has, and the casts below depend on that.
                switch (entry.m_bindlessResourceType)
                {
                case VQ::RHI::BindlessResourceType::ReadTexture:
                case VQ::RHI::BindlessResourceType::ReadWriteTexture:
                case VQ::RHI::BindlessResourceType::ReadCubeTexture:
                    imageScratch.push_back(static_cast<const VQ::RHI::ImageView*>(view.get()));
                    // Kept in step with the view list, one flag per view. An entry of three
                    // ReadWriteTexture views gives three views and three times false; the other
                    // two texture types give true.
                    imageReadOnly.push_back(entry.m_bindlessResourceType != VQ::RHI::BindlessResourceType::ReadWriteTexture);
                    break;
                case VQ::RHI::BindlessResourceType::ReadBuffer:
                case VQ::RHI::BindlessResourceType::ReadWriteBuffer:
                    bufferScratch.push_back(static_cast<const VQ::RHI::BufferView*>(view.get()));
                    bufferReadOnly.push_back(entry.m_bindlessResourceType != VQ::RHI::BindlessResourceType::ReadWriteBuffer);
                    break;
                default:
                    // A type without a case adds to neither list, so nothing is bound for the
                    // entry after the assertion.
                    VQ_Assert(false, "Invalid RHI::BindlessResourceType %d", static_cast<int>(entry.m_bindlessResourceType));
                    break;
                }
            }
            // Flags live in plain arrays: a vector of bool has no contiguous storage to view.
            const std::unique_ptr<bool[]> bufferFlags(new bool[bufferReadOnly.size() + 1]);
            const std::unique_ptr<bool[]> imageFlags(new bool[imageReadOnly.size() + 1]);
            // Copies the flags into storage that a span can refer to. The spans below take the
            // true count, not the allocated one, which is larger by one.
            std::copy(bufferReadOnly.begin(), bufferReadOnly.end(), bufferFlags.get());
            std::copy(imageReadOnly.begin(), imageReadOnly.end(), imageFlags.get());
            if (!bufferScratch.empty())
            {
                // The empty map of output indices means that nobody here asks for the indices the
                // views are given. The spans refer to local storage and are good for the duration
                // of this call.
                SetBindlessViews(targetBufferIndex, indirect, std::span<const VQ::RHI::BufferView* const>(bufferScratch), {},
                    std::span<const bool>(bufferFlags.get(), bufferReadOnly.size()), key.second);
            }
            if (!imageScratch.empty())
            {
                SetBindlessViews(targetBufferIndex, indirect, std::span<const VQ::RHI::ImageView* const>(imageScratch), {},
                    std::span<const bool>(imageFlags.get(), imageReadOnly.size()), key.second);
            }
        }
        return result;
    }

    // ---- Bindless, fallback key, compilation --------------------------------------------------------------------

    void ShaderResourceGroup::SetBindlessViews(BufferIndex indirectResourceBufferIndex, const VQ::RHI::BufferView* indirectResourceBuffer,
        std::span<const VQ::RHI::ImageView* const> imageViews, VQStd::unordered_map<int, uint32_t*> outIndices, std::span<const bool> isViewReadOnly,
        uint32_t arrayIndex)
    {
        // Binds the image views together with the indirect buffer that shaders find them through.
        // Everything goes to the data; no reference slot is written here.
        m_data.SetBindlessViews(indirectResourceBufferIndex, indirectResourceBuffer, imageViews, outIndices, isViewReadOnly, arrayIndex);
    }

    void ShaderResourceGroup::SetBindlessViews(BufferIndex indirectResourceBufferIndex, const VQ::RHI::BufferView* indirectResourceBuffer,
        std::span<const VQ::RHI::BufferView* const> bufferViews, VQStd::unordered_map<int, uint32_t*> outIndices,
        std::span<const bool> isViewReadOnly, uint32_t arrayIndex)
    {
        m_data.SetBindlessViews(indirectResourceBufferIndex, indirectResourceBuffer, bufferViews, outIndices, isViewReadOnly, arrayIndex);
    }

    bool ShaderResourceGroup::SetShaderVariantKeyFallbackValue(const std::bitset<ShaderVariantKeyBitCount>& shaderKey)
    {
        const uint32_t bits = m_layout->GetShaderVariantKeyFallbackSize();
        // A size of 0 means that the layout has no room for a fallback key, so there is nothing to
        // write.
        if (bits == 0)
        {
            return false;
        }
        const ConstantIndex index = m_layout->GetShaderVariantKeyFallbackConstantIndex();
        if (!index.IsValid())
        {
            return false;
        }
        // A size of no whole number of bytes still reaches its last bits: the byte that holds them is written too,
        // with the bits beyond the size clear.
        const uint32_t keyBits = std::min(bits, ShaderVariantKeyBitCount);
        std::bitset<ShaderVariantKeyBitCount> sized = shaderKey;
        if (keyBits < ShaderVariantKeyBitCount)
        {
            // Shifting a fully set mask to the right leaves as many low bits as the key has. For a
            // size of 20 the low 20 bits remain, and key bits from 20 upwards are cleared. With a
            // full-size key the step is skipped, as there is nothing to cut off.
            sized &= std::bitset<ShaderVariantKeyBitCount>().set() >> (ShaderVariantKeyBitCount - keyBits);
        }
        // Rounds up to whole bytes: 20 bits give (20 + 7) / 8 = 3 bytes, where 20 / 8 would give 2
        // and lose the last four bits.
        return m_data.SetConstantRaw(index, &sized, 0, (keyBits + 7) / 8);
    }

    void ShaderResourceGroup::Compile()
    {
        // Queued mode asks for the compile to be lined up and not done on the spot;
        // IsQueuedForCompile tells whether it is still waiting.
        m_rhiGroup->Compile(m_data, VQ::RHI::DeviceShaderResourceGroup::CompileMode::Queued);
        // Comes after the hand-over, so that the data still carries its marks of what changed when
        // the RHI group receives it. From here on new changes are marked for the next compile.
        m_data.ResetUpdateMask();
    }

    bool ShaderResourceGroup::IsQueuedForCompile() const
    {
        return m_rhiGroup->IsQueuedForCompile();
    }
} // namespace VQ::RPI
