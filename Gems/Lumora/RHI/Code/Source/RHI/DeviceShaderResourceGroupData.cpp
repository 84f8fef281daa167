/*
 * Stores the values bound to a shader resource group's inputs, with the layout deciding which
 * slots belong to which input. Setters check the index against the layout, write into flat
 * per-kind arrays and mark the resource type in the update mask; getters hand back references or
 * spans into those same arrays. The two view validators compare a view's bind flags, shape and
 * format with what the shader input declares, and serve both the setters and the checks that store
 * nothing. Bindless views are recorded separately, keyed by buffer input and slot, next to a
 * normal binding of their indirect buffer.
 */
#include "BindlessViews.h"
#include "SamplerStateValues.h"
#include "ShaderInputSlots.h"

#include <Lumora/RHI/DeviceResourcePool.h>
#include <Lumora/RHI/DeviceShaderResourceGroupData.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <charconv>
#include <string>

namespace VQ::RHI
{
    using namespace ShaderInputSlots;

    namespace
    {
        constexpr const char* Window = "DeviceShaderResourceGroupData";

        // True when every requested bit is present, not just one of them: flags 0b01 against bits
        // 0b11 gives false.
        bool Has(uint32_t flags, uint32_t bits)
        {
            return (flags & bits) == bits;
        }

        //! What a list setter did: refused before storing, given nothing, or went
        //! through the list (every element accepted, or some rejected).
        enum class SetOutcome
        {
            Refused,
            // Counts as success but does not mark the type for compilation.
            Empty,
            Accepted,
            PartlyRejected
        };

        bool WentThrough(SetOutcome outcome)
        {
            return outcome == SetOutcome::Accepted || outcome == SetOutcome::PartlyRejected;
        }
        bool Succeeded(SetOutcome outcome)
        {
            return outcome == SetOutcome::Accepted || outcome == SetOutcome::Empty;
        }

        // Shared by the image and buffer setters for inputs with a fixed number of slots. The
        // range is checked as a whole first, so a refusal changes nothing; after that each element
        // is judged alone, and a bad one does not stop the others.
        template<class ViewT, class IndexT, class ValidateView>
        SetOutcome SetBoundedViews(const ShaderResourceGroupLayout* layoutOrNull, IndexT inputIndex, std::span<const ViewT* const> views,
            uint32_t arrayIndex, VQStd::vector<ConstPtr<ViewT>>& group, ValidateView&& validateView)
        {
            if (layoutOrNull == nullptr)
            {
                return SetOutcome::Refused;
            }
            const ShaderResourceGroupLayout& layout = *layoutOrNull;
            // Lives until the function returns, because the list holds raw pointers and storing
            // one view can drop the last reference to another. With slots {A, B} and the list {B,
            // A}, writing B into slot 0 releases A before it is stored in slot 1.
            const HeldViews<ViewT> held(views);
            uint32_t lastIndex = 0;
            // Testing the last element covers the end of the range: three views from arrayIndex 2
            // end at element 4.
            if (!LastArrayIndex(arrayIndex, views.size(), lastIndex) || !layout.ValidateAccess(inputIndex, lastIndex) ||
                !IsInputOf(layout, inputIndex))
            {
                return SetOutcome::Refused;
            }
            if (views.empty())
            {
                return SetOutcome::Empty;
            }
            const std::span<ConstPtr<ViewT>> slots = InputSlots(layout, inputIndex, std::span<ConstPtr<ViewT>>(group));
            bool allAccepted = true;
            for (size_t i = 0; i < views.size(); ++i)
            {
                const uint32_t elementIndex = arrayIndex + static_cast<uint32_t>(i);
                // This bound holds even with validation switched off, when the checks below are
                // skipped.
                bool accepted = elementIndex < slots.size();
                if (accepted && Validation::s_isEnabled)
                {
                    // Null skips the view check and is stored, which is how a caller unbinds a
                    // slot.
                    accepted = layout.ValidateAccess(inputIndex, elementIndex) &&
                        (views[i] == nullptr || validateView(inputIndex, views[i], elementIndex));
                }
                // A rejected element leaves its slot with the view it already had.
                if (accepted)
                {
                    slots[elementIndex] = views[i];
                }
                allAccepted = allAccepted && accepted;
            }
            return allAccepted ? SetOutcome::Accepted : SetOutcome::PartlyRejected;
        }

        // Replaces the whole array instead of writing into slots, so there is no start index and
        // the length follows the list.
        template<class ViewT, class IndexT, class ValidateView>
        SetOutcome SetUnboundedViews(const ShaderResourceGroupLayout* layoutOrNull, IndexT inputIndex, std::span<const ViewT* const> views,
            VQStd::vector<ConstPtr<ViewT>>& array, ValidateView&& validateView)
        {
            if (layoutOrNull == nullptr)
            {
                return SetOutcome::Refused;
            }
            const ShaderResourceGroupLayout& layout = *layoutOrNull;
            // Checked before the array is cleared, so a refused call keeps the previous contents.
            if (!layout.ValidateAccess(inputIndex) || !IsInputOf(layout, inputIndex))
            {
                return SetOutcome::Refused;
            }
            // Must come before the clear below, which drops the array's references; views in the
            // list may have been kept alive by nothing else.
            const HeldViews<ViewT> held(views);
            array.clear();
            if (views.empty())
            {
                return SetOutcome::Empty;
            }
            bool allAccepted = true;
            for (size_t i = 0; i < views.size(); ++i)
            {
                // Null views are kept as null elements. A rejected view is not appended, so the
                // array can end up shorter than the list: {A, rejected, C} is stored as {A, C}.
                // The index given to the validator is the position in the list.
                if (views[i] == nullptr || validateView(inputIndex, views[i], static_cast<uint32_t>(i)))
                {
                    array.emplace_back(views[i]);
                }
                else
                {
                    allAccepted = false;
                }
            }
            return allAccepted ? SetOutcome::Accepted : SetOutcome::PartlyRejected;
        }

        //! Marks the type when the list was gone through; true when nothing was rejected.
        bool Finish(SetOutcome outcome, DeviceShaderResourceGroupData& data, DeviceShaderResourceGroupData::ResourceTypeMask type)
        {
            // A partly rejected list marks the type as well, since its accepted elements are
            // already stored. The caller then gets false although the data has changed.
            if (WentThrough(outcome))
            {
                data.EnableResourceTypeCompilation(type);
            }
            return Succeeded(outcome);
        }
    } // namespace

    // The getters return references, so they need null objects that outlive the call when there is
    // no slot to refer to.
    const ConstPtr<DeviceImageView> DeviceShaderResourceGroupData::s_nullImageView;
    const ConstPtr<DeviceBufferView> DeviceShaderResourceGroupData::s_nullBufferView;
    const SamplerState DeviceShaderResourceGroupData::s_nullSamplerState;

    // Without a layout (a shut-down group's data, or one made for a group without a pool) there are no inputs:
    // every setter and getter refuses instead of reading through the null layout.
    DeviceShaderResourceGroupData::DeviceShaderResourceGroupData() = default;

    // Sizes the bounded arrays once from the layout, with every view slot starting out null. The
    // unbounded arrays stay empty until their setters fill them.
    DeviceShaderResourceGroupData::DeviceShaderResourceGroupData(const ShaderResourceGroupLayout* layout)
        : m_shaderResourceGroupLayout(const_cast<ShaderResourceGroupLayout*>(layout))
    {
        VQ_Assert(layout != nullptr, "Shader resource group layout is null");
        // Where the assert does not stop the program, a null layout leaves the object in the same
        // state as the default constructor.
        if (layout == nullptr)
        {
            return;
        }
        m_constantsData = ConstantsData(layout->GetConstantsLayout());
        m_imageViews.resize(layout->GetGroupSizeForImages());
        m_bufferViews.resize(layout->GetGroupSizeForBuffers());
        // This value is a marker and not a real count, so it must not reach resize; m_samplers
        // then stays empty.
        if (layout->GetGroupSizeForSamplers() == UnboundedSamplerGroup)
        {
            VQ_Assert(false, "SRG %s: Unbound arrays for samplers are not supported", layout->GetVqslFileOfOrigin().c_str());
        }
        else
        {
            m_samplers.resize(layout->GetGroupSizeForSamplers());
        }
    }

    // The four Find methods pass FindInput the raw layout pointer, which may be null, and the
    // layout method to look the name up with. The null case is thus dealt with in one place.
    ShaderInputBufferIndex DeviceShaderResourceGroupData::FindShaderInputBufferIndex(const Name& name) const
    {
        return FindInput(m_shaderResourceGroupLayout.get(), &ShaderResourceGroupLayout::FindShaderInputBufferIndex, name);
    }

    ShaderInputImageIndex DeviceShaderResourceGroupData::FindShaderInputImageIndex(const Name& name) const
    {
        return FindInput(m_shaderResourceGroupLayout.get(), &ShaderResourceGroupLayout::FindShaderInputImageIndex, name);
    }

    ShaderInputSamplerIndex DeviceShaderResourceGroupData::FindShaderInputSamplerIndex(const Name& name) const
    {
        return FindInput(m_shaderResourceGroupLayout.get(), &ShaderResourceGroupLayout::FindShaderInputSamplerIndex, name);
    }

    ShaderInputConstantIndex DeviceShaderResourceGroupData::FindShaderInputConstantIndex(const Name& name) const
    {
        return FindInput(m_shaderResourceGroupLayout.get(), &ShaderResourceGroupLayout::FindShaderInputConstantIndex, name);
    }

    // Wraps the address of the pointer parameter as a list of one, which is valid for the length
    // of the call. A null view therefore arrives as one null element and clears the slot, instead
    // of counting as an empty list.
    bool DeviceShaderResourceGroupData::SetImageView(ShaderInputImageIndex inputIndex, const DeviceImageView* imageView, uint32_t arrayIndex)
    {
        return SetImageViewArray(inputIndex, std::span<const DeviceImageView* const>(&imageView, 1), arrayIndex);
    }

    // Writes views.size() slots of the input starting at arrayIndex. False can mean that nothing
    // was stored or that some elements were rejected while the rest were stored.
    bool DeviceShaderResourceGroupData::SetImageViewArray(
        ShaderInputImageIndex inputIndex, std::span<const DeviceImageView* const> imageViews, uint32_t arrayIndex)
    {
        // The validator's index parameter is generic, because the same member template serves
        // bounded and unbounded input indices.
        const SetOutcome outcome = SetBoundedViews(m_shaderResourceGroupLayout.get(), inputIndex, imageViews, arrayIndex, m_imageViews,
            [this](auto index, const DeviceImageView* view, uint32_t element) { return ValidateImageViewAccess(index, view, element); });
        return Finish(outcome, *this, ResourceTypeMask::ImageViewMask);
    }

    // Each call that passes the index check discards the previous array, so a caller has to pass
    // the full list every time and cannot append.
    bool DeviceShaderResourceGroupData::SetImageViewUnboundedArray(
        ShaderInputImageUnboundedArrayIndex inputIndex, std::span<const DeviceImageView* const> imageViews)
    {
        const SetOutcome outcome = SetUnboundedViews(m_shaderResourceGroupLayout.get(), inputIndex, imageViews, m_imageViewsUnboundedArray,
            [this](auto index, const DeviceImageView* view, uint32_t element) { return ValidateImageViewAccess(index, view, element); });
        return Finish(outcome, *this, ResourceTypeMask::ImageViewUnboundedArrayMask);
    }

    // Works as SetImageView does: a null bufferView unbinds the slot.
    bool DeviceShaderResourceGroupData::SetBufferView(ShaderInputBufferIndex inputIndex, const DeviceBufferView* bufferView, uint32_t arrayIndex)
    {
        return SetBufferViewArray(inputIndex, std::span<const DeviceBufferView* const>(&bufferView, 1), arrayIndex);
    }

    // Same contract as SetImageViewArray, on m_bufferViews and with the buffer checks.
    bool DeviceShaderResourceGroupData::SetBufferViewArray(
        ShaderInputBufferIndex inputIndex, std::span<const DeviceBufferView* const> bufferViews, uint32_t arrayIndex)
    {
        const SetOutcome outcome = SetBoundedViews(m_shaderResourceGroupLayout.get(), inputIndex, bufferViews, arrayIndex, m_bufferViews,
            [this](auto index, const DeviceBufferView* view, uint32_t element) { return ValidateBufferViewAccess(index, view, element); });
        return Finish(outcome, *this, ResourceTypeMask::BufferViewMask);
    }

    // Same replacement rule as for the unbounded images, with the buffer views kept in an array of
    // their own.
    bool DeviceShaderResourceGroupData::SetBufferViewUnboundedArray(
        ShaderInputBufferUnboundedArrayIndex inputIndex, std::span<const DeviceBufferView* const> bufferViews)
    {
        const SetOutcome outcome = SetUnboundedViews(m_shaderResourceGroupLayout.get(), inputIndex, bufferViews, m_bufferViewsUnboundedArray,
            [this](auto index, const DeviceBufferView* view, uint32_t element) { return ValidateBufferViewAccess(index, view, element); });
        return Finish(outcome, *this, ResourceTypeMask::BufferViewUnboundedArrayMask);
    }

    bool DeviceShaderResourceGroupData::SetSampler(ShaderInputSamplerIndex inputIndex, const SamplerState& sampler, uint32_t arrayIndex)
    {
        return SetSamplerArray(inputIndex, std::span<const SamplerState>(&sampler, 1), arrayIndex);
    }

    // Unlike the view setters, this one checks the values of all samplers before it writes, so one
    // bad sampler refuses the whole list and leaves every slot unchanged.
    bool DeviceShaderResourceGroupData::SetSamplerArray(
        ShaderInputSamplerIndex inputIndex, std::span<const SamplerState> samplers, uint32_t arrayIndex)
    {
        if (!m_shaderResourceGroupLayout)
        {
            return false;
        }
        const ShaderResourceGroupLayout& layout = *m_shaderResourceGroupLayout;
        uint32_t lastIndex = 0;
        if (!LastArrayIndex(arrayIndex, samplers.size(), lastIndex) || !layout.ValidateAccess(inputIndex, lastIndex) ||
            !IsInputOf(layout, inputIndex))
        {
            return false;
        }
        // An empty list is a success that neither writes nor marks the type, as with the view
        // setters.
        if (samplers.empty())
        {
            return true;
        }
        for (size_t i = 0; i < samplers.size(); ++i)
        {
            // Names the element in messages by its place in the input, not in the list: with
            // arrayIndex 3, the third sampler is called element 5.
            const auto subject = [&] {
                // The largest 64-bit index has 20 digits, so to_chars always has room. It writes
                // no terminating zero, which is why the string is built from the range up to
                // end.ptr.
                char element[24];
                const std::to_chars_result end = std::to_chars(element, element + sizeof(element), arrayIndex + i);
                return "Sampler Input '" + std::string(layout.GetShaderInput(inputIndex).m_name.GetStringView()) + "[" +
                    std::string(element, end.ptr) + "]'";
            };
            if (!SamplerStateValues::HoldsOnlyValues(samplers[i], Window, subject))
            {
                return false;
            }
        }
        // Samplers taken from these slots themselves are copied first, as the slots are written one by one.
        VQStd::vector<SamplerState> held;
        // With slots {A, B, C} and the first two given as the list for arrayIndex 1, writing in
        // place would put A into slot 1 and then read that A again for slot 2, where B belongs.
        if (LieIn(samplers, std::span<const SamplerState>(m_samplers)))
        {
            held.assign(samplers.begin(), samplers.end());
            // The span now points into held, which is declared outside this block so that it lasts
            // through the loop below.
            samplers = held;
        }
        const std::span<SamplerState> slots = InputSlots(layout, inputIndex, std::span<SamplerState>(m_samplers));
        bool allStored = true;
        for (size_t i = 0; i < samplers.size(); ++i)
        {
            // Widened before adding, so a large arrayIndex cannot wrap round to a low slot.
            const size_t element = size_t(arrayIndex) + i;
            if (element < slots.size())
            {
                slots[element] = samplers[i];
            }
            else
            {
                allStored = false;
            }
        }
        // Marked even when some elements fell outside the slots, since the others were written.
        EnableResourceTypeCompilation(ResourceTypeMask::SamplerMask);
        return allStored;
    }

    // The four constant setters mark the type before they write, so the mark is set even when
    // m_constantsData answers false. The view setters differ: they mark after storing, through
    // Finish.
    bool DeviceShaderResourceGroupData::SetConstantRaw(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteCount)
    {
        EnableResourceTypeCompilation(ResourceTypeMask::ConstantDataMask);
        return m_constantsData.SetConstantRaw(inputIndex, bytes, byteCount);
    }

    // This overload writes part of a single constant, starting byteOffset bytes into it.
    bool DeviceShaderResourceGroupData::SetConstantRaw(
        ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteOffset, uint32_t byteCount)
    {
        EnableResourceTypeCompilation(ResourceTypeMask::ConstantDataMask);
        return m_constantsData.SetConstantRaw(inputIndex, bytes, byteOffset, byteCount);
    }

    // Addresses the constant data as a whole, without an input index.
    bool DeviceShaderResourceGroupData::SetConstantData(const void* bytes, uint32_t byteCount)
    {
        EnableResourceTypeCompilation(ResourceTypeMask::ConstantDataMask);
        return m_constantsData.SetConstantData(bytes, byteCount);
    }

    bool DeviceShaderResourceGroupData::SetConstantData(const void* bytes, uint32_t byteOffset, uint32_t byteCount)
    {
        EnableResourceTypeCompilation(ResourceTypeMask::ConstantDataMask);
        return m_constantsData.SetConstantData(bytes, byteOffset, byteCount);
    }

    // Returns a reference to the slot itself, not a copy, so a later set on the same slot shows
    // through it. Copy the pointer to keep the view alive beyond that.
    const ConstPtr<DeviceImageView>& DeviceShaderResourceGroupData::GetImageView(ShaderInputImageIndex inputIndex, uint32_t arrayIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return s_nullImageView;
        }
        return SlotOrNull(*m_shaderResourceGroupLayout, inputIndex, arrayIndex, std::span<const ConstPtr<DeviceImageView>>(m_imageViews), s_nullImageView);
    }

    std::span<const ConstPtr<DeviceImageView>> DeviceShaderResourceGroupData::GetImageViewArray(ShaderInputImageIndex inputIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return {};
        }
        return CheckedInputSlots(*m_shaderResourceGroupLayout, inputIndex, std::span<const ConstPtr<DeviceImageView>>(m_imageViews));
    }

    // The span points into storage that SetImageViewUnboundedArray clears and refills, so it must
    // not be kept across a call to that setter.
    std::span<const ConstPtr<DeviceImageView>> DeviceShaderResourceGroupData::GetImageViewUnboundedArray(ShaderInputImageUnboundedArrayIndex inputIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return {};
        }
        return CheckedUnboundedArray(*m_shaderResourceGroupLayout, inputIndex, std::span<const ConstPtr<DeviceImageView>>(m_imageViewsUnboundedArray));
    }

    // Follows the same reference rule as GetImageView.
    const ConstPtr<DeviceBufferView>& DeviceShaderResourceGroupData::GetBufferView(ShaderInputBufferIndex inputIndex, uint32_t arrayIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return s_nullBufferView;
        }
        return SlotOrNull(*m_shaderResourceGroupLayout, inputIndex, arrayIndex, std::span<const ConstPtr<DeviceBufferView>>(m_bufferViews), s_nullBufferView);
    }

    std::span<const ConstPtr<DeviceBufferView>> DeviceShaderResourceGroupData::GetBufferViewArray(ShaderInputBufferIndex inputIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return {};
        }
        return CheckedInputSlots(*m_shaderResourceGroupLayout, inputIndex, std::span<const ConstPtr<DeviceBufferView>>(m_bufferViews));
    }

    // As with the unbounded images, the span becomes invalid once SetBufferViewUnboundedArray runs
    // again.
    std::span<const ConstPtr<DeviceBufferView>> DeviceShaderResourceGroupData::GetBufferViewUnboundedArray(ShaderInputBufferUnboundedArrayIndex inputIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return {};
        }
        return CheckedUnboundedArray(*m_shaderResourceGroupLayout, inputIndex, std::span<const ConstPtr<DeviceBufferView>>(m_bufferViewsUnboundedArray));
    }

    // Without a layout the caller gets a default-constructed sampler state, so the result alone
    // does not tell a missing sampler from one set to the defaults.
    const SamplerState& DeviceShaderResourceGroupData::GetSampler(ShaderInputSamplerIndex inputIndex, uint32_t arrayIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return s_nullSamplerState;
        }
        return SlotOrNull(*m_shaderResourceGroupLayout, inputIndex, arrayIndex, std::span<const SamplerState>(m_samplers), s_nullSamplerState);
    }

    std::span<const SamplerState> DeviceShaderResourceGroupData::GetSamplerArray(ShaderInputSamplerIndex inputIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return {};
        }
        return InputSlots(*m_shaderResourceGroupLayout, inputIndex, std::span<const SamplerState>(m_samplers));
    }

    // Needs no layout check of its own, because the request goes straight to m_constantsData.
    std::span<const uint8_t> DeviceShaderResourceGroupData::GetConstantRaw(ShaderInputConstantIndex inputIndex) const
    {
        return m_constantsData.GetConstantRaw(inputIndex);
    }

    // Answers whether the view would pass the checks, without storing it or marking anything.
    bool DeviceShaderResourceGroupData::ValidateSetImageView(
        ShaderInputImageIndex inputIndex, const DeviceImageView* imageView, uint32_t arrayIndex) const
    {
        // With validation off the answer is true even when there is no layout, so true does not
        // promise that SetImageView will succeed.
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        // The order matters: the layout must exist and the index must belong to it before
        // ValidateImageViewAccess looks the input up without further checks. Null passes, as it
        // does in the setter.
        return m_shaderResourceGroupLayout && m_shaderResourceGroupLayout->ValidateAccess(inputIndex, arrayIndex) &&
            IsInputOf(*m_shaderResourceGroupLayout, inputIndex) &&
            (imageView == nullptr || ValidateImageViewAccess(inputIndex, imageView, arrayIndex));
    }

    // Buffer counterpart of ValidateSetImageView, with the same order of checks.
    bool DeviceShaderResourceGroupData::ValidateSetBufferView(
        ShaderInputBufferIndex inputIndex, const DeviceBufferView* bufferView, uint32_t arrayIndex) const
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        return m_shaderResourceGroupLayout && m_shaderResourceGroupLayout->ValidateAccess(inputIndex, arrayIndex) &&
            IsInputOf(*m_shaderResourceGroupLayout, inputIndex) &&
            (bufferView == nullptr || ValidateBufferViewAccess(inputIndex, bufferView, arrayIndex));
    }

    // Compares the view with the input in three steps: bind flags against access, then the image's
    // dimension, then sample count or cubemap flag where the type calls for it. The first mismatch
    // is reported and ends the check. The layout must be present and the input index already
    // checked.
    template<class IndexT>
    bool DeviceShaderResourceGroupData::ValidateImageViewAccess(IndexT inputIndex, const DeviceImageView* imageView, uint32_t arrayIndex) const
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        const auto& input = m_shaderResourceGroupLayout->GetShaderInput(inputIndex);
        const char* name = input.m_name.GetCStr();
        const int index = static_cast<int>(arrayIndex);
        // The callers in this file let null through before they get here, so this branch answers a
        // direct call with null.
        if (imageView == nullptr)
        {
            VQ_Error(Window, false, "Image Array Input '%s[%d]' is null.", name, index);
            return false;
        }

        const DeviceImage& image = imageView->GetImage();
        const ImageDescriptor& imageDescriptor = image.GetDescriptor();
        const uint32_t bindFlags = static_cast<uint32_t>(imageDescriptor.m_bindFlags);
        const uint32_t read = static_cast<uint32_t>(ImageBindFlags::ShaderRead);
        const uint32_t write = static_cast<uint32_t>(ImageBindFlags::ShaderWrite);
        bool accessMatches = false;
        if (input.m_access == ShaderInputImageAccess::ReadWrite)
        {
            // ReadWrite needs both flags; an image with ShaderWrite alone is rejected further
            // down.
            accessMatches = Has(bindFlags, read | write);
            // Tested only once the flags match, so wrong bind flags are reported as an access
            // error and not as a missing attachment.
            if (accessMatches && image.GetFrameAttachment() == nullptr)
            {
                VQ_Error(Window, false,
                    "Image Input '%s[%d]': DeviceImage is bound to a ReadWrite shader input, but it is not an attachment on the frame "
                    "scheduler. All GPU-writable resources must be declared as attachments in order to provide hazard tracking.",
                    name, index);
                return false;
            }
        }
        else if (input.m_access == ShaderInputImageAccess::Read)
        {
            accessMatches = Has(bindFlags, read);
        }
        // An access value other than the two handled above also ends up here, as the flag started
        // out false.
        if (!accessMatches)
        {
            VQ_Error(Window, false, "Image Input '%s[%d]': Invalid 'Read / Write' access. Expected '%s'.", name, index,
                GetShaderInputAccessName(input.m_access));
            return false;
        }

        // Compares the numeric value of the dimension enum with 1, 2 or 3, so the check depends on
        // those enumerators being equal to the number of dimensions.
        const auto checkDimension = [&](uint32_t expected) {
            const uint32_t actual = static_cast<uint32_t>(imageDescriptor.m_dimension);
            if (actual != expected)
            {
                VQ_Error(Window, false, "Image Input '%s[%d]': The image is %dD but the shader expected %dD", name, index,
                    static_cast<int>(actual), static_cast<int>(expected));
                return false;
            }
            return true;
        };
        const uint32_t samples = imageDescriptor.m_multisampleState.m_samples;
        switch (input.m_type)
        {
        // An input of unknown type states no shape, so passing the access check is enough.
        case ShaderInputImageType::Unknown:
            return true;
        case ShaderInputImageType::Image1D:
        case ShaderInputImageType::Image1DArray:
            return checkDimension(1);
        case ShaderInputImageType::Image2D:
        case ShaderInputImageType::Image2DArray:
            if (!checkDimension(2))
            {
                return false;
            }
            // An image with 4 samples is refused here but accepted by the multisample types below,
            // while one with a single sample is the other way round.
            if (samples != 1)
            {
                VQ_Error(Window, false, "Image Input '%s[%d]': The image has multisample count %u but the shader expected 1.", name, index,
                    samples);
                return false;
            }
            return true;
        case ShaderInputImageType::Image2DMultisample:
        case ShaderInputImageType::Image2DMultisampleArray:
            if (!checkDimension(2))
            {
                return false;
            }
            if (samples <= 1)
            {
                VQ_Error(Window, false, "Image Input '%s[%d]': The image has multisample count %u but the shader expected more than 1.", name,
                    index, samples);
                return false;
            }
            return true;
        case ShaderInputImageType::Image3D:
            return checkDimension(3);
        case ShaderInputImageType::ImageCube:
        case ShaderInputImageType::ImageCubeArray:
            // A cubemap is stored as a 2D image; what makes it a cube is a flag on the view, so
            // the view's descriptor is asked and not the image's.
            if (!checkDimension(2))
            {
                return false;
            }
            if (imageView->GetDescriptor().m_isCubemap == 0)
            {
                VQ_Error(Window, false, "Image Input '%s[%d]': The shader expected a cubemap.", name, index);
                return false;
            }
            return true;
        case ShaderInputImageType::SubpassInput:
            // Only the dimension is checked, so multisampled images are accepted as subpass
            // inputs.
            return checkDimension(2);
        }
        // Every listed type returns inside the switch, so only a value outside them gets this far.
        // A newly added type needs its own case or it will be refused.
        VQ_Assert(false, "Image Input '%s[%d]': Invalid image type!", name, index);
        return false;
    }

    // Checks access first, then format and element size by buffer type. bufferView is read without
    // a null test, so callers must filter null out, as the setters and ValidateSetBufferView do.
    template<class IndexT>
    bool DeviceShaderResourceGroupData::ValidateBufferViewAccess(IndexT inputIndex, const DeviceBufferView* bufferView, uint32_t arrayIndex) const
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        const auto& input = m_shaderResourceGroupLayout->GetShaderInput(inputIndex);
        const char* name = input.m_name.GetCStr();
        const int index = static_cast<int>(arrayIndex);
        const DeviceBuffer& buffer = bufferView->GetBuffer();
        const BufferViewDescriptor& viewDescriptor = bufferView->GetDescriptor();
        const uint32_t bindFlags = static_cast<uint32_t>(buffer.GetDescriptor().m_bindFlags);
        const uint32_t read = static_cast<uint32_t>(BufferBindFlags::ShaderRead);
        const uint32_t write = static_cast<uint32_t>(BufferBindFlags::ShaderWrite);
        constexpr uint32_t accelerationStructure = 0x200;

        bool accessMatches = false;
        switch (input.m_access)
        {
        case ShaderInputBufferAccess::ReadWrite:
            accessMatches = Has(bindFlags, read | write);
            // The same attachment rule as for images, except that a buffer view can opt out of it
            // through its descriptor.
            if (accessMatches && buffer.GetFrameAttachment() == nullptr && !viewDescriptor.m_ignoreFrameAttachmentValidation)
            {
                VQ_Error(Window, false,
                    "Buffer Input '%s[%d]': DeviceBuffer is bound to a ReadWrite shader input, but it is not an attachment on the frame "
                    "scheduler. All GPU-writable resources must be declared as attachments in order to provide hazard tracking.",
                    name, index);
                return false;
            }
            break;
        case ShaderInputBufferAccess::Read:
            // Either flag will do, so an acceleration structure buffer can be bound to a Read
            // input without ShaderRead.
            accessMatches = Has(bindFlags, read) || Has(bindFlags, accelerationStructure);
            break;
        case ShaderInputBufferAccess::Constant:
            accessMatches = Has(bindFlags, static_cast<uint32_t>(BufferBindFlags::Constant));
            break;
        }
        if (!accessMatches)
        {
            VQ_Error(Window, false, "Buffer Input '%s[%d]': Invalid 'Constant / Read / Write' access. Expected '%s'", name, index,
                GetShaderInputAccessName(input.m_access));
            return false;
        }

        const uint32_t type = static_cast<uint32_t>(input.m_type);
        // Typed inputs need a view with a known format. They return before the stride comparison,
        // so the element size plays no part.
        if (input.m_type == ShaderInputBufferType::Typed)
        {
            if (viewDescriptor.m_elementFormat == Format::Unknown)
            {
                VQ_Error(Window, false, "Buffer Input '%s[%d]': Does not match expected type '%s'", name, index,
                    GetShaderInputTypeName(input.m_type));
                return false;
            }
            return true;
        }
        if (input.m_type == ShaderInputBufferType::Constant)
        {
            // The product is taken in 64 bits, as in 32 bits 65536 elements of 65536 bytes would
            // come out as 0 and pass.
            const uint64_t viewSize = uint64_t(viewDescriptor.m_elementCount) * viewDescriptor.m_elementSize;
            // The stride size of a constant input acts as an upper limit, not an exact match. With
            // 256, a view of 1 x 192 bytes fits, while 4 x 80 = 320 bytes is refused.
            if (input.m_strideSize < viewSize)
            {
                VQ_Error(Window, false, "Buffer Input '%s[%d]': stride size %d must be larger than or equal to the buffer view size %d", name,
                    index, static_cast<int>(input.m_strideSize), static_cast<int>(viewSize));
                return false;
            }
            return true;
        }
        // The types left at this point need an exact match: a view with 16-byte elements does not
        // fit an input with a stride of 12, nor one with 32.
        if (input.m_strideSize != viewDescriptor.m_elementSize)
        {
            VQ_Error(Window, false, "Buffer Input '%s[%d]': Does not match expected stride size. Buffer has stride size %d. SRG expects stride size %d",
                name, index, static_cast<int>(viewDescriptor.m_elementSize), static_cast<int>(input.m_strideSize));
            return false;
        }
        // Relies on AccelerationStructure having the highest value in the enum; a type added after
        // it would be refused here.
        if (type > static_cast<uint32_t>(ShaderInputBufferType::AccelerationStructure))
        {
            VQ_Assert(false, "Buffer Input '%s[%d]': Invalid buffer type!", name, index);
            return false;
        }
        // Starts out true, so a type not named below passes on access and stride alone.
        bool formatMatches = true;
        if (input.m_type == ShaderInputBufferType::Structured)
        {
            // A structured view must carry no format, while raw and acceleration structure views
            // must be R32_UINT.
            formatMatches = viewDescriptor.m_elementFormat == Format::Unknown;
        }
        else if (input.m_type == ShaderInputBufferType::Raw || input.m_type == ShaderInputBufferType::AccelerationStructure)
        {
            formatMatches = viewDescriptor.m_elementFormat == Format::R32_UINT;
        }
        if (!formatMatches)
        {
            VQ_Error(Window, false, "Buffer Input '%s[%d]': Does not match expected type '%s'", name, index,
                GetShaderInputTypeName(input.m_type));
            return false;
        }
        return true;
    }

    // Does two things: it records the views with outIndices under the buffer input and slot, then
    // binds the indirect buffer like any other buffer view.
    void DeviceShaderResourceGroupData::SetBindlessViews(ShaderInputBufferIndex indirectResourceBufferIndex,
        const DeviceBufferView* indirectResourceBuffer, std::span<const DeviceImageView* const> imageViews, uint32_t* outIndices,
        std::span<const bool> isViewReadOnly, uint32_t bindlessSrgSlot)
    {
        // The pool stays null when there is no buffer or the buffer has no pool, and the memory
        // check is then given a null descriptor.
        const DeviceResourcePool* pool = indirectResourceBuffer ? indirectResourceBuffer->GetBuffer().GetPool() : nullptr;
        BindlessViews::CheckIndirectBufferMemory(pool ? &pool->GetDescriptor() : nullptr);
        // The key joins input index and slot, so one indirect buffer input can have separate
        // records for different bindless slots.
        BindlessResourceViews& entry = m_bindlessResourceViews[BindlessViewKey(indirectResourceBufferIndex, bindlessSrgSlot)];
        // The last two arguments are the resource types for read-only and writable views, with
        // isViewReadOnly telling which applies.
        BindlessViews::Record(entry, imageViews, outIndices, isViewReadOnly, BindlessResourceType::ReadTexture,
            BindlessResourceType::ReadWriteTexture);
        // The indirect buffer goes into element 0 of its input, with the usual checks and marking
        // of the buffer type. The record above is made whatever this call returns.
        SetBufferView(indirectResourceBufferIndex, indirectResourceBuffer, 0);
    }

    // Same steps as the image overload, but recorded with the buffer resource types.
    void DeviceShaderResourceGroupData::SetBindlessViews(ShaderInputBufferIndex indirectResourceBufferIndex,
        const DeviceBufferView* indirectResourceBuffer, std::span<const DeviceBufferView* const> bufferViews, uint32_t* outIndices,
        std::span<const bool> isViewReadOnly, uint32_t bindlessSrgSlot)
    {
        const DeviceResourcePool* pool = indirectResourceBuffer ? indirectResourceBuffer->GetBuffer().GetPool() : nullptr;
        BindlessViews::CheckIndirectBufferMemory(pool ? &pool->GetDescriptor() : nullptr);
        BindlessResourceViews& entry = m_bindlessResourceViews[BindlessViewKey(indirectResourceBufferIndex, bindlessSrgSlot)];
        BindlessViews::Record(entry, bufferViews, outIndices, isViewReadOnly, BindlessResourceType::ReadBuffer,
            BindlessResourceType::ReadWriteBuffer);
        SetBufferView(indirectResourceBufferIndex, indirectResourceBuffer, 0);
    }

    // Releases the references to the views but keeps the array lengths, so slot positions stay
    // valid for later setters. Samplers, constants and recorded bindless views are left alone, and
    // no resource type is marked.
    void DeviceShaderResourceGroupData::ResetViews()
    {
        for (auto& view : m_imageViews)
        {
            view = nullptr;
        }
        for (auto& view : m_bufferViews)
        {
            view = nullptr;
        }
        // The unbounded arrays keep their length too and hold null elements afterwards, unlike a
        // set with an empty list, which leaves them with no elements.
        for (auto& view : m_imageViewsUnboundedArray)
        {
            view = nullptr;
        }
        for (auto& view : m_bufferViewsUnboundedArray)
        {
            view = nullptr;
        }
    }
} // namespace VQ::RHI
