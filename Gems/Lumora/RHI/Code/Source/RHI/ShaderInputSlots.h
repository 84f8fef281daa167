#pragma once
// Where the inputs of a shader resource group layout keep their values in the
// group-wide slot arrays, for the device and the multi-device group data.
// Handles are checked against the layout whatever the validation switch says,
// so no value is written or read outside its input's slots.

#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

#include <VqCore/Debug/Report.h>

#include <functional>
#include <span>
#include <type_traits>
#include <vector>

namespace VQ::RHI::ShaderInputSlots
{
    //! The sampler group size that stands for an unbounded sampler array.
    inline constexpr uint32_t UnboundedSamplerGroup = 0xFFFFFFFFu;

    inline size_t InputCount(const ShaderResourceGroupLayout& layout, ShaderInputImageIndex)
    {
        return layout.GetShaderInputListForImages().size();
    }
    inline size_t InputCount(const ShaderResourceGroupLayout& layout, ShaderInputBufferIndex)
    {
        return layout.GetShaderInputListForBuffers().size();
    }
    inline size_t InputCount(const ShaderResourceGroupLayout& layout, ShaderInputSamplerIndex)
    {
        return layout.GetShaderInputListForSamplers().size();
    }
    inline size_t InputCount(const ShaderResourceGroupLayout& layout, ShaderInputImageUnboundedArrayIndex)
    {
        return layout.GetShaderInputListForImageUnboundedArrays().size();
    }
    inline size_t InputCount(const ShaderResourceGroupLayout& layout, ShaderInputBufferUnboundedArrayIndex)
    {
        return layout.GetShaderInputListForBufferUnboundedArrays().size();
    }

    //! A lookup in a data without a layout reports the missing layout as a dereference would, and finds nothing.
    template<class IndexT>
    IndexT FindInput(const ShaderResourceGroupLayout* layout, IndexT (ShaderResourceGroupLayout::*find)(const Name&) const, const Name& name)
    {
        if (layout == nullptr)
        {
            VQ_Assert(false, "You can't dereference a null pointer");
            return IndexT();
        }
        return (layout->*find)(name);
    }

    //! The handle names an input of the layout (checked whatever the validation switch says).
    template<class IndexT>
    bool IsInputOf(const ShaderResourceGroupLayout& layout, IndexT inputIndex)
    {
        return inputIndex.IsValid() && inputIndex.GetIndex() < InputCount(layout, inputIndex);
    }

    //! The index of the last of count elements from arrayIndex on, as the layout's range check takes it:
    //! arrayIndex - 1 for an empty list (so index 0 gives 0xFFFFFFFF). False when the last element lies
    //! past the 32-bit index range, where the index would wrap to one the check passes.
    inline bool LastArrayIndex(uint32_t arrayIndex, size_t count, uint32_t& lastIndex)
    {
        if (count > 0 && count - 1 > size_t(0xFFFFFFFFu - arrayIndex))
        {
            return false;
        }
        lastIndex = arrayIndex + static_cast<uint32_t>(count) - 1u;
        return true;
    }

    //! Holds a reference to each view of a list while it lives. A view of the list may be held only by a slot that
    //! the same call overwrites first (two views swapped, an unbounded array set again from its own views): let go
    //! there, it would be gone before it is stored again.
    template<class ViewT>
    class HeldViews
    {
    public:
        explicit HeldViews(std::span<const ViewT* const> views)
            : m_views(views)
        {
            for (const ViewT* view : m_views)
            {
                if (view != nullptr)
                {
                    view->add_ref();
                }
            }
        }
        ~HeldViews()
        {
            for (const ViewT* view : m_views)
            {
                if (view != nullptr)
                {
                    view->release();
                }
            }
        }
        HeldViews(const HeldViews&) = delete;
        HeldViews& operator=(const HeldViews&) = delete;

    private:
        std::span<const ViewT* const> m_views;
    };

    //! The slots of a bounded input within its group-wide array, or an empty span.
    template<class T, class IndexT>
    std::span<T> InputSlots(const ShaderResourceGroupLayout& layout, IndexT inputIndex, std::span<T> group)
    {
        if (!IsInputOf(layout, inputIndex))
        {
            return {};
        }
        const Interval interval = layout.GetGroupInterval(inputIndex);
        if (interval.m_min > interval.m_max || interval.m_max > group.size())
        {
            return {};
        }
        return group.subspan(interval.m_min, interval.m_max - interval.m_min);
    }

    //! Element arrayIndex of a bounded input, or the null value when the layout
    //! refuses the access or the element lies outside the input's slots.
    template<class T, class IndexT>
    const T& SlotOrNull(const ShaderResourceGroupLayout& layout, IndexT inputIndex, uint32_t arrayIndex, std::span<const T> group, const T& null)
    {
        if (!layout.ValidateAccess(inputIndex, arrayIndex))
        {
            return null;
        }
        const std::span<const T> slots = InputSlots(layout, inputIndex, group);
        return arrayIndex < slots.size() ? slots[arrayIndex] : null;
    }

    //! The slots of a bounded input, or an empty span when the layout refuses the access.
    template<class T, class IndexT>
    std::span<const T> CheckedInputSlots(const ShaderResourceGroupLayout& layout, IndexT inputIndex, std::span<const T> group)
    {
        return layout.ValidateAccess(inputIndex, 0) ? InputSlots(layout, inputIndex, group) : std::span<const T>();
    }

    //! An unbounded array, or an empty span when the layout refuses the access.
    template<class T, class IndexT>
    std::span<const T> CheckedUnboundedArray(const ShaderResourceGroupLayout& layout, IndexT inputIndex, std::span<const T> array)
    {
        return layout.ValidateAccess(inputIndex) ? array : std::span<const T>();
    }

    //! Whether the values lie in the group's own slot array (values of another type never do).
    template<class T, class ValueT>
    bool LieIn(std::span<const ValueT> values, std::span<const T> group)
    {
        if constexpr (std::is_same_v<std::remove_cv_t<ValueT>, std::remove_cv_t<T>>)
        {
            const std::less<const T*> before;
            return !values.empty() && !group.empty() && !before(values.data(), group.data()) && before(values.data(), group.data() + group.size());
        }
        else
        {
            return false;
        }
    }

    //! Copies values into a bounded input's slots from arrayIndex on, never past them.
    template<class T, class ValueT, class IndexT>
    void StoreInSlots(const ShaderResourceGroupLayout& layout, IndexT inputIndex, uint32_t arrayIndex, std::span<const ValueT> values,
        std::span<T> group)
    {
        // Values taken from these slots themselves (an array moved along itself) are copied first: stored one by
        // one, a later value would be read after an earlier one had overwritten it.
        if (LieIn(values, std::span<const T>(group)))
        {
            const std::vector<std::remove_cv_t<ValueT>> held(values.begin(), values.end());
            StoreInSlots(layout, inputIndex, arrayIndex, std::span<const std::remove_cv_t<ValueT>>(held), group);
            return;
        }
        const std::span<T> slots = InputSlots(layout, inputIndex, group);
        for (size_t i = 0; i < values.size() && arrayIndex + i < slots.size(); ++i)
        {
            slots[arrayIndex + i] = values[i];
        }
    }
} // namespace VQ::RHI::ShaderInputSlots
