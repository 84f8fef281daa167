#pragma once
// How a shader's options are described and packed into variant keys.
//
// An option (boolean, enumeration or integer range) owns `m_bitCount`
// consecutive key bits from `m_bitOffset`; the number stored there is the
// value minus the option's smallest value. A layout is the ordered list of a
// shader's options: it is filled with AddShaderOption, which refuses an
// option whose bits overlap another's, that has no bits, no name, a taken
// order or name, or a default that is not one of its values, and frozen by
// Finalize, which sorts the options by order and gives the layout a non-zero
// hash. Lookups by name need a finalized layout. Misuse is reported through
// the trace and answered with false or a null value; nothing throws.

#include <Lumora/RPI.Reflect/Shader/ShaderVariantKey.h>

#include <Lumora/RHI.Reflect/NameIdReflectionMap.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace VQ::RPI
{
    class ShaderOptionGroup;

    struct ShaderOptionIndexNamespace
    {
        VQ_TYPE_INFO(ShaderOptionIndexNamespace, "{6F6BAFEE-2E5C-4F77-8821-C884F4644ECC}")
    };
    struct ShaderOptionValueNamespace
    {
        VQ_TYPE_INFO(ShaderOptionValueNamespace, "{80CE2124-9FDA-4F88-90D7-29F32CAF30FD}")
    };

    using ShaderOptionIndex = VQ::RHI::Handle<uint32_t, ShaderOptionIndexNamespace>;
    //! For enumerations and booleans the value id, for integer ranges the integer itself.
    using ShaderOptionValue = VQ::RHI::Handle<uint32_t, ShaderOptionValueNamespace>;
    using ShaderOptionValuePair = std::pair<VQ::Name, ShaderOptionValue>;
    using ShaderOptionValues = VQStd::vector<ShaderOptionValuePair>;

    enum class ShaderOptionType : uint32_t
    {
        Unknown = 0,
        Boolean = 1,
        Enumeration = 2,
        IntegerRange = 3,
    };

    VQ_RHI_ENUM_WITHOUT_TYPE_ID(ShaderOptionType, "ShaderOptionType")

    //! "Boolean", "Enumeration", "IntegerRange", or "<Unknown>" for any other value.
    const char* ToString(ShaderOptionType type);

    //! (name i, i) for every name, counted from 0.
    ShaderOptionValues CreateEnumShaderOptionValues(std::span<const std::string_view> names);
    ShaderOptionValues CreateEnumShaderOptionValues(std::initializer_list<std::string_view> names);
    //! ("False", 0) and ("True", 1).
    ShaderOptionValues CreateBoolShaderOptionValues();
    //! The two end points only, named by their decimal text.
    ShaderOptionValues CreateIntRangeShaderOptionValues(uint32_t min, uint32_t max);

    class ShaderOptionDescriptor
    {
    public:
        VQ_TYPE_INFO(ShaderOptionDescriptor, "{07B9E2F7-5408-49E9-904D-CC1A9C33230E}")

        //! The stored form, with the option's value and index handles and its value map.
        static void Reflect(VQ::ReflectContext* context);

        static bool CompareOrder(const ShaderOptionDescriptor& a, const ShaderOptionDescriptor& b) { return a.m_order < b.m_order; }
        static bool SameOrder(const ShaderOptionDescriptor& a, const ShaderOptionDescriptor& b) { return a.m_order == b.m_order; }

        ShaderOptionDescriptor() = default;
        //! The first listed value becomes the default when `defaultValue` is empty.
        ShaderOptionDescriptor(const VQ::Name& name, ShaderOptionType type, uint32_t bitOffset, uint32_t order,
            const ShaderOptionValues& values, const VQ::Name& defaultValue = {}, uint32_t costEstimate = 1, int specializationId = -1);

        void SetType(ShaderOptionType type) { m_type = type; }
        //! Asserts, and keeps the old default, when the name is not in the value list.
        void SetDefaultValue(const VQ::Name& name);
        //! Widens the value range even when the map refuses a duplicate name.
        void AddValue(const VQ::Name& name, ShaderOptionValue value);

        //! Null when the name is not a value of the option.
        ShaderOptionValue FindValue(const VQ::Name& name) const;
        //! Empty when the value is unknown.
        VQ::Name GetValueName(ShaderOptionValue value) const;
        VQ::Name GetValueName(uint32_t value) const { return GetValueName(ShaderOptionValue(value)); }

        bool Set(ShaderOptionGroup& group, const VQ::Name& valueName) const;
        bool Set(ShaderOptionGroup& group, ShaderOptionValue value) const;
        //! Writes the value into a bare key; no mask is touched.
        bool Set(ShaderVariantKey& key, ShaderOptionValue value) const;
        //! Null when the group has not given the option a value.
        ShaderOptionValue Get(const ShaderOptionGroup& group) const;
        //! Clears the option's mask bits only; its key bits stay.
        void Clear(ShaderOptionGroup& group) const;

        //! Asserts, leaving the key unchanged, when `value` needs more than the option's bits.
        void EncodeBits(ShaderVariantKey& key, uint32_t value) const;
        uint32_t DecodeBits(ShaderVariantKey key) const;

        const VQ::Name& GetName() const { return m_name; }
        ShaderOptionType GetType() const { return m_type; }
        const VQ::Name& GetDefaultValue() const { return m_defaultValue; }
        ShaderOptionValue GetMinValue() const { return m_minValue; }
        ShaderOptionValue GetMaxValue() const { return m_maxValue; }
        uint32_t GetValuesCount() const { return m_maxValue.GetIndex() - m_minValue.GetIndex() + 1; }
        uint32_t GetBitOffset() const { return m_bitOffset; }
        uint32_t GetBitCount() const { return m_bitCount; }
        const ShaderVariantKey& GetBitMask() const { return m_bitMask; }
        const ShaderVariantKey& GetBitMaskNot() const { return m_bitMaskNot; }
        uint32_t GetOrder() const { return m_order; }
        uint32_t GetCostEstimate() const { return m_costEstimate; }
        int GetSpecializationId() const { return m_specializationId; }
        VQ::HashValue64 GetHash() const { return m_hash; }

        bool operator==(const ShaderOptionDescriptor& other) const { return m_hash == other.m_hash; }
        bool operator!=(const ShaderOptionDescriptor& other) const { return m_hash != other.m_hash; }

    private:
        VQ::Name m_name;
        ShaderOptionType m_type = ShaderOptionType::Unknown;
        VQ::Name m_defaultValue;
        ShaderOptionValue m_minValue;
        ShaderOptionValue m_maxValue;
        uint32_t m_bitOffset = 0;
        uint32_t m_bitCount = 0;
        uint32_t m_order = 0;
        uint32_t m_costEstimate = 1;
        ShaderVariantKey m_bitMask;
        //! Kept the complement of the mask from the start: clearing an option without bits keeps every other one.
        ShaderVariantKey m_bitMaskNot = ~ShaderVariantKey();
        VQ::HashValue64 m_hash = VQ::HashValue64{ 0 };
        VQ::RHI::NameIdReflectionMap<ShaderOptionValue> m_nameReflectionForValues;
        int m_specializationId = -1;
    };

    class ShaderOptionGroupLayout : public VQStd::intrusive_base
    {
    public:
        VQ_TYPE_INFO(ShaderOptionGroupLayout, "{32E269DE-12A2-4B65-B4F8-BAE93DD39D7E}")

        //! The stored form; a loaded layout is finalized, since its hash is stored.
        static void Reflect(VQ::ReflectContext* context);
        static VQStd::intrusive_ptr<ShaderOptionGroupLayout> Create();

        // A finalized layout is shared read-only; the count stays countable through a const pointer.
        void add_ref() const { const_cast<ShaderOptionGroupLayout*>(this)->intrusive_base::add_ref(); }
        void release() const { const_cast<ShaderOptionGroupLayout*>(this)->intrusive_base::release(); }

        //! Back to an empty layout that is being built.
        void Clear();
        bool AddShaderOption(const ShaderOptionDescriptor& option);
        void Finalize();
        bool IsFinalized() const { return m_hash != VQ::HashValue64{ 0 }; }
        bool ValidateIsFinalized() const;
        bool ValidateIsNotFinalized() const;

        //! Finalized layouts only; null otherwise and for an unknown name.
        ShaderOptionIndex FindShaderOptionIndex(const VQ::Name& optionName) const;
        ShaderOptionValue FindValue(const VQ::Name& optionName, const VQ::Name& valueName) const;
        ShaderOptionValue FindValue(ShaderOptionIndex optionIndex, const VQ::Name& valueName) const;

        //! The index must be below the option count.
        const ShaderOptionDescriptor& GetShaderOption(ShaderOptionIndex optionIndex) const;
        const VQStd::vector<ShaderOptionDescriptor>& GetShaderOptions() const { return m_options; }
        uint32_t GetShaderOptionCount() const { return static_cast<uint32_t>(m_options.size()); }
        const ShaderVariantKey& GetBitMask() const { return m_bitMask; }
        //! The end of the last option's bits; 0 without options.
        uint32_t GetBitSize() const;
        VQ::HashValue64 GetHash() const { return m_hash; }
        bool IsFullySpecialized() const { return m_isFullySpecialized; }
        bool UseSpecializationConstants() const { return m_useSpecializationConstants; }
        //! Finalized layouts only: no bit of the key lies outside the layout's options.
        bool IsValidShaderVariantKey(const ShaderVariantKey& key) const;

    private:
        //! Makes the layouts that products hold by pointer as their stored form is read.
        friend class ShaderOptionGroupLayoutFactory;
        ShaderOptionGroupLayout() = default;

        ShaderVariantKey m_bitMask;
        VQStd::vector<ShaderOptionDescriptor> m_options;
        VQ::RHI::NameIdReflectionMap<ShaderOptionIndex> m_nameReflectionForOptions;
        VQ::HashValue64 m_hash = VQ::HashValue64{ 0 };
        bool m_isFullySpecialized = false;
        bool m_useSpecializationConstants = false;
    };
} // namespace VQ::RPI
