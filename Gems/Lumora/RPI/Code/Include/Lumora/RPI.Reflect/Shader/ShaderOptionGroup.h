#pragma once
// A set of chosen option values: a finalized layout and one variant id whose
// mask records which options have a value. A value object; copying shares
// the layout. Options are addressed by name (resolved through the layout) or
// by index; an unknown name or a null index is reported and refused.

#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupLayout.h>

#include <string>

namespace VQ::RPI
{
    class ShaderOptionGroup
    {
    public:
        VQ_TYPE_INFO(ShaderOptionGroup, "{906F69F5-52F0-4095-9562-0E91DDDE6E2F}")

        //! Scripts only: a group is never serialized.
        static void Reflect(VQ::ReflectContext* context);

        using LayoutPtr = VQStd::intrusive_ptr<const ShaderOptionGroupLayout>;

        //! Asserts on a null layout.
        //! No layout and no values: what a holder keeps until its shader is ready.
        ShaderOptionGroup() = default;
        explicit ShaderOptionGroup(const LayoutPtr& layout);
        ShaderOptionGroup(const LayoutPtr& layout, const ShaderVariantId& id);
        ShaderOptionGroup(const ShaderOptionGroup&) = default;
        ShaderOptionGroup& operator=(const ShaderOptionGroup&) = default;

        bool SetValue(const VQ::Name& optionName, const VQ::Name& valueName);
        bool SetValue(const VQ::Name& optionName, ShaderOptionValue value);
        bool SetValue(ShaderOptionIndex optionIndex, const VQ::Name& valueName);
        bool SetValue(ShaderOptionIndex optionIndex, ShaderOptionValue value);

        ShaderOptionValue GetValue(const VQ::Name& optionName) const;
        ShaderOptionValue GetValue(ShaderOptionIndex optionIndex) const;

        bool ClearValue(const VQ::Name& optionName);
        bool ClearValue(ShaderOptionIndex optionIndex);
        //! Resets key and mask.
        void Clear() { m_id.Reset(); }

        ShaderOptionIndex FindShaderOptionIndex(const VQ::Name& optionName) const;
        //! False, with an error, for an unknown name.
        bool GetShaderOptionIndex(const VQ::Name& optionName, ShaderOptionIndex& optionIndex) const;
        bool ValidateIndex(const ShaderOptionIndex& optionIndex) const;

        void SetAllToDefaultValues();
        void SetUnspecifiedToDefaultValues();

        //! Every option has a value (true without options).
        bool IsFullySpecified() const;
        bool IsEmpty() const { return m_id.IsEmpty(); }

        const ShaderVariantId& GetShaderVariantId() const { return m_id; }
        const ShaderVariantKey& GetShaderVariantKey() const { return m_id.m_key; }
        ShaderVariantKey& GetShaderVariantKey() { return m_id.m_key; }
        const ShaderVariantKey& GetShaderVariantMask() const { return m_id.m_mask; }
        ShaderVariantKey& GetShaderVariantMask() { return m_id.m_mask; }
        //! The key with every option that has no value set to its default; the group stays as it is.
        ShaderVariantKey GetShaderVariantKeyFallbackValue() const;
        const LayoutPtr& GetShaderOptionLayout() const { return m_layout; }
        const VQStd::vector<ShaderOptionDescriptor>& GetShaderOptionDescriptors() const;
        //! "a=1, b=?" in layout order.
        std::string ToString() const;

    private:
        //! The option at a validated index; a null pointer (with the container's assertion) past the end.
        const ShaderOptionDescriptor* OptionAt(ShaderOptionIndex optionIndex) const;
        bool HasAnyMaskBit(const ShaderOptionDescriptor& option) const;

        LayoutPtr m_layout;
        ShaderVariantId m_id;
    };
} // namespace VQ::RPI
