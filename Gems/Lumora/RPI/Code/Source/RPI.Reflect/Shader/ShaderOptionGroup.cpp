/*
 * Sets, reads and clears shader options by name or by index, with their values packed into one
 * variant id. The id has a key, which holds the value bits, and a mask, which tells the options
 * that have been set. Calls by name look up an index in the layout, calls by index go through
 * OptionAt to a descriptor, and the descriptor does the bit work on this group's key and mask. The
 * layout must be finalized before names are looked up, as its lookup refuses otherwise.
 */
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroup.h>

#include "ShaderScriptAttributes.h"

#include <VqCore/Debug/Report.h>

#include <string>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* OptionWindow = "ShaderOption";
    } // namespace

    void ShaderOptionGroup::Reflect(VQ::ReflectContext* context)
    {
        // A group is built at run time from a shader's layout; it is never stored, so only scripts see it.
        if (auto* behaviorContext = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            using G = ShaderOptionGroup;
            auto group = behaviorContext->Class<G>();
            Internal::ShaderScriptClass(group);
            // GetValue and ClearValue are overloaded, so the casts choose the versions that take a
            // name.
            group->Method("GetValueByOptionName", static_cast<ShaderOptionValue (G::*)(const VQ::Name&) const>(&G::GetValue))
                ->Method("GetShaderOptionDescriptors", &G::GetShaderOptionDescriptors)
                ->Method("GetShaderVariantId", &G::GetShaderVariantId)
                ->Method("ClearValue", static_cast<bool (G::*)(const VQ::Name&)>(&G::ClearValue));
        }
    }

    ShaderOptionGroup::ShaderOptionGroup(const LayoutPtr& layout)
        : m_layout(layout)
    {
        VQ_Assert(m_layout, "ShaderOptionGroup created with null layout!");
    }

    // The id is taken as it is. Its bits are read through this layout's offsets, so it must have
    // been made for the same layout.
    ShaderOptionGroup::ShaderOptionGroup(const LayoutPtr& layout, const ShaderVariantId& id)
        : m_layout(layout)
        , m_id(id)
    {
        VQ_Assert(m_layout, "ShaderOptionGroup created with null layout!");
    }

    const VQStd::vector<ShaderOptionDescriptor>& ShaderOptionGroup::GetShaderOptionDescriptors() const
    {
        // A static empty list lets a reference be returned even without a layout. Loops over the
        // options then run zero times.
        static const VQStd::vector<ShaderOptionDescriptor> s_none;
        return m_layout ? m_layout->GetShaderOptions() : s_none;
    }

    // Gives null for a null or out-of-range index after reporting it, so callers need only test
    // the pointer. The pointer leads into the layout's own list and holds only while that list is
    // unchanged.
    const ShaderOptionDescriptor* ShaderOptionGroup::OptionAt(ShaderOptionIndex optionIndex) const
    {
        if (!ValidateIndex(optionIndex))
        {
            return nullptr;
        }
        const auto& options = GetShaderOptionDescriptors();
        if (optionIndex.GetIndex() >= options.size())
        {
            VQ_Assert(false, "ShaderOptionIndex %u is out of range (%u options).", optionIndex.GetIndex(), static_cast<uint32_t>(options.size()));
            return nullptr;
        }
        return &options[optionIndex.GetIndex()];
    }

    ShaderOptionIndex ShaderOptionGroup::FindShaderOptionIndex(const VQ::Name& optionName) const
    {
        return m_layout ? m_layout->FindShaderOptionIndex(optionName) : ShaderOptionIndex();
    }

    // Adds an error report to FindShaderOptionIndex, which itself gives back a null index for an
    // unknown name. optionIndex is overwritten even when the lookup fails.
    bool ShaderOptionGroup::GetShaderOptionIndex(const VQ::Name& optionName, ShaderOptionIndex& optionIndex) const
    {
        optionIndex = FindShaderOptionIndex(optionName);
        if (optionIndex.IsNull())
        {
            VQ_Error(OptionWindow, false, "ShaderOption '%s' does not exist", optionName.GetCStr());
            return false;
        }
        return true;
    }

    bool ShaderOptionGroup::ValidateIndex(const ShaderOptionIndex& optionIndex) const
    {
        if (optionIndex.IsNull())
        {
            VQ_Error(OptionWindow, false, "Invalid ShaderOptionIndex");
            return false;
        }
        return true;
    }

    bool ShaderOptionGroup::SetValue(const VQ::Name& optionName, const VQ::Name& valueName)
    {
        ShaderOptionIndex index;
        // The order matters: the lookup fills index before the right side of && reads it, and a
        // failed lookup skips the write.
        return GetShaderOptionIndex(optionName, index) && SetValue(index, valueName);
    }

    bool ShaderOptionGroup::SetValue(const VQ::Name& optionName, ShaderOptionValue value)
    {
        ShaderOptionIndex index;
        return GetShaderOptionIndex(optionName, index) && SetValue(index, value);
    }

    bool ShaderOptionGroup::SetValue(ShaderOptionIndex optionIndex, const VQ::Name& valueName)
    {
        const ShaderOptionDescriptor* option = OptionAt(optionIndex);
        return option && option->Set(*this, valueName);
    }

    bool ShaderOptionGroup::SetValue(ShaderOptionIndex optionIndex, ShaderOptionValue value)
    {
        const ShaderOptionDescriptor* option = OptionAt(optionIndex);
        return option && option->Set(*this, value);
    }

    // An unknown name and an option that has not been set both give a null value; only the unknown
    // name is reported.
    ShaderOptionValue ShaderOptionGroup::GetValue(const VQ::Name& optionName) const
    {
        ShaderOptionIndex index;
        return GetShaderOptionIndex(optionName, index) ? GetValue(index) : ShaderOptionValue();
    }

    ShaderOptionValue ShaderOptionGroup::GetValue(ShaderOptionIndex optionIndex) const
    {
        const ShaderOptionDescriptor* option = OptionAt(optionIndex);
        return option ? option->Get(*this) : ShaderOptionValue();
    }

    bool ShaderOptionGroup::ClearValue(const VQ::Name& optionName)
    {
        ShaderOptionIndex index;
        return GetShaderOptionIndex(optionName, index) && ClearValue(index);
    }

    // True means that the option exists, not that it had a value before.
    bool ShaderOptionGroup::ClearValue(ShaderOptionIndex optionIndex)
    {
        const ShaderOptionDescriptor* option = OptionAt(optionIndex);
        if (!option)
        {
            return false;
        }
        option->Clear(*this);
        return true;
    }

    bool ShaderOptionGroup::HasAnyMaskBit(const ShaderOptionDescriptor& option) const
    {
        return (m_id.m_mask & option.GetBitMask()).any();
    }

    // Overwrites values that were already set, unlike SetUnspecifiedToDefaultValues.
    void ShaderOptionGroup::SetAllToDefaultValues()
    {
        for (const ShaderOptionDescriptor& option : GetShaderOptionDescriptors())
        {
            option.Set(*this, option.GetDefaultValue());
        }
    }

    void ShaderOptionGroup::SetUnspecifiedToDefaultValues()
    {
        for (const ShaderOptionDescriptor& option : GetShaderOptionDescriptors())
        {
            if (!HasAnyMaskBit(option))
            {
                option.Set(*this, option.GetDefaultValue());
            }
        }
    }

    // True as well when there are no options, since nothing is then left unset.
    bool ShaderOptionGroup::IsFullySpecified() const
    {
        for (const ShaderOptionDescriptor& option : GetShaderOptionDescriptors())
        {
            if (!HasAnyMaskBit(option))
            {
                return false;
            }
        }
        return true;
    }

    // Works on a copy of the key, so the group keeps its unset options. An unset two-bit option at
    // offset 4 whose default is stored as 2 puts 0x20 into the copy.
    ShaderVariantKey ShaderOptionGroup::GetShaderVariantKeyFallbackValue() const
    {
        ShaderVariantKey key = m_id.m_key;
        for (const ShaderOptionDescriptor& option : GetShaderOptionDescriptors())
        {
            if (HasAnyMaskBit(option))
            {
                continue;
            }
            const ShaderOptionValue value = option.FindValue(option.GetDefaultValue());
            VQ_Assert(value.IsValid(), "Default value for shader option '%s' is invalid.", option.GetName().GetCStr());
            // This overload writes to a bare key and touches no mask. It replaces all of the
            // option's bits, so what a cleared option left in the key does not leak into the
            // result.
            option.Set(key, value);
        }
        return key;
    }

    std::string ShaderOptionGroup::ToString() const
    {
        std::string text;
        for (const ShaderOptionDescriptor& option : GetShaderOptionDescriptors())
        {
            const ShaderOptionValue value = option.Get(*this);
            text += option.GetName().GetStringView();
            // Prints the value's id, not its name, and a question mark for an option that is not
            // set.
            text += value.IsValid() ? "=" + std::to_string(static_cast<uint32_t>(value.GetIndex())) : std::string("=?");
            text += ", ";
        }
        // Cuts the last separator, so "A=1, B=?, " ends as "A=1, B=?". With no options the text is
        // empty, and the unsigned subtraction would wrap without this test.
        if (text.size() > 1)
        {
            text.resize(text.size() - 2);
        }
        return text;
    }
} // namespace VQ::RPI
