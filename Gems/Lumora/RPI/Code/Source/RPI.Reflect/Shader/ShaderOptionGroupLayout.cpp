/*
 * Describes shader options and lays them out in the bits of a variant key. A descriptor works out
 * its bit count and masks from its values when it is constructed, then converts between names,
 * value ids and stored bits. A layout collects descriptors through AddShaderOption, which refuses
 * those that clash or cannot hold their default. Finalize then sorts them, rebuilds the name
 * lookup and computes the hash; lookups of options by name work only after it. Setting a value
 * changes the key and the mask of the group passed in, while the descriptor itself stays
 * unchanged.
 */
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroup.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupLayout.h>

#include "ShaderScriptAttributes.h"

#include <Lumora/RHI.Reflect/NameIdReflectionMapReflect.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/Utils/TypeHash.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* OptionWindow = "ShaderOption";

        // The largest 32-bit number has ten digits, so 16 characters hold it with its terminator.
        VQ::Name DecimalName(uint32_t value)
        {
            char text[16];
            std::snprintf(text, sizeof text, "%u", value);
            return VQ::Name(std::string_view(text));
        }

        //! The key's words in order, each little-endian, whatever the host.
        void KeyBytes(const ShaderVariantKey& key, uint8_t (&bytes)[16])
        {
            for (uint32_t word = 0; word < ShaderVariantKeyWordCount; ++word)
            {
                const uint32_t value = GetShaderVariantKeyWord(key, word);
                for (uint32_t byte = 0; byte < 4; ++byte)
                {
                    // Word 1 with the value 0x11223344 puts 0x44 in byte 4 and 0x11 in byte 7.
                    bytes[word * 4 + byte] = static_cast<uint8_t>(value >> (8 * byte));
                }
            }
        }

        // Fixes the byte order of numbers before Finalize hashes them. Hashing their memory
        // directly would give another layout hash on a big-endian host.
        void LittleEndian64(uint64_t value, uint8_t (&bytes)[8])
        {
            for (uint32_t byte = 0; byte < 8; ++byte)
            {
                bytes[byte] = static_cast<uint8_t>(value >> (8 * byte));
            }
        }
    } // namespace

    const char* ToString(ShaderOptionType type)
    {
        switch (type)
        {
        case ShaderOptionType::Boolean:
            return "Boolean";
        case ShaderOptionType::Enumeration:
            return "Enumeration";
        case ShaderOptionType::IntegerRange:
            return "IntegerRange";
        default:
            return "<Unknown>";
        }
    }

    // The position in the list becomes the value's id: "Low", "High" gives Low 0 and High 1.
    // Moving a name therefore changes the bits stored for it.
    ShaderOptionValues CreateEnumShaderOptionValues(std::span<const std::string_view> names)
    {
        ShaderOptionValues values;
        values.reserve(names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            values.emplace_back(VQ::Name(names[i]), ShaderOptionValue(static_cast<uint32_t>(i)));
        }
        return values;
    }

    ShaderOptionValues CreateEnumShaderOptionValues(std::initializer_list<std::string_view> names)
    {
        return CreateEnumShaderOptionValues(std::span<const std::string_view>(names.begin(), names.size()));
    }

    // False comes first, so it becomes the default of an option that is given no default name.
    ShaderOptionValues CreateBoolShaderOptionValues()
    {
        return { { VQ::Name("False"), ShaderOptionValue(0u) }, { VQ::Name("True"), ShaderOptionValue(1u) } };
    }

    // Only the two ends are listed. The numbers between them are handled by FindValue, which
    // parses the name, and by GetValueName, which formats the id.
    ShaderOptionValues CreateIntRangeShaderOptionValues(uint32_t min, uint32_t max)
    {
        return { { DecimalName(min), ShaderOptionValue(min) }, { DecimalName(max), ShaderOptionValue(max) } };
    }

    // The types used by the fields and methods are reflected first, for either kind of context.
    void ShaderOptionDescriptor::Reflect(VQ::ReflectContext* context)
    {
        ShaderOptionValue::Reflect(context);
        ShaderOptionIndex::Reflect(context);
        VQ::RHI::NameIdReflectionMap<ShaderOptionValue>::Reflect(context);
        VQ::RHI::NameIdReflectionMap<ShaderOptionIndex>::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The masks, the bit count and the hash are stored along with the values they come
            // from. A change in how the constructor computes them does not reach descriptors
            // already stored.
            serializeContext->Class<ShaderOptionDescriptor>()
                ->Version(6)
                ->Field("m_name", &ShaderOptionDescriptor::m_name)
                ->Field("m_type", &ShaderOptionDescriptor::m_type)
                ->Field("m_defaultValue", &ShaderOptionDescriptor::m_defaultValue)
                ->Field("m_minValue", &ShaderOptionDescriptor::m_minValue)
                ->Field("m_maxValue", &ShaderOptionDescriptor::m_maxValue)
                ->Field("m_bitOffset", &ShaderOptionDescriptor::m_bitOffset)
                ->Field("m_bitCount", &ShaderOptionDescriptor::m_bitCount)
                ->Field("m_order", &ShaderOptionDescriptor::m_order)
                ->Field("m_costEstimate", &ShaderOptionDescriptor::m_costEstimate)
                ->Field("m_bitMask", &ShaderOptionDescriptor::m_bitMask)
                ->Field("m_bitMaskNot", &ShaderOptionDescriptor::m_bitMaskNot)
                ->Field("m_hash", &ShaderOptionDescriptor::m_hash)
                ->Field("m_nameReflectionForValues", &ShaderOptionDescriptor::m_nameReflectionForValues)
                ->Field("m_specializationId", &ShaderOptionDescriptor::m_specializationId);
        }
        else if (auto* behaviorContext = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            using D = ShaderOptionDescriptor;
            auto descriptor = behaviorContext->Class<D>();
            Internal::ShaderScriptClass(descriptor);
            // Scripts only look at descriptors the layout owns; they never hold their own copy.
            descriptor->Attribute(VQ::Script::Attributes::Storage, VQ::Script::Attributes::StorageType::RuntimeOwn)
                ->Method("GetName", &D::GetName)
                ->Method("GetDefaultValue", &D::GetDefaultValue)
                ->Method("GetValueName", static_cast<VQ::Name (D::*)(ShaderOptionValue) const>(&D::GetValueName))
                ->Method("FindValue", &D::FindValue)
                ->Method("GetMinValue", &D::GetMinValue)
                ->Method("GetMaxValue", &D::GetMaxValue)
                ->Method("GetValuesCount", &D::GetValuesCount)
                ->Method("GetType", &D::GetType)
                ->Method("GetValueNameByIndex", static_cast<VQ::Name (D::*)(uint32_t) const>(&D::GetValueName))
                ->Method("GetOrder", &D::GetOrder)
                ->Method("GetCostEstimate", &D::GetCostEstimate);
        }
    }

    // Layouts are made only through Create, so the serializer is given this factory to make the ones it reads.
    class ShaderOptionGroupLayoutFactory final : public VQ::Serialize::IObjectFactory
    {
    public:
        void* Create(const char*) override { return new ShaderOptionGroupLayout(); }
        // The cast from void* is unchecked, so the instance must be one that Create made.
        void Destroy(void* instance) override { delete static_cast<ShaderOptionGroupLayout*>(instance); }
    };

    void ShaderOptionGroupLayout::Reflect(VQ::ReflectContext* context)
    {
        ShaderOptionDescriptor::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Static, so that the address passed on stays valid after this call returns.
            static ShaderOptionGroupLayoutFactory s_factory;
            serializeContext->Class<ShaderOptionGroupLayout>(&s_factory)
                ->Version(3)
                ->Field("m_bitMask", &ShaderOptionGroupLayout::m_bitMask)
                ->Field("m_options", &ShaderOptionGroupLayout::m_options)
                ->Field("m_nameReflectionForOptions", &ShaderOptionGroupLayout::m_nameReflectionForOptions)
                ->Field("m_hash", &ShaderOptionGroupLayout::m_hash)
                ->Field("m_isFullySpecialized", &ShaderOptionGroupLayout::m_isFullySpecialized)
                ->Field("m_useSpecializationConstants", &ShaderOptionGroupLayout::m_useSpecializationConstants);
        }
        else if (auto* behaviorContext = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            auto layout = behaviorContext->Class<ShaderOptionGroupLayout>();
            Internal::ShaderScriptClass(layout);
            layout->Method("GetShaderOptions", &ShaderOptionGroupLayout::GetShaderOptions);
        }
    }

    // Every value must be known here, since the bit count and both masks are fixed at the end from
    // the values added in this loop.
    ShaderOptionDescriptor::ShaderOptionDescriptor(const VQ::Name& name, ShaderOptionType type, uint32_t bitOffset, uint32_t order,
        const ShaderOptionValues& values, const VQ::Name& defaultValue, uint32_t costEstimate, int specializationId)
        : m_name(name)
        , m_type(type)
        , m_defaultValue(defaultValue)
        , m_bitOffset(bitOffset)
        , m_order(order)
        , m_costEstimate(costEstimate)
        , m_specializationId(specializationId)
    {
        for (const auto& [valueName, value] : values)
        {
            AddValue(valueName, value);
            // With no default given, the first listed value becomes the default.
            if (m_defaultValue.IsEmpty())
            {
                m_defaultValue = valueName;
            }
        }

        // An integer range stores its span; a list of values stores the index of the last one.
        uint32_t largest = 0;
        if (m_type == ShaderOptionType::IntegerRange)
        {
            // A range from 5 to 12 has a span of 7 and needs three bits, where storing 12 itself
            // would need four.
            largest = m_maxValue.GetIndex() - m_minValue.GetIndex();
        }
        else if (!values.empty())
        {
            largest = static_cast<uint32_t>(values.size() - 1);
        }
        // Five listed values have the last index 4, which takes three bits. A single value gives a
        // width of 0, and AddShaderOption refuses such an option.
        m_bitCount = static_cast<uint32_t>(std::bit_width(largest));

        // Without bits or with an offset past the key, the mask keeps its initial value, and a
        // shift by the full key width or more is not attempted.
        if (m_bitCount > 0 && m_bitOffset < ShaderVariantKeyBitCount)
        {
            ShaderVariantKey ones;
            ones.set();
            // The right shift leaves m_bitCount ones at the bottom and the left shift moves them
            // into place: three bits at offset 4 give 0x70. Ones pushed past the top of the key
            // are lost, which AddShaderOption detects from the count and offset instead.
            m_bitMask = (ones >> (ShaderVariantKeyBitCount - std::min(m_bitCount, ShaderVariantKeyBitCount))) << m_bitOffset;
        }
        m_bitMaskNot = ~m_bitMask;

        uint8_t bytes[16];
        KeyBytes(m_bitMask, bytes);
        // The name's hash is the seed and the mask is the data, so two options with equal masks
        // but different names are told apart. The values, the default and the order do not enter
        // this hash.
        m_hash = VQ::TypeHash64(bytes, sizeof bytes, static_cast<VQ::HashValue64>(m_name.GetHash()));
    }

    // A name missing from the value map is refused, and the earlier default stays.
    void ShaderOptionDescriptor::SetDefaultValue(const VQ::Name& name)
    {
        VQ_Assert(!name.IsEmpty(), "The default value cannot be empty!");
        if (m_nameReflectionForValues.Find(name).IsValid())
        {
            m_defaultValue = name;
            return;
        }
        VQ_Assert(false, "ShaderOption [%s] has no member value [%s] so this cannot be the default!", m_name.GetCStr(), name.GetCStr());
    }

    // Keeps the smallest and largest id up to date along with the names. Set needs both: the
    // bounds limit what it accepts, and the smallest id is subtracted before storing.
    void ShaderOptionDescriptor::AddValue(const VQ::Name& name, ShaderOptionValue value)
    {
        if (m_type == ShaderOptionType::IntegerRange)
        {
            // Reading into a long long keeps ids above 2^31 comparable without a change of sign.
            const long long number = VQ::Locale::ParseLongLong(name.GetCStr(), nullptr, 10);
            VQ_Assert(number == static_cast<long long>(value.GetIndex()),
                "By convention, IntegerRange's values' ids must be equal to their numerical value!");
        }
        m_nameReflectionForValues.Insert(name, value);
        if (m_minValue.IsNull() || value < m_minValue)
        {
            m_minValue = value;
        }
        // No value is represented by the largest id, so nothing would compare greater than a null
        // maximum; the null test lets the first value in.
        if (m_maxValue.IsNull() || value > m_maxValue)
        {
            m_maxValue = value;
        }
    }

    // Gives a null value for a name that does not belong to the option, without an error report;
    // callers decide whether that is a mistake.
    ShaderOptionValue ShaderOptionDescriptor::FindValue(const VQ::Name& name) const
    {
        switch (m_type)
        {
        case ShaderOptionType::IntegerRange:
        {
            // The whole text is read as one number: an int's reading stops at its largest value and at a stray sign.
            const std::string_view text = name.GetStringView();
            int64_t number = -1;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
            // For a range from 0 to 10, "7" gives 7, while "7x" fails because parsing stops before
            // the end, and "-1" and "11" fail the bounds. The 64-bit number matters for input such
            // as "5000000000", which would wrap into a smaller id if it were narrowed before the
            // comparison.
            if (VQ::StringFunc::LooksLikeInt(name.GetCStr()) && error == std::errc() && end == text.data() + text.size() && number >= 0 &&
                number >= m_minValue.GetIndex() && number <= m_maxValue.GetIndex())
            {
                return ShaderOptionValue(static_cast<uint32_t>(number));
            }
            return {};
        }
        case ShaderOptionType::Enumeration:
        case ShaderOptionType::Boolean:
            return m_nameReflectionForValues.Find(name);
        default:
            VQ_Assert(false, "Unhandled case for ShaderOptionType! We should not break here!");
            return {};
        }
    }

    // The reverse of FindValue. An id outside a range, or one that no listed name has, gives an
    // empty name; AddShaderOption relies on this to detect an option that uses the id of no value.
    VQ::Name ShaderOptionDescriptor::GetValueName(ShaderOptionValue value) const
    {
        if (m_type == ShaderOptionType::IntegerRange)
        {
            if (value.IsValid() && !(value < m_minValue) && value <= m_maxValue)
            {
                return DecimalName(value.GetIndex());
            }
            return {};
        }
        // Ids are searched one pair at a time, so the cost grows with the number of values. If two
        // names share an id, the first pair found supplies the name.
        for (const auto& pair : m_nameReflectionForValues.GetPairs())
        {
            if (pair.m_index == value)
            {
                return pair.m_name;
            }
        }
        return {};
    }

    bool ShaderOptionDescriptor::Set(ShaderOptionGroup& group, const VQ::Name& valueName) const
    {
        const ShaderOptionValue value = FindValue(valueName);
        if (value.IsNull())
        {
            VQ_Error(OptionWindow, false, "ShaderOption value '%s' does not exist", valueName.GetCStr());
            return false;
        }
        return Set(group, value);
    }

    // Writes the key first and marks the mask only once that has worked, so a refused value leaves
    // the group as it was.
    bool ShaderOptionDescriptor::Set(ShaderOptionGroup& group, ShaderOptionValue value) const
    {
        if (value.IsNull())
        {
            VQ_Error(OptionWindow, false, "Invalid ShaderOption value");
            return false;
        }
        if (m_type == ShaderOptionType::Unknown)
        {
            // An option of unknown type has no value to store. It is marked as unset, and the call
            // still counts as a success.
            group.GetShaderVariantMask() &= m_bitMaskNot;
            return true;
        }
        if (!Set(group.GetShaderVariantKey(), value))
        {
            return false;
        }
        group.GetShaderVariantMask() |= m_bitMask;
        return true;
    }

    // Changes only the key, for callers that have no group, such as the one that fills a key with
    // default values. The caller must track separately which options are set.
    bool ShaderOptionDescriptor::Set(ShaderVariantKey& key, ShaderOptionValue value) const
    {
        if (value.IsNull())
        {
            VQ_Error(OptionWindow, false, "Invalid ShaderOption value");
            return false;
        }
        if (m_type == ShaderOptionType::Unknown)
        {
            return true;
        }
        if (value < m_minValue || value > m_maxValue)
        {
            // Unsigned, as the values are: a range reaching past 2^31 would otherwise be reported with negative bounds.
            VQ_Error(OptionWindow, false, "%s ShaderOption value [%u] is out of range [%u,%u].", ToString(m_type), value.GetIndex(),
                m_minValue.GetIndex(), m_maxValue.GetIndex());
            return false;
        }
        // A listed option has bits for its number of values; an id beyond them (ids with gaps, or a name listed
        // twice) would leave the key as it was while the caller is told the value is set.
        const uint32_t stored = value.GetIndex() - m_minValue.GetIndex();
        // Ids 0, 2 and 4 are three values and get two bits, so 4 is within bounds but does not
        // fit: 4 >> 2 is 1. The test for 32 comes first because shifting a 32-bit number by 32 is
        // undefined.
        if (m_bitCount < 32 && (stored >> m_bitCount) != 0)
        {
            VQ_Error(OptionWindow, false, "ShaderOption '%s' value [%u] does not fit in its %u bits.", m_name.GetCStr(), value.GetIndex(),
                m_bitCount);
            return false;
        }
        EncodeBits(key, stored);
        return true;
    }

    ShaderOptionValue ShaderOptionDescriptor::Get(const ShaderOptionGroup& group) const
    {
        // One mask bit is enough to look at, since Set and Clear change all of an option's mask
        // bits together. The offset is checked first because test needs a position inside the key.
        if (m_bitOffset >= ShaderVariantKeyBitCount || !group.GetShaderVariantMask().test(m_bitOffset))
        {
            return {};
        }
        // Adds back the smallest id that Set subtracted, so a stored 4 in a range from 5 to 12
        // reads as 9.
        return ShaderOptionValue(DecodeBits(group.GetShaderVariantKey()) + m_minValue.GetIndex());
    }

    // Only the mask changes. The old value bits stay in the key, so two groups with the same
    // options set can still differ in their raw keys.
    void ShaderOptionDescriptor::Clear(ShaderOptionGroup& group) const
    {
        group.GetShaderVariantMask() &= m_bitMaskNot;
    }

    // Expects the value already reduced by the smallest id. One that is too wide is dropped,
    // because its upper bits would land in a neighbouring option.
    void ShaderOptionDescriptor::EncodeBits(ShaderVariantKey& key, uint32_t value) const
    {
        if (m_bitCount < 32 && (value >> m_bitCount) != 0)
        {
            VQ_Assert(false, "Exceeded maximum number of bits allocated for option.");
            return;
        }
        if (m_bitOffset >= ShaderVariantKeyBitCount)
        {
            return;
        }
        // The old bits must be removed before the new ones are added: writing 3 over a stored 4
        // would otherwise leave 7. The value is widened to a full key before the shift, so offsets
        // beyond the first 32 bits work.
        key = (key & m_bitMaskNot) | (ShaderVariantKey(value) << m_bitOffset);
    }

    uint32_t ShaderOptionDescriptor::DecodeBits(ShaderVariantKey key) const
    {
        if (m_bitCount == 0 || m_bitOffset >= ShaderVariantKeyBitCount)
        {
            return 0;
        }
        // After the shift the option's bits start at bit 0. A bit count is at most 32, so the
        // lowest word holds the whole value.
        return GetShaderVariantKeyWord((key & m_bitMask) >> m_bitOffset, 0);
    }

    VQStd::intrusive_ptr<ShaderOptionGroupLayout> ShaderOptionGroupLayout::Create()
    {
        return VQStd::intrusive_ptr<ShaderOptionGroupLayout>(new ShaderOptionGroupLayout());
    }

    // Options, names and mask go together, since a name left behind would lead to a missing option
    // and a mask bit left behind would block its place. The specialization flags are left for
    // Finalize to work out again.
    void ShaderOptionGroupLayout::Clear()
    {
        m_options.clear();
        m_nameReflectionForOptions.Clear();
        m_bitMask.reset();
        m_hash = VQ::HashValue64{ 0 };
    }

    bool ShaderOptionGroupLayout::ValidateIsFinalized() const
    {
        if (!IsFinalized())
        {
            VQ_Assert(false, "ShaderOptionGroupLayout is not finalized! This operation is only permitted on a finalized layout.");
            return false;
        }
        return true;
    }

    bool ShaderOptionGroupLayout::ValidateIsNotFinalized() const
    {
        if (IsFinalized())
        {
            VQ_Assert(false, "ShaderOptionGroupLayout is finalized! This operation is only permitted on a non-finalized layout.");
            return false;
        }
        return true;
    }

    // The checks run before anything is changed, so a refused option leaves the options and the
    // mask as they were.
    bool ShaderOptionGroupLayout::AddShaderOption(const ShaderOptionDescriptor& option)
    {
        if (!ValidateIsNotFinalized())
        {
            return false;
        }
        const char* name = option.GetName().GetCStr();
        // An option with an empty mask passes this test whatever its offset. The checks for zero
        // bits and for the size of the key below deal with it.
        if ((m_bitMask & option.GetBitMask()).any())
        {
            VQ_Error(OptionWindow, false, "ShaderOptionBinding '%s': mask overlaps with previously added masks.", name);
            return false;
        }
        if (option.GetName().IsEmpty())
        {
            VQ_Error(OptionWindow, false, "ShaderOptionBinding added with empty name.");
            return false;
        }
        if (option.GetBitCount() == 0)
        {
            VQ_Error(OptionWindow, false, "ShaderOptionBinding '%s' has zero bits.", name);
            return false;
        }
        // Summed in 64 bits, since an offset near the 32-bit limit plus the bit count could wrap
        // to a small number and pass.
        if (static_cast<uint64_t>(option.GetBitCount()) + option.GetBitOffset() > ShaderVariantKeyBitCount)
        {
            VQ_Error(OptionWindow, false, "ShaderOptionBinding '%s' exceeds size of mask.", name);
            return false;
        }
        // Orders must differ because std::sort does not keep equal elements in sequence. Ties
        // would leave the option positions, and with them the layout hash, open.
        const auto sameOrder = [&option](const ShaderOptionDescriptor& other) { return ShaderOptionDescriptor::SameOrder(option, other); };
        if (std::any_of(m_options.begin(), m_options.end(), sameOrder))
        {
            VQ_Error(OptionWindow, false, "ShaderOption '%s' has the same order (%d) as another shader option.", name, option.GetOrder());
            return false;
        }
        // The largest id is the one of no value: an option taking it could never be set to it, and a range up to
        // it would count no values at all (its count wraps to 0).
        if (option.GetMinValue().IsNull() || option.GetMaxValue().IsNull() || !option.GetValueName(ShaderOptionValue()).IsEmpty())
        {
            VQ_Error(OptionWindow, false, "ShaderOption '%s' takes the value %u, which stands for no value.", name,
                static_cast<unsigned>(ShaderOptionValue().GetIndex()));
            return false;
        }
        // The default must be a value that the option can find, because a group fills unset
        // options with it.
        if (option.FindValue(option.GetDefaultValue()).IsNull())
        {
            VQ_Error(OptionWindow, false, "ShaderOption '%s' has invalid default value '%s'.", name, option.GetDefaultValue().GetCStr());
            return false;
        }
        // Comes last because a successful insert already changes the layout; a later refusal would
        // leave a name without an option. The count before push_back is the position the option is
        // about to take.
        if (!m_nameReflectionForOptions.Insert(option.GetName(), ShaderOptionIndex(GetShaderOptionCount())))
        {
            VQ_Error(OptionWindow, false, "ShaderOptionBinding '%s': name already exists.", name);
            return false;
        }
        m_bitMask |= option.GetBitMask();
        m_options.push_back(option);
        return true;
    }

    // Must run after the last option is added. Sorting can move options, so an index obtained
    // before this call may mean another option afterwards.
    void ShaderOptionGroupLayout::Finalize()
    {
        std::sort(m_options.begin(), m_options.end(), ShaderOptionDescriptor::CompareOrder);
        // The names were given the positions the options had while being added; sorted, each name must lead to
        // its own option again, or a value set by name goes into another option's bits.
        m_nameReflectionForOptions.Clear();
        for (uint32_t index = 0; index < GetShaderOptionCount(); ++index)
        {
            m_nameReflectionForOptions.Insert(m_options[index].GetName(), ShaderOptionIndex(index));
        }

        uint8_t bytes[8];
        LittleEndian64(static_cast<uint64_t>(m_options.size()), bytes);
        // The hash starts with the number of options, then takes in each option's hash with the
        // previous result as seed. The sequence counts, so the same options in another order give
        // another hash, and this step has to follow the sort.
        VQ::HashValue64 hash = VQ::TypeHash64(bytes, sizeof bytes);
        for (const ShaderOptionDescriptor& option : m_options)
        {
            LittleEndian64(option.GetHash(), bytes);
            hash = VQ::TypeHash64(bytes, sizeof bytes, hash);
        }
        m_hash = hash;

        // A negative specialization id means that the option has none. The first flag needs every
        // option to have an id, the second needs just one; a layout without options gets true for
        // the first and false for the second.
        const auto specialized = [](const ShaderOptionDescriptor& option) { return option.GetSpecializationId() >= 0; };
        m_isFullySpecialized = std::all_of(m_options.begin(), m_options.end(), specialized);
        m_useSpecializationConstants = std::any_of(m_options.begin(), m_options.end(), specialized);
    }

    ShaderOptionIndex ShaderOptionGroupLayout::FindShaderOptionIndex(const VQ::Name& optionName) const
    {
        if (!ValidateIsFinalized())
        {
            return {};
        }
        // A stored layout is read back as it was written: a position past its options, or at another option, would
        // have a value set by name go into no option's bits or into another option's.
        const ShaderOptionIndex index = m_nameReflectionForOptions.Find(optionName);
        return index.IsValid() && index.GetIndex() < m_options.size() && m_options[index.GetIndex()].GetName() == optionName
            ? index
            : ShaderOptionIndex();
    }

    // An unknown option name gives a null index, which the overload below turns into a null value,
    // so no separate test is needed here.
    ShaderOptionValue ShaderOptionGroupLayout::FindValue(const VQ::Name& optionName, const VQ::Name& valueName) const
    {
        if (!ValidateIsFinalized())
        {
            return {};
        }
        return FindValue(FindShaderOptionIndex(optionName), valueName);
    }

    // Needs no name lookup of options and so does not ask for a finalized layout. An index used
    // before Finalize refers to the order in which options were added.
    ShaderOptionValue ShaderOptionGroupLayout::FindValue(ShaderOptionIndex optionIndex, const VQ::Name& valueName) const
    {
        if (optionIndex.IsNull() || optionIndex.GetIndex() >= m_options.size())
        {
            return {};
        }
        return m_options[optionIndex.GetIndex()].FindValue(valueName);
    }

    const ShaderOptionDescriptor& ShaderOptionGroupLayout::GetShaderOption(ShaderOptionIndex optionIndex) const
    {
        if (optionIndex.GetIndex() >= m_options.size())
        {
            // Past the end is the caller's error; an option without type or bits answers nothing.
            VQ_Assert(false, "ShaderOptionIndex %u is out of range (%u options).", optionIndex.GetIndex(), GetShaderOptionCount());
            // Static, because the function returns a reference that must outlive the call.
            static const ShaderOptionDescriptor s_none;
            return s_none;
        }
        return m_options[optionIndex.GetIndex()];
    }

    // Gives the end of the last option's bits: offset 6 with two bits gives 8. This is the size of
    // the whole layout as long as the option sorted last also has the highest bits.
    uint32_t ShaderOptionGroupLayout::GetBitSize() const
    {
        if (m_options.empty())
        {
            return 0;
        }
        return m_options.back().GetBitOffset() + m_options.back().GetBitCount();
    }

    bool ShaderOptionGroupLayout::IsValidShaderVariantKey(const ShaderVariantKey& key) const
    {
        if (!ValidateIsFinalized())
        {
            return false;
        }
        // Refuses a key with a bit set outside all options: with a mask of 0x7F, 0x80 fails. It
        // does not check that the bits inside an option form one of its values.
        return (key & ~m_bitMask).none();
    }
} // namespace VQ::RPI
