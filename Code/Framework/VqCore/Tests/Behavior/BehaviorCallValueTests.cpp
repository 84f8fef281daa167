/*
 * Checks how a behaviour argument carries the address of a value: as a pointer variable or as the
 * object itself, through conversion to a base class, and through copies and moves. A conversion
 * that changes the address keeps the new one in a small buffer inside the argument, so the tests
 * follow who owns that buffer and how long it lives. Default values use the same buffer to hold
 * the value itself.
 */
#include "BehaviorTestTypes.h"

#include "Common/RecordingTrace.h"
#include <VqCore/RTTI/BehaviorMethodImpl.h>

#include <gtest/gtest.h>

#include <optional>

using namespace VqBehaviorTest;

namespace
{
    // In pointer form m_value is the address of the pointer variable, not of the object, so that
    // variable has to outlive the argument. The helper may be null, which leaves the type id as
    // the sole knowledge about the value.
    VQ::BehaviorArgument PointerArgument(void** pointerVariable, const VQ::IRttiHelper* helper, const VQ::Uuid& typeId)
    {
        VQ::BehaviorArgument argument;
        argument.m_value = pointerVariable;
        argument.m_rttiHelper = helper;
        argument.m_typeId = typeId;
        argument.m_traits = VQ::BehaviorParameter::Pointer;
        return argument;
    }
} // namespace

TEST(BehaviorCallValues, ConvertToKeepsOrMovesTheValue)
{
    Derived derived;
    Small small = Small::One;
    void* derivedAddress = &derived;
    void* smallAddress = &small;
    void* nullAddress = nullptr;

    // One conversion: the variable, helper and type id that make up the argument, the type asked
    // for, and the outcome. The expected address is not looked at when the conversion must fail.
    struct Case
    {
        const char* m_label;
        void** m_variable;
        const VQ::IRttiHelper* m_helper;
        VQ::Uuid m_argumentType;
        VQ::Uuid m_target;
        bool m_converts;
        const void* m_expectedAddress;
    };
    // Without a helper just the argument's own id can match, as nothing can find a base. A null
    // pointer converts to its own type but not to a base, as there is no object to adjust. An enum
    // converts to its underlying type at the same address.
    const Case cases[] = {
        { "own type", &derivedAddress, VQ::GetRttiHelper<Derived>(), Derived::RTTI_Type(), Derived::RTTI_Type(), true, &derived },
        { "first base", &derivedAddress, VQ::GetRttiHelper<Derived>(), Derived::RTTI_Type(), BaseA::RTTI_Type(), true,
          static_cast<BaseA*>(&derived) },
        { "offset base", &derivedAddress, VQ::GetRttiHelper<Derived>(), Derived::RTTI_Type(), BaseB::RTTI_Type(), true,
          static_cast<BaseB*>(&derived) },
        { "unrelated", &derivedAddress, VQ::GetRttiHelper<Derived>(), Derived::RTTI_Type(), Unrelated::RTTI_Type(), false, nullptr },
        { "enum to underlying", &smallAddress, VQ::GetRttiHelper<Small>(), VQ::VqTypeInfo<Small>::Uuid(),
          VQ::VqTypeInfo<unsigned short>::Uuid(), true, &small },
        { "no helper, same id", &derivedAddress, nullptr, Derived::RTTI_Type(), Derived::RTTI_Type(), true, &derived },
        { "no helper, base id", &derivedAddress, nullptr, Derived::RTTI_Type(), BaseB::RTTI_Type(), false, nullptr },
        { "null value, same id", &nullAddress, VQ::GetRttiHelper<Derived>(), Derived::RTTI_Type(), Derived::RTTI_Type(), true, nullptr },
        { "null value, base id", &nullAddress, VQ::GetRttiHelper<Derived>(), Derived::RTTI_Type(), BaseB::RTTI_Type(), false, nullptr },
    };
    for (const Case& c : cases)
    {
        VQ::BehaviorArgument argument = PointerArgument(c.m_variable, c.m_helper, c.m_argumentType);
        EXPECT_EQ(argument.ConvertTo(c.m_target), c.m_converts) << c.m_label;
        if (c.m_converts)
        {
            EXPECT_EQ(argument.GetValueAddress(), c.m_expectedAddress) << c.m_label;
            // Only a moved address leaves the caller's pointer variable behind.
            EXPECT_EQ(argument.m_value == c.m_variable, c.m_expectedAddress == *c.m_variable) << c.m_label;
        }
        // A conversion changes the address alone. The type id goes on naming the original type,
        // even after success.
        EXPECT_EQ(argument.m_typeId, c.m_argumentType) << c.m_label;
        EXPECT_EQ(argument.m_traits, VQ::BehaviorParameter::Pointer) << c.m_label;
    }
}

// In value form m_value is the object's address, so the conversion replaces it directly. Reading
// m_b through it proves that it points at the BaseB part and not at the start of Derived.
TEST(BehaviorCallValues, ValueArgumentConvertedToOffsetBaseAddressesTheBase)
{
    Derived derived;
    VQ::BehaviorObject object(&derived, VQ::GetRttiHelper<Derived>());
    VQ::BehaviorArgument argument(VQ::BehaviorArgumentValueTypeTag, &object);
    ASSERT_TRUE(argument.ConvertTo(BaseB::RTTI_Type()));
    EXPECT_EQ(argument.GetValueAddress(), static_cast<BaseB*>(&derived));
    EXPECT_EQ(static_cast<BaseB*>(argument.m_value)->m_b, 2);
}

TEST(BehaviorCallValues, ConversionBufferHoldsFourMovedAddresses)
{
    VqTest::RecordingTrace trace;
    Derived derived;
    void* address = &derived;
    VQ::BehaviorArgument argument = PointerArgument(&address, VQ::GetRttiHelper<Derived>(), Derived::RTTI_Type());
    for (int i = 0; i < 4; ++i)
    {
        // Back to the caller's variable before each conversion. The last one left m_value at a
        // base address while the type id still says Derived, so converting from there would move
        // the address twice.
        argument.m_value = &address;
        EXPECT_TRUE(argument.ConvertTo(BaseB::RTTI_Type()));
        EXPECT_EQ(argument.GetValueAddress(), static_cast<BaseB*>(&derived));
    }
    // The buffer has 32 bytes, room for four addresses of 8 bytes, and a conversion does not give
    // back what earlier ones took.
    EXPECT_TRUE(trace.Asserts().empty());
    argument.m_value = &address;
    EXPECT_FALSE(argument.ConvertTo(BaseB::RTTI_Type()));
    EXPECT_TRUE(trace.HasAssert("VQStd::static_buffer_allocator - run out of memory!"));
    // A refused conversion leaves the argument as it was.
    EXPECT_EQ(argument.m_value, &address);
}

// An object is valid when it has both an address and a type; leaving out either one is enough to
// make it invalid.
TEST(BehaviorCallValues, ObjectValidityAndArgumentForms)
{
    Derived derived;
    EXPECT_FALSE(VQ::BehaviorObject().IsValid());
    EXPECT_FALSE(VQ::BehaviorObject(&derived, VQ::Uuid()).IsValid());
    EXPECT_FALSE(VQ::BehaviorObject(nullptr, Derived::RTTI_Type()).IsValid());
    // The cast selects the constructor that takes a helper.
    EXPECT_FALSE(VQ::BehaviorObject(&derived, static_cast<const VQ::IRttiHelper*>(nullptr)).IsValid());
    VQ::BehaviorObject object(&derived, VQ::GetRttiHelper<Derived>());
    EXPECT_TRUE(object.IsValid());
    EXPECT_EQ(object.m_typeId, Derived::RTTI_Type());

    VQ::BehaviorArgument pointerForm(&object);
    // The pointer form refers to the address stored inside the object, so the object has to stay
    // alive as long as the argument.
    EXPECT_EQ(pointerForm.m_value, &object.m_address);
    EXPECT_EQ(pointerForm.m_traits, VQ::BehaviorParameter::Pointer);
    EXPECT_STREQ(pointerForm.m_name, "Derived");
    EXPECT_EQ(pointerForm.GetValueAddress(), &derived);

    VQ::BehaviorArgument valueForm(VQ::BehaviorArgumentValueTypeTag, &object);
    EXPECT_EQ(valueForm.m_value, &derived);
    EXPECT_EQ(valueForm.m_traits, 0u);
    EXPECT_EQ(static_cast<VQ::BehaviorObject>(valueForm).m_address, &derived);
}

TEST(BehaviorCallValues, CopiesShareTheValueButNotTheBufferAndMovesTakeTheCallback)
{
    Derived derived;
    void* address = &derived;
    VQ::BehaviorArgument source = PointerArgument(&address, VQ::GetRttiHelper<Derived>(), Derived::RTTI_Type());
    // BaseB lies at an offset within Derived, so this conversion puts the moved address into the
    // source's own buffer.
    ASSERT_TRUE(source.ConvertTo(BaseB::RTTI_Type()));
    int called = 0;
    source.m_resultAssigned = [&called] { ++called; };

    VQ::BehaviorArgument copy(source);
    EXPECT_EQ(copy.m_value, source.m_value); // still the source's slot
    EXPECT_EQ(copy.m_conversionBuffer.get_allocated_size(), 0u);
    ASSERT_TRUE(copy.m_resultAssigned);
    copy.m_resultAssigned();

    VQ::BehaviorArgument moved(std::move(source));
    EXPECT_FALSE(source.m_resultAssigned);
    ASSERT_TRUE(moved.m_resultAssigned);
    moved.m_resultAssigned();
    // One call came through the copy and one through the moved argument.
    EXPECT_EQ(called, 2);
}

namespace
{
    // Counts its living instances. The copy constructor counts as well, so temporaries made on the
    // way into the default value balance out.
    struct Counted
    {
        static inline int s_alive = 0;
        Counted() { ++s_alive; }
        Counted(const Counted&) { ++s_alive; }
        ~Counted() { --s_alive; }
        int m_value = 7;
    };
} // namespace

namespace VQ
{
    // Gives Counted the type id that VqTypeInfo<Counted> reports in the test below.
    inline Uuid GetZenoTypeId(Adl, VQStd::type_identity<Counted>)
    {
        return Uuid::CreateString("{0B7F1E52-3C1D-4A7E-9E21-7D0C4B3A1F10}");
    }
    inline TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Counted>)
    {
        return TypeNameString("Counted");
    }
} // namespace VQ

TEST(BehaviorCallValues, DefaultValueLivesInItsArgumentUntilTheLastReference)
{
    {
        VQ::BehaviorDefaultValuePtr first(new VQ::BehaviorDefaultValue(Counted()));
        // The temporary passed in is gone by now; the one instance left is the copy inside the
        // default value.
        EXPECT_EQ(Counted::s_alive, 1);
        const VQ::BehaviorArgument& argument = first->GetValue();
        EXPECT_EQ(argument.m_typeId, VQ::VqTypeInfo<Counted>::Uuid());
        EXPECT_EQ(static_cast<Counted*>(argument.m_value)->m_value, 7);
        const auto* buffer = static_cast<const unsigned char*>(argument.m_conversionBuffer.data());
        // The value lies within the argument's own 32 bytes instead of in a separate allocation.
        EXPECT_TRUE(argument.m_value >= buffer && argument.m_value < buffer + 32);
        VQ::BehaviorDefaultValuePtr second = first;
        first.reset();
        // The second pointer still refers to the default value, so dropping the first must not
        // destroy it.
        EXPECT_EQ(Counted::s_alive, 1);
    }
    EXPECT_EQ(Counted::s_alive, 0);
}
// A moved argument takes an address it moved to a base along: left in the buffer of its source, it was read
// after that source had gone, and once the storage was used again it addressed another object.
TEST(BehaviorCallValues, AMovedArgumentTakesItsConvertedAddressAlong)
{
    Derived derived;
    Derived other;
    void* derivedAddress = &derived;
    void* otherAddress = &other;
    // An optional lets the test destroy the source and build another argument in the same storage.
    std::optional<VQ::BehaviorArgument> source;
    source.emplace(PointerArgument(&derivedAddress, VQ::GetRttiHelper<Derived>(), Derived::RTTI_Type()));
    ASSERT_TRUE(source->ConvertTo(BaseB::RTTI_Type()));
    VQ::BehaviorArgument moved(std::move(*source));
    // Assigned to an argument whose own buffer holds a converted address already.
    VQ::BehaviorArgument assigned = PointerArgument(&otherAddress, VQ::GetRttiHelper<Derived>(), Derived::RTTI_Type());
    ASSERT_TRUE(assigned.ConvertTo(BaseB::RTTI_Type()));
    assigned = std::move(moved);
    VQ::BehaviorArgument& itself = assigned;
    // Moving an argument onto itself must keep the converted address.
    assigned = std::move(itself);
    source.reset();
    // Refills the old storage with the address of the other object. Had the moved argument kept
    // pointing there, it would now yield the BaseB part of other instead of derived.
    source.emplace(PointerArgument(&otherAddress, VQ::GetRttiHelper<Derived>(), Derived::RTTI_Type()));
    ASSERT_TRUE(source->ConvertTo(BaseB::RTTI_Type()));
    EXPECT_EQ(assigned.GetValueAddress(), static_cast<void*>(static_cast<BaseB*>(&derived)));
    // A value that is no part of the source's buffer is taken as it is.
    VQ::BehaviorArgument plain(PointerArgument(&derivedAddress, VQ::GetRttiHelper<Derived>(), Derived::RTTI_Type()));
    VQ::BehaviorArgument plainMoved(std::move(plain));
    EXPECT_EQ(plainMoved.m_value, static_cast<void*>(&derivedAddress));
    EXPECT_EQ(plainMoved.m_conversionBuffer.get_allocated_size(), 0u);
}
