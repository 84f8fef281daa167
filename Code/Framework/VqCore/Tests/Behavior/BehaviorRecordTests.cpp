/*
 * Checks the class records, overload chains, properties and scoped objects of a BehaviorContext by
 * counting lifetimes and comparing messages. The fixture registers Widget with functions that
 * count storage taken and given back, while Widget's destructor counts itself; tests create,
 * clone, move and destroy objects and compare the counts. The counters are static and shared, so
 * SetUp clears them before each fixture test. Destructor runs and storage are counted apart
 * because objects made in place end without releasing storage. The fixture sets no cloner, mover
 * or constructor with arguments, so a test that needs one installs it first.
 */
#include "BehaviorTestTypes.h"

#include "Common/RecordingTrace.h"
#include <VqCore/RTTI/BehaviorClassBuilder.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace VqBehaviorTest;
using VQ::Internal::BehaviorMethodImpl;

namespace
{
    int NoArgsInt() { return 0; }
    int NoArgsInt2() { return 1; }
    void NoArgsVoid() {}
    float NoArgsFloat() { return 0.0f; }
    int ByValue(int v) { return v; }
    int ByConstRef(const int& v) { return v; }
    int ByValueAgain(int v) { return v + 1; }

    struct Widget
    {
        VQ_RTTI(Widget, "{5C2D7A41-9B3E-4F60-8A1D-2E3F4B5C6D01}")
        virtual ~Widget() { ++s_destroyed; }
        Widget() = default;
        explicit Widget(int value)
            : m_value(value)
        {
        }
        // Copying adds 100, so a value tells how an object came about: 5 copied gives 105, while
        // building from the int keeps it as it is. Declaring this constructor also leaves Widget
        // without an implicit move, so constructing from an rvalue Widget would add 100 too.
        Widget(const Widget& other)
            : m_value(other.m_value + 100)
        {
        }
        int m_value = 0;
        static inline int s_destroyed = 0;
    };

    // Serves as a constructor in the form of a method: the first argument is raw storage in which
    // the object is built, the rest are the constructor's own arguments. It must use placement
    // new, since there is no Widget at the address yet.
    void ConstructWidget(Widget* address, int value)
    {
        new (address) Widget(value);
    }

    // Stores base->m_b, so a base pointer shifted wrongly, or twice, would show in the value; a
    // null base gives -1.
    void ConstructWidgetFromBase(Widget* address, BaseB* base)
    {
        new (address) Widget(base ? base->m_b : -1);
    }

    struct StorageCount
    {
        static inline int s_allocated = 0;
        static inline int s_released = 0;
    };

    class BehaviorRecordTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            Widget::s_destroyed = 0;
            StorageCount::s_allocated = 0;
            StorageCount::s_released = 0;
            m_class = MakeWidgetClass(m_context);
        }

        //! The widget's class record in the context, with counted storage and a default constructor.
        static VQ::BehaviorClass* MakeWidgetClass(VQ::BehaviorContext& context)
        {
            VQ::BehaviorClass* widgetClass =
                context.ClassImpl("Widget", Widget::RTTI_Type(), VQ::GetRttiHelper<Widget>(), alignof(Widget), sizeof(Widget));
            // Takes raw storage without building a Widget. It is paired with m_deallocate, which
            // gives the storage back without running the destructor, so the two counts of storage
            // stay independent of s_destroyed.
            widgetClass->m_allocate = [](void*) -> void*
            {
                ++StorageCount::s_allocated;
                return ::operator new(sizeof(Widget));
            };
            widgetClass->m_deallocate = [](void* address, void*)
            {
                ++StorageCount::s_released;
                ::operator delete(address);
            };
            widgetClass->m_defaultConstructor = [](void* address, void*) { new (address) Widget(); };
            widgetClass->m_destructor = [](void* address, void*) { static_cast<Widget*>(address)->~Widget(); };
            return widgetClass;
        }

        VqTest::RecordingTrace m_trace;
        VQ::BehaviorContext m_context;
        VQ::BehaviorClass* m_class = nullptr;
    };
} // namespace

TEST_F(BehaviorRecordTest, OverloadChainsRefuseClashes)
{
    struct Case
    {
        const char* m_label;
        std::unique_ptr<VQ::BehaviorMethod> m_head;
        std::unique_ptr<VQ::BehaviorMethod> m_overload;
        bool m_accepted;
        const char* m_error;
    };
    // The first case repeats the parameters, here none; the next two differ in the result.
    // NoArgsVoid against ByValue shows that a void head does not accept an overload with a result.
    // In the last, int and const int& name the same type, and the traits alone make the parameters
    // differ.
    Case cases[] = {
        { "same parameters", std::make_unique<BehaviorMethodImpl>(&NoArgsInt, &m_context, "A"),
          std::make_unique<BehaviorMethodImpl>(&NoArgsInt2, &m_context, "B"), false,
          "Reflection: Overload failure, all methods must report different parameters" },
        { "result against none", std::make_unique<BehaviorMethodImpl>(&NoArgsVoid, &m_context, "A"),
          std::make_unique<BehaviorMethodImpl>(&ByValue, &m_context, "B"), false,
          "Reflection: Overload failure, all methods must have the same result, or none at all: A" },
        { "other result type", std::make_unique<BehaviorMethodImpl>(&NoArgsInt, &m_context, "A"),
          std::make_unique<BehaviorMethodImpl>(&NoArgsFloat, &m_context, "B"), false,
          "Reflection: Overload failure, all methods must have the same result, or none at all: A" },
        { "traits differ", std::make_unique<BehaviorMethodImpl>(&ByValue, &m_context, "A"),
          std::make_unique<BehaviorMethodImpl>(&ByConstRef, &m_context, "B"), true, nullptr },
    };
    for (Case& c : cases)
    {
        m_trace.Clear();
        const bool accepted = c.m_head->AddOverload(c.m_overload.get());
        EXPECT_EQ(accepted, c.m_accepted) << c.m_label;
        if (accepted)
        {
            EXPECT_EQ(c.m_head->m_nextOverload, c.m_overload.get());
            EXPECT_TRUE(c.m_head->IsAnOverload(c.m_overload.get()));
            EXPECT_FALSE(c.m_head->IsAnOverload(c.m_head.get()));
            EXPECT_FALSE(c.m_head->IsAnOverload(nullptr));
            c.m_overload.release(); // owned by the chain now
        }
        else
        {
            EXPECT_EQ(c.m_head->m_nextOverload, nullptr) << c.m_label;
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ c.m_error }) << c.m_label;
        }
    }
    // A clash with a later method of the chain is found as well.
    auto head = std::make_unique<BehaviorMethodImpl>(&ByValue, &m_context, "A");
    auto second = new BehaviorMethodImpl(&ByConstRef, &m_context, "B");
    ASSERT_TRUE(head->AddOverload(second));
    // This method takes an int by value as head does, so it is refused. It can live on the stack
    // because a refused method is not taken over; an accepted one would belong to the chain.
    BehaviorMethodImpl third(&ByValueAgain, &m_context, "C");
    EXPECT_FALSE(head->AddOverload(&third));
    EXPECT_EQ(second->m_nextOverload, nullptr);
}

TEST_F(BehaviorRecordTest, DestroyCloneAndMoveCheckTypeAndFunctions)
{
    VQ::BehaviorObject created = m_class->Create();
    ASSERT_TRUE(created.IsValid());
    EXPECT_EQ(created.m_typeId, Widget::RTTI_Type());

    Derived other;
    // Destroy compares the object's type with the record's. Running Widget's destructor on a
    // Derived, or freeing this stack object, would corrupt memory, so neither count may move.
    m_class->Destroy(VQ::BehaviorObject(&other, Derived::RTTI_Type()));
    EXPECT_EQ(Widget::s_destroyed, 0);
    EXPECT_EQ(StorageCount::s_released, 0);

    // Without a cloner or mover no object is made. The failed Move also has to leave created
    // alive, as the steps below go on using it.
    EXPECT_FALSE(m_class->Clone(created).IsValid());
    EXPECT_FALSE(m_class->Move(VQ::BehaviorObject(created)).IsValid());
    m_class->m_cloner = [](void* destination, const void* source, void*)
    { new (destination) Widget(*static_cast<const Widget*>(source)); };
    static_cast<Widget*>(created.m_address)->m_value = 5;
    VQ::BehaviorObject clone = m_class->Clone(created);
    ASSERT_TRUE(clone.IsValid());
    EXPECT_EQ(static_cast<Widget*>(clone.m_address)->m_value, 105);
    m_class->m_mover = [](void* destination, void* source, void*) { new (destination) Widget(static_cast<Widget*>(source)->m_value); };
    // The cloner's copy turned 5 into 105; the mover builds from the int, so the value stays 105.
    // Move gets a temporary handle that addresses the same Widget as clone, and ends that Widget,
    // so clone must not be used or destroyed afterwards.
    VQ::BehaviorObject moved = m_class->Move(VQ::BehaviorObject(clone));
    EXPECT_EQ(static_cast<Widget*>(moved.m_address)->m_value, 105);
    EXPECT_EQ(StorageCount::s_released, 1); // the moved-from clone

    m_class->Destroy(moved);
    m_class->Destroy(created);
    EXPECT_EQ(StorageCount::s_released, 3);

    m_class->m_destructor = nullptr;
    VQ::BehaviorObject kept = m_class->Create();
    // Without a destructor the record cannot end the object, so Destroy leaves its storage alone
    // as well and the count stays at 3. The test then ends the object by hand with a direct
    // destructor call and the matching operator delete.
    m_class->Destroy(kept);
    EXPECT_EQ(StorageCount::s_released, 3);
    static_cast<Widget*>(kept.m_address)->~Widget();
    ::operator delete(kept.m_address);
}

TEST_F(BehaviorRecordTest, AMoveThatGetsNoStorageLeavesTheSourceAsItWas)
{
    // With nowhere to move to, destroying the source would lose the object.
    m_class->m_mover = [](void* destination, void* source, void*) { new (destination) Widget(static_cast<Widget*>(source)->m_value); };
    VQ::BehaviorObject source = m_class->Create();
    ASSERT_TRUE(source.IsValid());
    static_cast<Widget*>(source.m_address)->m_value = 7;
    const auto allocate = m_class->m_allocate;
    // Simulates storage running out. Move has to get the new storage before it ends the source, so
    // that a null here leaves the value 7 and both counts as they were.
    m_class->m_allocate = [](void*) -> void* { return nullptr; };
    EXPECT_FALSE(m_class->Move(VQ::BehaviorObject(source)).IsValid());
    EXPECT_EQ(Widget::s_destroyed, 0);
    EXPECT_EQ(StorageCount::s_released, 0);
    EXPECT_EQ(static_cast<Widget*>(source.m_address)->m_value, 7);
    m_class->m_allocate = allocate;
    m_class->Destroy(source);
    EXPECT_EQ(StorageCount::s_released, 1);
}

TEST_F(BehaviorRecordTest, CloneAndMoveOfAnObjectWithoutAnAddressMakeNothing)
{
    // A typed object with no address (a null pointer handed back as the class) has nothing to copy or move from.
    m_class->m_cloner = [](void* destination, const void* source, void*)
    { new (destination) Widget(*static_cast<const Widget*>(source)); };
    m_class->m_mover = [](void* destination, void* source, void*) { new (destination) Widget(static_cast<Widget*>(source)->m_value); };
    // The type is right, so the missing address alone is what refuses the object. No storage may
    // be taken before this is noticed, hence the allocation count of 0.
    const VQ::BehaviorObject empty(nullptr, Widget::RTTI_Type());
    EXPECT_FALSE(m_class->Clone(empty).IsValid());
    EXPECT_FALSE(m_class->Move(VQ::BehaviorObject(empty)).IsValid());
    EXPECT_EQ(StorageCount::s_allocated, 0);
    EXPECT_EQ(StorageCount::s_released, 0);
    EXPECT_EQ(Widget::s_destroyed, 0);
}

TEST_F(BehaviorRecordTest, ScopedObjectsRunConstructorsAndDestroyers)
{
    m_class->m_constructors.push_back(new BehaviorMethodImpl(&ConstructWidget, &m_context, "Widget::Constructor"));
    int value = 9;
    VQ::BehaviorArgument intArgument;
    intArgument.m_value = &value;
    intArgument.m_typeId = VQ::VqTypeInfo<int>::Uuid();
    {
        VQ::BehaviorArgument arguments[] = { intArgument };
        // CreateWithScope puts the address of the new storage before the given arguments, so the
        // constructor is called as ConstructWidget(address, 9). When scoped ends, the destructor
        // runs and then the storage goes back.
        VQ::BehaviorClass::ScopedBehaviorObject scoped = m_class->CreateWithScope(VQStd::span<VQ::BehaviorArgument>(arguments));
        ASSERT_TRUE(scoped.IsValid());
        EXPECT_EQ(static_cast<Widget*>(scoped.m_behaviorObject.m_address)->m_value, 9);
    }
    EXPECT_EQ(StorageCount::s_allocated, 1);
    EXPECT_EQ(StorageCount::s_released, 1);
    EXPECT_EQ(Widget::s_destroyed, 1);

    // An argument converted to a base at an offset while checked is converted once for the call.
    m_class->m_constructors.push_back(new BehaviorMethodImpl(&ConstructWidgetFromBase, &m_context, "Widget::Constructor"));
    Derived derived;
    VQ::BehaviorObject derivedObject(&derived, VQ::GetRttiHelper<Derived>());
    {
        VQ::BehaviorArgument arguments[] = { VQ::BehaviorArgument(&derivedObject) };
        VQ::BehaviorClass::ScopedBehaviorObject scoped = m_class->CreateWithScope(VQStd::span<VQ::BehaviorArgument>(arguments));
        ASSERT_TRUE(scoped.IsValid());
        EXPECT_EQ(static_cast<Widget*>(scoped.m_behaviorObject.m_address)->m_value, 2);
    }
    StorageCount::s_allocated = StorageCount::s_released = 1;
    Widget::s_destroyed = 1;

    // No constructor takes a float: nothing is kept.
    float other = 1.0f;
    VQ::BehaviorArgument floatArgument;
    floatArgument.m_value = &other;
    floatArgument.m_typeId = VQ::VqTypeInfo<float>::Uuid();
    VQ::BehaviorArgument refused[] = { floatArgument };
    EXPECT_FALSE(m_class->CreateWithScope(VQStd::span<VQ::BehaviorArgument>(refused)).IsValid());
    // Storage is taken for the refused object and given back without a destructor run, as nothing
    // was built in it. That one round brings the release count from 1 to the 2 checked further
    // down.
    EXPECT_EQ(StorageCount::s_allocated, StorageCount::s_released);

    // In place, with and without arguments: the destructor runs, the storage stays the caller's.
    alignas(Widget) unsigned char storage[sizeof(Widget)];
    {
        VQ::BehaviorArgument arguments[] = { intArgument };
        VQ::BehaviorClass::ScopedBehaviorObject inPlace = m_class->CreateWithScope(storage, VQStd::span<VQ::BehaviorArgument>(arguments));
        ASSERT_TRUE(inPlace.IsValid());
        EXPECT_EQ(inPlace.m_behaviorObject.m_address, storage);
    }
    {
        VQ::BehaviorClass::ScopedBehaviorObject inPlace = m_class->CreateWithScope(storage);
        EXPECT_TRUE(inPlace.IsValid());
    }
    // Two objects built in place raise the destructor count from 1 to 3. Releases stay at 2, since
    // calling operator delete on this stack storage would be invalid.
    EXPECT_EQ(Widget::s_destroyed, 3);
    EXPECT_EQ(StorageCount::s_released, 2);

    // Move assignment hands the assignee's object to the source, which destroys it at its own end.
    {
        VQ::BehaviorClass::ScopedBehaviorObject source;
        {
            VQ::BehaviorClass::ScopedBehaviorObject assignee = m_class->CreateWithScope();
            // Behaves as a swap: source takes over the Widget and assignee is left with source's
            // empty state. The inner block's end thus destroys nothing, and the count goes from 3
            // to 4 when source ends.
            assignee = std::move(source);
            EXPECT_FALSE(assignee.IsValid());
            EXPECT_TRUE(source.IsValid());
        }
        EXPECT_EQ(Widget::s_destroyed, 3);
    }
    EXPECT_EQ(Widget::s_destroyed, 4);
}

TEST_F(BehaviorRecordTest, TooManyConstructorArgumentsAreRefusedWhole)
{
    // The arguments and the object go into one list of 64; more are refused before anything is cut or called.
    m_class->m_constructors.push_back(new BehaviorMethodImpl(&ConstructWidget, &m_context, "Widget::Constructor"));
    int value = 9;
    VQ::BehaviorArgument intArgument;
    intArgument.m_value = &value;
    intArgument.m_typeId = VQ::VqTypeInfo<int>::Uuid();
    alignas(Widget) unsigned char storage[sizeof(Widget)];
    // With 64 arguments the object makes 65 entries, one over the limit, which is the smallest
    // refused count; 70 exceeds it even without the object.
    for (const std::size_t count : { std::size_t(64), std::size_t(70) })
    {
        SCOPED_TRACE(count);
        std::vector<VQ::BehaviorArgument> arguments(count, intArgument);
        m_trace.Clear();
        EXPECT_FALSE(m_class->CreateWithScope(VQStd::span<VQ::BehaviorArgument>(arguments.data(), arguments.size())).IsValid());
        EXPECT_FALSE(m_class->CreateWithScope(storage, VQStd::span<VQ::BehaviorArgument>(arguments.data(), arguments.size())).IsValid());
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        EXPECT_EQ(StorageCount::s_allocated, StorageCount::s_released);
        EXPECT_EQ(Widget::s_destroyed, 0);
    }
}

// A class that cannot be made without arguments gives no object for none: its destructor would otherwise
// run, at scope end or on Destroy, on storage in which nothing was ever constructed.
TEST_F(BehaviorRecordTest, NoObjectIsMadeWithoutArgumentsWithoutADefaultConstructor)
{
    static int destructorRuns = 0;
    destructorRuns = 0;
    m_class->m_defaultConstructor = nullptr;
    m_class->m_destructor = [](void*, void*) { ++destructorRuns; };
    alignas(Widget) unsigned char storage[sizeof(Widget)] = {};
    {
        VQ::BehaviorClass::ScopedBehaviorObject allocated = m_class->CreateWithScope();
        EXPECT_FALSE(allocated.IsValid());
        VQ::BehaviorClass::ScopedBehaviorObject noArguments = m_class->CreateWithScope(VQStd::span<VQ::BehaviorArgument>());
        EXPECT_FALSE(noArguments.IsValid());
        VQ::BehaviorClass::ScopedBehaviorObject inPlace = m_class->CreateWithScope(storage);
        EXPECT_FALSE(inPlace.IsValid());
        VQ::BehaviorClass::ScopedBehaviorObject inPlaceNoArguments = m_class->CreateWithScope(storage, VQStd::span<VQ::BehaviorArgument>());
        EXPECT_FALSE(inPlaceNoArguments.IsValid());
    }
    for (VQ::BehaviorObject made : { m_class->Create(), m_class->Create(storage) })
    {
        EXPECT_FALSE(made.IsValid());
        m_class->Destroy(made);
    }
    EXPECT_EQ(destructorRuns, 0);
    EXPECT_EQ(StorageCount::s_allocated, StorageCount::s_released);
}

namespace
{
    int GetFromBase(BaseA*) { return 1; }
    int GetFree() { return 2; }
    void SetInt(int) {}
    void SetFloat(float) {}
    void SetOnDerived(Derived*, int) {}
    int MemberLikeGetter(Unrelated*) { return 3; }
} // namespace

TEST_F(BehaviorRecordTest, PropertyAccessorShapesAreChecked)
{
    VQ::BehaviorClass* derivedClass =
        m_context.ClassImpl("Derived", Derived::RTTI_Type(), VQ::GetRttiHelper<Derived>(), alignof(Derived), sizeof(Derived));

    VQ::BehaviorProperty property(&m_context);
    property.m_getter = new BehaviorMethodImpl(&GetFromBase, &m_context, "P::Getter");
    // BaseA is a base of Derived, so the getter's pointer argument is taken as the object even
    // though the call passes false for a member. The argument gains the ThisPointer trait.
    EXPECT_TRUE(property.SetGetterImpl(false, derivedClass));
    EXPECT_NE(property.m_getter->GetArgument(0)->m_traits & VQ::BehaviorParameter::ThisPointer, 0u);
    property.m_setter = new BehaviorMethodImpl(&SetFloat, &m_context, "P::Setter");
    // The getter returns int and this setter takes float, so the setter is refused and m_setter is
    // cleared, which leaves room for the next try.
    EXPECT_FALSE(property.SetSetterImpl(false, derivedClass));
    EXPECT_EQ(property.m_setter, nullptr);
    EXPECT_TRUE(m_trace.HasAssert("Getter return type and Setter input argument should be the same type!"));
    property.m_setter = new BehaviorMethodImpl(&SetOnDerived, &m_context, "P::Setter");
    // With the object as argument 0, the value to compare with the getter is argument 1, the int.
    EXPECT_TRUE(property.SetSetterImpl(false, derivedClass));
    EXPECT_EQ(property.GetTypeId(), VQ::VqTypeInfo<int>::Uuid());

    VQ::BehaviorProperty setterFirst(&m_context);
    setterFirst.m_setter = new BehaviorMethodImpl(&SetFloat, &m_context, "Q::Setter");
    // With no getter there is nothing to compare with, so the setter is accepted and its argument
    // gives the property its type.
    EXPECT_TRUE(setterFirst.SetSetterImpl(false, nullptr));
    EXPECT_EQ(setterFirst.GetTypeId(), VQ::VqTypeInfo<float>::Uuid());

    struct Case
    {
        const char* m_label;
        VQ::BehaviorMethod* m_getter;
        bool m_member;
        VQ::BehaviorClass* m_class;
        const char* m_assert;
    };
    // MemberLikeGetter takes an Unrelated pointer, which is no object of Derived, so it counts as
    // a surplus argument. The last two use a getter without arguments but claim it is a member:
    // one lacks the class, the other the object.
    const Case refusals[] = {
        { "argument of another class", new BehaviorMethodImpl(&MemberLikeGetter, &m_context, "G"), false, derivedClass,
          "Getter can't have any argument just return type: Derived!" },
        { "argument without class", new BehaviorMethodImpl(&MemberLikeGetter, &m_context, "G"), false, nullptr,
          "Getter can't have any argument just return type" },
        { "member without class", new BehaviorMethodImpl(&GetFree, &m_context, "G"), true, nullptr,
          "We should declare class property with in the class!" },
        { "member with no object", new BehaviorMethodImpl(&GetFree, &m_context, "G"), true, derivedClass,
          "Member Getter can't have any argument but thisPointer and just return type!" },
    };
    for (const Case& c : refusals)
    {
        m_trace.Clear();
        VQ::BehaviorProperty refused(&m_context);
        // The getter is handed to the property, and a refusal clears m_getter; each method of the
        // table is therefore used once.
        refused.m_getter = c.m_getter;
        EXPECT_FALSE(refused.SetGetterImpl(c.m_member, c.m_class)) << c.m_label;
        EXPECT_EQ(refused.m_getter, nullptr) << c.m_label;
        EXPECT_TRUE(m_trace.HasAssert(c.m_assert)) << c.m_label;
    }
    VQ::BehaviorProperty free(&m_context);
    free.m_getter = new BehaviorMethodImpl(&GetFree, &m_context, "F::Getter");
    free.m_setter = new BehaviorMethodImpl(&SetInt, &m_context, "F::Setter");
    EXPECT_TRUE(free.SetGetterImpl(false, nullptr));
    EXPECT_TRUE(free.SetSetterImpl(false, nullptr));
}

TEST(BehaviorRecords, UnwrapperUserDataDeletesWithItsOwnFunction)
{
    static int s_deleted = 0;
    s_deleted = 0;
    auto deleter = [](void* data)
    {
        ++s_deleted;
        delete static_cast<int*>(data);
    };
    VQ::UnwrapperUserData first;
    first.m_data = new int(1);
    first.m_deleteFunction = deleter;
    VQ::UnwrapperUserData second(std::move(first));
    EXPECT_EQ(first.m_data, nullptr);
    VQ::UnwrapperUserData third;
    third.m_data = new int(2);
    third.m_deleteFunction = deleter;
    // The target ends its own 2 through its delete function and takes over the 1, so one deletion
    // is counted here and the 1 survives.
    third = std::move(second);
    EXPECT_EQ(s_deleted, 1);
    EXPECT_EQ(*static_cast<int*>(third.m_data), 1);
}

namespace
{
    void ConstructWidgetOrThrow(Widget*, int)
    {
        throw std::runtime_error("no room");
    }
} // namespace

// A constructor, cloner or mover that throws (an allocation of its own that failed) leaves nothing behind: the
// storage made for the new object is released, and the exception reaches the caller; a move keeps its source.
TEST_F(BehaviorRecordTest, AConstructionThatThrowsReleasesTheStorageMadeForIt)
{
    // These functions throw before anything is built, so what is expected is a release of the
    // storage without a destructor run.
    m_class->m_defaultConstructor = [](void*, void*) { throw std::runtime_error("no room"); };
    m_class->m_cloner = [](void*, const void*, void*) { throw std::runtime_error("no room"); };
    m_class->m_mover = [](void*, void*, void*) { throw std::runtime_error("no room"); };
    m_class->m_constructors.push_back(new BehaviorMethodImpl(&ConstructWidgetOrThrow, &m_context, "Widget::Constructor"));
    Widget source(5);
    const VQ::BehaviorObject sourceObject(&source, Widget::RTTI_Type());
    int value = 9;
    VQ::BehaviorArgument intArgument;
    intArgument.m_value = &value;
    intArgument.m_typeId = VQ::VqTypeInfo<int>::Uuid();
    // Wrapped in functions so that each call runs inside the EXPECT_THROW of the loop, after the
    // counts are cleared.
    const struct
    {
        const char* m_what;
        std::function<void()> m_run;
    } cases[] = {
        { "Create", [&] { m_class->Create(); } },
        { "CreateWithScope", [&] { m_class->CreateWithScope(); } },
        { "CreateWithScope with arguments",
          [&]
          {
              VQ::BehaviorArgument arguments[] = { intArgument };
              m_class->CreateWithScope(VQStd::span<VQ::BehaviorArgument>(arguments));
          } },
        { "Clone", [&] { m_class->Clone(sourceObject); } },
        { "Move", [&] { m_class->Move(VQ::BehaviorObject(sourceObject)); } },
    };
    for (const auto& c : cases)
    {
        StorageCount::s_allocated = StorageCount::s_released = 0;
        EXPECT_THROW(c.m_run(), std::runtime_error) << c.m_what;
        // One allocation shows that storage was taken before the throw, so the matching release is
        // a real cleanup and not a call refused early.
        EXPECT_EQ(StorageCount::s_allocated, 1) << c.m_what;
        EXPECT_EQ(StorageCount::s_released, 1) << c.m_what << ": the storage made for the object was lost";
    }
    EXPECT_EQ(source.m_value, 5);
    EXPECT_EQ(Widget::s_destroyed, 0);
}

// A scoped object can end after the context that held its class record (a value a script still holds while the
// context is torn down): it must destroy its object and release the storage as the record said, without the record.
TEST_F(BehaviorRecordTest, AScopedObjectOutlivingItsClassRecordStillEndsItsObject)
{
    int value = 4;
    VQ::BehaviorArgument intArgument;
    intArgument.m_value = &value;
    intArgument.m_typeId = VQ::VqTypeInfo<int>::Uuid();
    alignas(Widget) unsigned char storage[2][sizeof(Widget)];
    {
        // Declared outside the block that owns the context, so these objects outlive their record.
        // The storage array is declared before them and outlives them in turn, as two of them are
        // destroyed inside it.
        VQ::BehaviorClass::ScopedBehaviorObject scoped[4];
        {
            auto context = std::make_unique<VQ::BehaviorContext>();
            VQ::BehaviorClass* widgetClass = MakeWidgetClass(*context);
            widgetClass->m_constructors.push_back(new BehaviorMethodImpl(&ConstructWidget, context.get(), "Widget::Constructor"));
            VQ::BehaviorArgument arguments[] = { intArgument };
            // Two objects get storage of their own and two use the caller's. Each assignment swaps
            // with an empty object, so the temporary has nothing to end.
            scoped[0] = widgetClass->CreateWithScope();
            scoped[1] = widgetClass->CreateWithScope(VQStd::span<VQ::BehaviorArgument>(arguments));
            scoped[2] = widgetClass->CreateWithScope(storage[0]);
            scoped[3] = widgetClass->CreateWithScope(storage[1], VQStd::span<VQ::BehaviorArgument>(arguments));
            for (const auto& made : scoped)
            {
                ASSERT_TRUE(made.IsValid());
            }
        }
        EXPECT_EQ(Widget::s_destroyed, 0);
    }
    EXPECT_EQ(Widget::s_destroyed, 4);
    // Four destructors but two releases: the objects at index 2 and 3 lie in the caller's storage.
    EXPECT_EQ(StorageCount::s_allocated, 2);
    EXPECT_EQ(StorageCount::s_released, 2);
}
