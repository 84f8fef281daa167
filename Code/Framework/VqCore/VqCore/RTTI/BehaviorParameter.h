#pragma once
// The values every script call passes through the behavior context: a typeless
// handle of an instance (BehaviorObject), the description of one parameter or
// result (BehaviorParameter), a description plus the address of an actual value
// (BehaviorArgument, which can re-point itself at a base sub-object without
// allocating), and the per-parameter registration data (default values and
// parameter overrides). None of them owns the values it refers to.

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>
#include <VqCore/std/containers/static_buffer_allocator.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    //! A typeless handle of an instance; valid with an address and a type id.
    struct BehaviorObject
    {
        BehaviorObject() = default;
        BehaviorObject(void* address, const Uuid& typeId)
            : m_address(address)
            , m_typeId(typeId)
        {
        }
        //! The type id is the helper's static type id, null without a helper.
        BehaviorObject(void* address, const IRttiHelper* rttiHelper);

        bool IsValid() const { return m_address != nullptr && !m_typeId.IsNull(); }

        void* m_address = nullptr;
        Uuid m_typeId;
        const IRttiHelper* m_rttiHelper = nullptr;
    };

    //! The description of one parameter or result.
    struct BehaviorParameter
    {
        enum Traits : u32
        {
            Pointer = 1 << 0,
            Const = 1 << 1,
            Reference = 1 << 2,
            ThisPointer = 1 << 3,
            String = 1 << 4,
            //! Scripts count container indices from one; the binding adds one.
            Index = 1 << 8,
        };

        const char* m_name = nullptr;
        Uuid m_typeId;
        const IRttiHelper* m_rttiHelper = nullptr;
        u32 m_traits = 0;
    };

    struct BehaviorArgumentValueTypeTag_t
    {
    };
    inline constexpr BehaviorArgumentValueTypeTag_t BehaviorArgumentValueTypeTag{};

    //! A parameter description plus the address of a value. For pointer
    //! arguments m_value is the address of a pointer variable.
    struct BehaviorArgument : public BehaviorParameter
    {
        using ConversionBuffer = VQStd::static_buffer_allocator<32, 32>;

        BehaviorArgument() = default;
        //! Pointer form: m_value is the address of the object's m_address.
        BehaviorArgument(BehaviorObject* object);
        //! Value form: m_value is the object's address itself.
        BehaviorArgument(BehaviorArgumentValueTypeTag_t, BehaviorObject* object);
        //! Copies description, value and callback; the buffer starts empty, so a
        //! value address into the source's buffer keeps pointing there.
        BehaviorArgument(const BehaviorArgument& other);
        //! As a copy, but a value address into the source's buffer moves into this argument's buffer with what it
        //! addresses; so does move assignment, which keeps what its own buffer held.
        BehaviorArgument(BehaviorArgument&& other) noexcept;
        BehaviorArgument& operator=(const BehaviorArgument& other);
        BehaviorArgument& operator=(BehaviorArgument&& other) noexcept;

        void Set(BehaviorObject* object);
        void Set(BehaviorArgumentValueTypeTag_t, BehaviorObject* object);
        //! Description only; value, callback and buffer stay.
        void Set(const BehaviorParameter& parameter);
        //! Description, value and callback; the buffer stays.
        void Set(const BehaviorArgument& argument);

        //! m_value read through once for pointer arguments.
        void* GetValueAddress() const;

        //! Makes the value usable as targetTypeId (the same type, the integer
        //! type of an enumeration, or a base class); false when it is not.
        bool ConvertTo(const Uuid& targetTypeId);

        //! The object made from m_value as stored and the helper.
        operator BehaviorObject() const;

        void* m_value = nullptr;
        VQStd::function<void()> m_resultAssigned;
        ConversionBuffer m_conversionBuffer;
    };

    namespace Internal
    {
        //! The conversion of ConvertTo on a given address: true with targetAddress
        //! untouched when no move is needed; a moved address is parked in buffer.
        bool ConvertValueTo(void* sourceAddress, const IRttiHelper* sourceRtti, const Uuid& targetTypeId, void*& targetAddress,
            BehaviorArgument::ConversionBuffer& buffer);

        //! The integer type of an enumeration, otherwise the type itself.
        Uuid GetUnderlyingTypeId(const IRttiHelper& rttiHelper);
    } // namespace Internal

    //! A default value of a parameter, kept inside its argument's conversion
    //! buffer; shared by reference count.
    class BehaviorDefaultValue : public VQStd::intrusive_base
    {
    public:
        using ValueDestructor = void (*)(void* value);
        //! Copy-constructs the value into the buffer; null when it does not fit.
        using ValueCopier = void* (*)(const void* value, BehaviorArgument::ConversionBuffer& buffer);

        // From the system allocator.
        static void* operator new(std::size_t size);
        static void operator delete(void* address, std::size_t size);

        //! Copies value into the argument's buffer (types of at most 32 bytes).
        template<class T>
        explicit BehaviorDefaultValue(T&& value);
        BehaviorDefaultValue(const BehaviorDefaultValue&) = delete;
        BehaviorDefaultValue& operator=(const BehaviorDefaultValue&) = delete;
        ~BehaviorDefaultValue();

        const BehaviorArgument& GetValue() const { return m_argument; }
        //! Points target at a copy of the value in target's own buffer, for one call: a function writing through
        //! a reference parameter then changes the copy, never the default. False, with target untouched, for a
        //! type that cannot be copied or a buffer without room; the copy is ended with m_valueDestructor.
        bool CopyValueInto(BehaviorArgument& target) const;

        BehaviorArgument m_argument;
        ValueDestructor m_valueDestructor = nullptr;
        ValueCopier m_valueCopier = nullptr;

    protected:
        BehaviorDefaultValue() = default;
    };

    using BehaviorDefaultValuePtr = VQStd::intrusive_ptr<BehaviorDefaultValue>;

    //! Default values handed to a method builder, for the last parameters.
    class BehaviorValues
    {
    public:
        virtual ~BehaviorValues() = default;
        virtual std::size_t GetNumValues() const = 0;
        virtual BehaviorDefaultValuePtr GetDefaultValue(std::size_t index) const = 0;
    };

    //! Registration data of one parameter; all copied.
    struct BehaviorParameterOverrides
    {
        BehaviorParameterOverrides() = default;
        BehaviorParameterOverrides(std::string_view name, std::string_view toolTip = {}, BehaviorDefaultValuePtr defaultValue = {},
            u32 addTraits = 0, u32 removeTraits = 0)
            : m_name(name)
            , m_toolTip(toolTip)
            , m_defaultValue(std::move(defaultValue))
            , m_addTraits(addTraits)
            , m_removeTraits(removeTraits)
        {
        }

        VQStd::string m_name;
        VQStd::string m_toolTip;
        BehaviorDefaultValuePtr m_defaultValue;
        u32 m_addTraits = 0;
        u32 m_removeTraits = 0;
    };

    //! The overrides of a method's arguments: one per native argument, the object of a member function not counted.
    template<std::size_t N>
    using BehaviorParameterOverridesArray = VQStd::array<BehaviorParameterOverrides, N>;
} // namespace VQ
