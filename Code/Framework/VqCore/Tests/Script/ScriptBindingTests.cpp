/*
 * Checks how reflected C++ classes, methods, properties and events behave when Lua scripts use
 * them: calls and conversions, object ownership, refused input, removed reflection and a closing
 * context. The fixture reflects a common set of small types and binds a script context to them; a
 * test adds what else it needs, runs script text through Execute and reads the outcome back from
 * script globals. Lifetimes are checked by comparing static live counts before and after a
 * collection. A refused call usually lands in the error log while Execute still returns true, so
 * tests look at both. The ticker is a static shared by the tests, so each must leave it without a
 * connected handler.
 */
#include "Common/PoisonFreedMemory.h"
#include "Common/RecordingTrace.h"
#include "ScriptTestUtils.h"

#include <VqCore/EBus/Event.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/ScriptMarshal.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <charconv>
#include <locale.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
    // Each constructor adds one to s_live and the destructor takes one off, so the difference
    // between two readings is the number of counters that came to life and still exist. A new
    // constructor must keep this up, or the ownership tests count wrongly.
    struct Counter
    {
        VQ_RTTI(Counter, "{6A1F3C2E-9B4D-4E7A-8C15-2D3E4F5A6B01}")
        Counter() { ++s_live; }
        explicit Counter(int value)
            : m_value(value)
        {
            ++s_live;
        }
        // Written by hand because a defaulted copy would not be counted while its destructor still
        // is, which would let s_live drift below the real number.
        Counter(const Counter& other)
            : m_value(other.m_value)
        {
            ++s_live;
        }
        // Assignment creates no object, so the default is right here: s_live must not change.
        Counter& operator=(const Counter&) = default;
        virtual ~Counter() { --s_live; }

        int Get() const { return m_value; }
        void Set(int value) { m_value = value; }
        // The result is a float although the stored value is an int, so a script sees the
        // fraction: 9 scaled by 0.5 gives 4.5.
        float Scale(float factor) const { return static_cast<float>(m_value) * factor; }
        bool Equal(const Counter& other) const { return m_value == other.m_value; }
        // Returns a new object by value. In a script this is the result of c + d, an object Lua
        // then owns and has to destroy.
        Counter Add(const Counter& other) const { return Counter(m_value + other.m_value); }

        int m_value = 0;
        static inline int s_live = 0;
    };

    //! A class a script may pass as nil: the call then works on a default-made temporary.
    struct Tally
    {
        VQ_TYPE_INFO(Tally, "{0D1E3C2E-9B4D-4E7A-8C15-2D3E4F5A6B0A}")
        Tally() { ++s_live; }
        Tally(const Tally&) { ++s_live; }
        Tally& operator=(const Tally&) = default;
        ~Tally() { --s_live; }
        static inline int s_live = 0;
    };

    // Bound with value storage, so even a push by reference gives a script a copy. The default of
    // 3 lets a test see that the copy carries the content over.
    struct Plain
    {
        VQ_TYPE_INFO(Plain, "{1B2F3C2E-9B4D-4E7A-8C15-2D3E4F5A6B02}")
        int m_value = 3;
    };

    // Bound with UseClassIndexAllowNil: reading a member it does not have gives nil without a
    // report, where Counter reports an undeclared access.
    struct Silent
    {
        VQ_TYPE_INFO(Silent, "{2C3F3C2E-9B4D-4E7A-8C15-2D3E4F5A6B03}")
        int Get() const { return 1; }
    };

    //! Counters held by value in a container another object exposes.
    struct CounterShelf
    {
        // The initializer list makes three temporaries that are copied into the vector and then
        // destroyed, so a finished shelf adds exactly three to Counter::s_live.
        VQ_TYPE_INFO(CounterShelf, "{6B7A3C2E-9B4D-4E7A-8C15-2D3E4F5A6B07}")
        VQStd::vector<Counter> m_counters{ Counter(21), Counter(22), Counter(23) };
    };

    //! An object exposing an event; scripts connect to it through "Connect".
    struct Ticker
    {
        VQ_TYPE_INFO(Ticker, "{4E5F3C2E-9B4D-4E7A-8C15-2D3E4F5A6B05}")
        VQ::Event<int, VQStd::string> m_ticked;
    };

    struct TickerHandler
    {
        // The live count tells a test whether a connection made a handler at all and whether
        // collecting it in Lua really ended it.
        VQ_TYPE_INFO(TickerHandler, "{5F6A3C2E-9B4D-4E7A-8C15-2D3E4F5A6B06}")
        TickerHandler() { ++s_live; }
        ~TickerHandler() { --s_live; }
        VQ::EventHandler<int, VQStd::string> m_handler;
        static inline int s_live = 0;
    };

    //! The factory a generic event reflection would give: a handler forwarding each signal to the callable.
    VQ::EventHandlerCreationFunctionHolder TickerHandlerFactory(VQ::BehaviorContext& behavior)
    {
        using Callable = VQ::EventHandlerCreationFunctionHolder::Callable;
        // The behavior context is captured by reference and used when a script connects, so it has
        // to outlive the returned factory. The fixture stores the factory in an attribute of that
        // same context.
        return { [&behavior](void* event, const Callable& callable) {
            VQ::BehaviorClass* handlerClass = behavior.FindClassByTypeId(VQ::VqTypeInfo<TickerHandler>::Uuid());
            // The memory comes from the bound class's own allocator, because whoever ends the
            // handler gives it back through that class's Deallocate. The object is therefore built
            // with placement new.
            auto* handler = new (handlerClass->Allocate()) TickerHandler();
            // The callable is captured by value, so the handler holds a copy of its own. When the
            // handler is destroyed that copy goes too, and with it the hold on the script
            // function.
            handler->m_handler = VQ::EventHandler<int, VQStd::string>([callable](int count, VQStd::string name) {
                // The arguments only point at this lambda's own parameters, so they are valid just
                // until it returns. The order must match the event's signature, first the int,
                // then the string.
                VQ::BehaviorArgument arguments[2];
                arguments[0].m_typeId = VQ::VqTypeInfo<int>::Uuid();
                arguments[0].m_value = &count;
                arguments[1].m_typeId = VQ::VqTypeInfo<VQStd::string>::Uuid();
                arguments[1].m_value = &name;
                callable(nullptr, arguments, 2);
            });
            // The void pointer is the object exposing the event, not the event itself, so it is
            // cast to Ticker before m_ticked is picked out.
            handler->m_handler.Connect(static_cast<Ticker*>(event)->m_ticked);
            // The pointer travels with its type id, since the pointer alone would not tell the
            // receiver which bound class the handler belongs to.
            return VQ::BehaviorObject(handler, VQ::VqTypeInfo<TickerHandler>::Uuid());
        } };
    }

    // First of a chain of three, Animal, Dog and Puppy. The bases named in VQ_RTTI are what lets a
    // bound class reach the members of the classes above it.
    struct Animal
    {
        VQ_RTTI(Animal, "{7A8B3C2E-9B4D-4E7A-8C15-2D3E4F5A6B07}")
        virtual ~Animal() = default;
    };

    struct Dog : Animal
    {
        VQ_RTTI(Dog, "{8B9C3C2E-9B4D-4E7A-8C15-2D3E4F5A6B08}", Animal)
    };

    struct Puppy : Dog
    {
        VQ_RTTI(Puppy, "{9CAD3C2E-9B4D-4E7A-8C15-2D3E4F5A6B09}", Dog)
    };

    // Has static lifetime, so it outlives each script context. A handler left connected here would
    // still be called by signals that a later test sends.
    Ticker s_ticker;
    Ticker* GetTicker() { return &s_ticker; }

    // Keeps its value from one test to the next, so a test has to write it before it relies on
    // what it reads.
    int s_global = 0;
    int GetGlobal() { return s_global; }
    void SetGlobal(int value) { s_global = value; }
    int Twice(int value) { return value * 2; }
    // Takes an unsigned 8-bit parameter, so a script number below 0 cannot be represented and has
    // to pass the range check.
    unsigned char Byte(unsigned char value) { return value; }

    // Holds one behavior context and one script context bound to it, fresh for each test. The live
    // counts and the ticker are statics and are not reset, which is why tests mostly compare with
    // a count they took themselves.
    class ScriptBindingTest : public ::testing::Test
    {
    protected:
        ScriptBindingTest()
        {
            // Order matters in this chain: an operator attribute applies to the method just before
            // it, so Equal serves == and Add serves +. Plus takes its second counter by pointer
            // and counts a null one as 0, which lets tests tell a nil argument from a nil object.
            m_behavior.Class<Counter>()
                ->Constructor<int>()
                ->Attribute(VQ::Script::Attributes::DefaultConstructorOverrideIndex, 0)
                ->Method("Get", &Counter::Get)
                ->Method("Set", &Counter::Set)
                ->Method("Scale", &Counter::Scale)
                ->Method("Equal", &Counter::Equal)
                ->Attribute(VQ::Script::Attributes::Operator, VQ::Script::Attributes::OperatorType::Equal)
                ->Method("Add", &Counter::Add)
                ->Attribute(VQ::Script::Attributes::Operator, VQ::Script::Attributes::OperatorType::Add)
                ->Property("Value", &Counter::Get, &Counter::Set)
                ->Method("Plus", +[](const Counter* self, const Counter* other) { return self->m_value + (other ? other->m_value : 0); });
            m_behavior.Class<Plain>()->Attribute(VQ::Script::Attributes::Storage, VQ::Script::Attributes::StorageType::Value);
            m_behavior.Class<Silent>()->Attribute(VQ::Script::Attributes::UseClassIndexAllowNil, true)->Method("Get", &Silent::Get);
            // The factory attribute is what gives a class its Connect function in scripts; Counter
            // has none, and reading Connect on it is reported as undeclared.
            m_behavior.Class<Ticker>()->Attribute(VQ::Script::Attributes::ScriptEventHandlerFactoryAttribute, TickerHandlerFactory(m_behavior));
            m_behavior.Class<TickerHandler>();
            // Kind is a method here but a property in Dog, so a test can see that a nearer member
            // hides a farther one even when it is of another sort. Legs exists only here and has
            // to be found through the derived classes.
            m_behavior.Class<Animal>()
                ->Method("Sound", +[](const Animal*) { return VQStd::string("noise"); })
                ->Method("Legs", +[](const Animal*) { return 4; })
                ->Method("Kind", +[](const Animal*) { return VQStd::string("animal"); });
            m_behavior.Class<Dog>()
                ->Method("Sound", +[](const Dog*) { return VQStd::string("woof"); })
                ->Property("Kind", +[](const Dog*) { return VQStd::string("dog"); }, nullptr);
            m_behavior.Class<Puppy>()->Method("Sound", +[](const Puppy*) { return VQStd::string("yip"); });
            m_behavior.Method("GetTicker", &GetTicker);
            m_behavior.Method("Twice", &Twice);
            m_behavior.Method("Byte", &Byte);
            m_behavior.Property("Global", &GetGlobal, &SetGlobal);
            // Binding picks up everything reflected so far. Reflection added or removed afterwards
            // also reaches the bound context, which many tests use by calling m_behavior.Method
            // before a script.
            m_context.BindTo(&m_behavior);
        }

        // Collects while all members are still whole, so unreferenced Lua-owned objects, such as a
        // handler connected to the static ticker, are gone before the next test starts.
        ~ScriptBindingTest() override { m_context.GarbageCollect(); }

        // Reads a script global as a T. A failed read is recorded as a test failure but does not
        // stop the test: the caller gets T{}, that is 0, false, or a null pointer for const char*.
        template<class T>
        T Global(const char* name)
        {
            T value{};
            EXPECT_TRUE(VqScriptTest::ReadGlobal(m_context, name, value)) << name;
            return value;
        }

        // Members are destroyed in reverse order, so this order is needed: the error log refers to
        // the script context, the script context is bound to the behavior context, and the trace
        // is there before and after them all.
        VqTest::RecordingTrace m_trace;
        VQ::BehaviorContext m_behavior;
        VQ::ScriptContext m_context;
        VqScriptTest::ErrorLog m_errors{ m_context };
    };
} // namespace

TEST_F(ScriptBindingTest, GenericHelpersPushCopiesOfTheirValues)
{
    // A function taking a ScriptDataContext reads its arguments and pushes its results itself. The
    // local counter dies when the helper returns, so a pushed pointer to it would dangle.
    m_behavior.Method("MakeCounter", +[](VQ::ScriptDataContext& dc) {
        const Counter local(7);
        dc.PushResult(local);
    });
    // Taken before the script runs, so the helper's local and any temporaries of the push must
    // cancel out and leave exactly one more counter.
    const int liveBefore = Counter::s_live;
    ASSERT_TRUE(m_context.Execute("made = MakeCounter(); value = made:Get()")) << m_errors.First();
    // The script holds its own counter, not the helper's finished local.
    EXPECT_EQ(Counter::s_live, liveBefore + 1);
    EXPECT_EQ(Global<int>("value"), 7);
    // The global is the only reference to the counter. Without removing it first, the collection
    // would have to keep the object.
    m_context.RemoveGlobal("made");
    m_context.GarbageCollect();
    EXPECT_EQ(Counter::s_live, liveBefore);
}

// A native function is given only a few free stack slots: every pushed result makes room first.
TEST_F(ScriptBindingTest, ANativeFunctionReturnsMoreResultsThanTheStackHeldFree)
{
    // A constexpr constant can be used in the lambda without a capture, which keeps the lambda
    // convertible to a function pointer. Lua guarantees a C function only 20 free slots, so 300
    // results overflow them by far.
    constexpr int Results = 300;
    m_behavior.Method("Many", +[](VQ::ScriptDataContext& dc) {
        for (int result = 0; result < Results; ++result)
        {
            dc.PushResult(result);
        }
    });
    ASSERT_TRUE(m_context.Execute("local r = { Many() }; count = #r; last = r[#r]")) << m_errors.First();
    EXPECT_EQ(Global<int>("count"), Results);
    // Lua numbers the table from 1 while the helper counts from 0, so r[300] holds 299. A lost or
    // shifted result would show here even if the count were right.
    EXPECT_EQ(Global<int>("last"), Results - 1);
}

TEST_F(ScriptBindingTest, ScriptsConstructObjectsAndCallMethodsAndProperties)
{
    // The value of c goes from 5 to 7 through Set and to 9 through the property, so Scale(0.5)
    // gives 4.5. The second counter also holds 9, so == is true for two separate objects and +
    // gives 18.
    ASSERT_TRUE(m_context.Execute(R"(
        local c = Counter(5)
        first = c:Get()
        c:Set(7)
        viaProperty = c.Value
        c.Value = 9
        afterWrite = c:Get()
        scaled = c:Scale(0.5)
        local d = Counter(9)
        same = (c == d)
        local e = c + d
        summed = e:Get()
        text = tostring(c)
    )")) << m_errors.First();
    EXPECT_EQ(Global<int>("first"), 5);
    EXPECT_EQ(Global<int>("viaProperty"), 7);
    EXPECT_EQ(Global<int>("afterWrite"), 9);
    EXPECT_FLOAT_EQ(Global<float>("scaled"), 4.5f);
    EXPECT_TRUE(Global<bool>("same"));
    EXPECT_EQ(Global<int>("summed"), 18);
    const std::string text = Global<const char*>("text");
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    // The address that follows differs from run to run and is left out of the check.
    EXPECT_EQ(text.rfind("LuaUserData (", 0), 0u) << text;
    EXPECT_NE(text.find(":ScriptOwn  Counter"), std::string::npos) << text;
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();

    m_context.RemoveGlobal("text");
    // The counters were locals of a chunk that has ended, so nothing refers to them any more and
    // one full collection can finalize them.
    m_context.GarbageCollect();
    EXPECT_EQ(Counter::s_live, 0); // every object Lua owned was destroyed
}

TEST_F(ScriptBindingTest, GlobalMethodsAndPropertiesGoThroughTheGlobalMembers)
{
    ASSERT_TRUE(m_context.Execute("doubled = Twice(21); Global = 4; readBack = Global"));
    EXPECT_EQ(Global<int>("doubled"), 42);
    // Read on the native side to show that the script's assignment went through SetGlobal and did
    // not just create a Lua global of the same name.
    EXPECT_EQ(s_global, 4);
    EXPECT_EQ(Global<int>("readBack"), 4);
    // Assigning to the name of a bound method is reported but does not raise, so Execute succeeds.
    // The call that follows shows that the method was not replaced.
    EXPECT_TRUE(m_context.Execute("Twice = 3"));
    EXPECT_TRUE(m_errors.Has("Invalid global property 'Twice'!"));
    EXPECT_TRUE(m_context.Execute("stillThere = Twice(1)"));
    EXPECT_EQ(Global<int>("stillThere"), 2);
}

TEST_F(ScriptBindingTest, BadCallsAreReportedWithoutRaising)
{
    struct Case
    {
        const char* m_script;
        const char* m_report;
    };
    // The object counts as parameter 1, so the bad value given to Set is parameter 2, while for
    // the free function Twice it is parameter 1. Dog.Legs names Animal in its report because the
    // method was reflected there.
    const Case cases[] = {
        { "local c = Counter(1); c.Get()", "Not enough arguments for Counter::Get" },
        { "local c = Counter(1); c:Set('abc')", "cannot convert parameter 2 from string to int" },
        { "local c = Counter(1); c:Set({})", "cannot convert parameter 2 from table to int" },
        { "Counter.Get(nil)", "Cannot pass nil as 'this' ptr to member function Counter::Get." },
        { "Counter.Plus(nil, Counter(1))", "Cannot pass nil as 'this' ptr to member function Counter::Plus." },
        { "Dog.Legs(nil)", "Cannot pass nil as 'this' ptr to member function Animal::Legs." },
        { "local c = Counter(1); local x = c.Missing", "Access to undeclared 'Counter:Missing'!" },
        { "local c = Counter(1); c.Get = 3", "Invalid assign to undeclared property or method 'Counter:Get'!" },
        { "local c = Counter(1); c.Nothing = 3", "Assign to undeclared member 'Counter:Nothing'!" },
        { "local c = Counter(1); local x = c[1]", "Invalid index type [], should be string! 'Counter:1'!" },
        { "Twice('x')", "cannot convert parameter 1 from string to int" },
    };
    for (const Case& c : cases)
    {
        m_errors.clear();
        // The script itself must finish: a bad call is written to the log and gives no result, but
        // raises no Lua error.
        EXPECT_TRUE(m_context.Execute(c.m_script)) << c.m_script;
        EXPECT_TRUE(m_errors.Has(c.m_report)) << c.m_script << " -> " << m_errors.First();
    }
    // The last case left a report behind, which would spoil the check that Silent reports nothing.
    m_errors.clear();
    EXPECT_TRUE(m_context.Execute("local s = Silent(); quiet = s.Missing == nil"));
    EXPECT_TRUE(Global<bool>("quiet"));
    EXPECT_TRUE(m_errors.empty());
    // Only the object is refused as nil: a pointer argument after it may be nil.
    EXPECT_TRUE(m_context.Execute("plus = Counter(2):Plus(nil)"));
    // The nil argument arrives as a null pointer, which Plus counts as 0, so the result is 2 + 0.
    EXPECT_EQ(Global<int>("plus"), 2);
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
    // Neither a refused call nor a good one may leave a value on the native stack, or the stack
    // would grow with each mistake a script makes.
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
}

// A temporary made for one argument goes with the call also when a later argument, or the object, refuses it.
TEST_F(ScriptBindingTest, ARefusedCallDestroysTheTemporariesItAlreadyMade)
{
    // With ConstructibleFromNil, a nil passed for a Tally by value becomes a default-made
    // temporary. Keep takes its object by pointer and the second Tally by value, so one call can
    // hold both a refused object and a made temporary.
    m_behavior.Class<Tally>()
        ->Attribute(VQ::Script::Attributes::ConstructibleFromNil, true)
        ->Method("Keep", +[](const Tally* self, Tally) { return self != nullptr; });
    m_behavior.Method("Tallied", +[](Tally, int count) { return count; });
    struct Case
    {
        const char* m_script;
        const char* m_report;
    };
    // A null report marks a call that must succeed. It is the control case: the temporary has to
    // go after a normal call just as after the refused ones.
    const Case cases[] = {
        { "Tallied(nil, 1)", nullptr },
        { "Tallied(nil, {})", "cannot convert parameter 2 from table to int" },
        { "Tally.Keep(nil, nil)", "Cannot pass nil as 'this' ptr to member function Tally::Keep." },
    };
    for (const Case& c : cases)
    {
        m_errors.clear();
        // Taken anew for each case, so a temporary leaked by one script is not also blamed on the
        // next.
        const int live = Tally::s_live;
        EXPECT_TRUE(m_context.Execute(c.m_script)) << c.m_script;
        if (c.m_report)
        {
            EXPECT_TRUE(m_errors.Has(c.m_report)) << c.m_script << " -> " << m_errors.First();
        }
        else
        {
            EXPECT_TRUE(m_errors.empty()) << c.m_script << " -> " << m_errors.First();
        }
        EXPECT_EQ(Tally::s_live, live) << c.m_script;
    }
}

TEST_F(ScriptBindingTest, ArgumentsAreRangeCheckedOnTheWayIn)
{
    // The value is reported but still converted, and the call goes on: -1 taken modulo 256 is 255.
    ASSERT_TRUE(m_context.Execute("byte = Byte(-1)"));
    EXPECT_EQ(Global<int>("byte"), 255);
    int negative = 0;
    for (const auto& report : m_trace.Reports())
    {
        // Each comparison adds 1 when the report is one of the two expected messages. The total of
        // 2 means that the sign check and the lower limit check both spoke up, and no more than
        // that.
        negative += report.m_message == "unsigned expected, got negative" || report.m_message == "number was too small for numerical limits";
    }
    EXPECT_EQ(negative, 2);
}

TEST_F(ScriptBindingTest, NativeObjectsKeepOneUserdataAndValueTypesAreCopied)
{
    // The function uses rawequal, which compares the userdata themselves. An ordinary == would
    // call the bound Equal and be true for two different userdata with equal values.
    ASSERT_TRUE(m_context.Execute("function same(a, b) return rawequal(a, b) end"));
    Counter native(3);
    VQ::ScriptDataContext dc;
    ASSERT_TRUE(m_context.Call("same", dc));
    // The same address is pushed twice by reference. Both pushes must find the one userdata
    // already standing for that object.
    dc.PushArg(&native);
    dc.PushArg(&native);
    ASSERT_TRUE(dc.CallExecute());
    bool same = false;
    ASSERT_TRUE(dc.ReadValue(0, same));
    EXPECT_TRUE(same);
    dc.Reset();

    Plain plain;
    lua_State* l = m_context.NativeContext();
    for (int i = 0; i < 2; ++i)
    {
        // ByReference is asked for on purpose: Plain has value storage, and that wins, so each
        // round leaves a separate copy on the stack.
        VQ::Internal::RegisteredObjectToLua(
            l, &plain, VQ::VqTypeInfo<Plain>::Uuid(), VQ::ObjectToLua::ByReference, VQ::AcquisitionOnPush::NoChange);
    }
    EXPECT_FALSE(lua_rawequal(l, -1, -2));
    auto* first = static_cast<Plain*>(VQ::Internal::LuaClassFromStack(l, -2, VQ::VqTypeInfo<Plain>::Uuid()));
    auto* second = static_cast<Plain*>(VQ::Internal::LuaClassFromStack(l, -1, VQ::VqTypeInfo<Plain>::Uuid()));
    ASSERT_TRUE(first && second);
    // Three different addresses are wanted: the native object and one for each copy. Sharing any
    // of them would let a script change an object it was meant to have a copy of.
    EXPECT_NE(first, &plain);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->m_value, 3);
    // Drops both copies. The stack has to be empty again before the context is used for further
    // calls.
    lua_settop(l, 0);

    // A runtime-owned object is only forgotten when collected.
    ASSERT_TRUE(m_context.Execute("kept = Counter(4); kept:ReleaseOwnership(kept)"));
    ASSERT_TRUE(m_context.FindGlobal("kept", dc));
    Counter* kept = nullptr;
    // Only the address is read, no copy is made, so the test can look at the very object that Lua
    // has let go of.
    ASSERT_TRUE(dc.ReadValue(0, kept));
    dc.Reset();
    const int live = Counter::s_live;
    m_context.RemoveGlobal("kept");
    m_context.GarbageCollect();
    EXPECT_EQ(Counter::s_live, live);
    // Reading the value after the collection shows that the object itself survived, not only that
    // the count stayed the same.
    EXPECT_EQ(kept->m_value, 4);
    // After the release no finalizer destroys this counter, so the test has to end it.
    delete kept;
}

// A construction the constructor refuses frees its storage; a native object made there afterwards is a new object
// to scripts, not the refused one.
TEST_F(ScriptBindingTest, AnObjectMadeWhereARefusedConstructionWasIsPushedAsItself)
{
    // One fixed block makes the refused object and the later native one share an address, which a
    // real allocator gives only by chance. It is static so that the lambdas can use it without a
    // capture.
    alignas(Counter) static unsigned char storage[sizeof(Counter)];
    VQ::BehaviorClass* counterClass = m_behavior.FindClassByTypeId(Counter::RTTI_Type());
    ASSERT_NE(counterClass, nullptr);
    // Each allocation returns the same block, so at most one counter may live there at a time. The
    // script below keeps to this because its construction is refused.
    counterClass->m_allocate = [](void*) -> void* { return storage; };
    // The block is not heap memory, so giving it back must do nothing.
    counterClass->m_deallocate = [](void*, void*) {};
    m_behavior.Method("MadeInPlace", +[]() { return reinterpret_cast<Counter*>(storage); });

    ASSERT_TRUE(m_context.Execute("refused = Counter('abc')"));
    EXPECT_TRUE(m_errors.Has("cannot convert parameter 2 from string to int")) << m_errors.First();
    m_errors.clear();
    // Built where the refused construction had been. If the context still remembered that address,
    // the push from MadeInPlace would find the old userdata, and Get would not give 42.
    Counter* native = new (storage) Counter(42);
    ASSERT_TRUE(m_context.Execute("value = MadeInPlace():Get()"));
    EXPECT_EQ(Global<int>("value"), 42);
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
    // Only the destructor is called, since there is no storage to free. It also brings
    // Counter::s_live back for the tests that follow.
    native->~Counter();
}

TEST_F(ScriptBindingTest, ValueClassesThatCannotBeCopiedOrAreOverAlignedStayUnbound)
{
    // Aligned to 32 bytes, above the 16 that the binding supports for objects stored inside a
    // userdata. The class must be refused with an error rather than bound with too little
    // alignment.
    struct alignas(32) Wide
    {
        VQ_TYPE_INFO(Wide, "{3D4F3C2E-9B4D-4E7A-8C15-2D3E4F5A6B04}")
        float m_lanes[8] = {};
    };
    m_behavior.Class<Wide>()->Attribute(VQ::Script::Attributes::Storage, VQ::Script::Attributes::StorageType::Value);
    EXPECT_FALSE(m_context.ExistsGlobal("Wide"));
    int alignmentErrors = 0;
    for (const auto& report : m_trace.Reports())
    {
        alignmentErrors += report.m_kind == "error" && report.m_message.find("which is more than maximum support of 16 bytes") != std::string::npos;
    }
    // Exactly one error is expected: a refusal that is silent, or repeated for the same class,
    // fails here. Plain, which has the same storage but a normal alignment, stays bound.
    EXPECT_EQ(alignmentErrors, 1);
    EXPECT_TRUE(m_context.ExistsGlobal("Plain"));

    // While remove mode is on, the same Class call that reflects a type takes it away. Switching
    // the mode off again matters, since later reflection would otherwise remove too.
    m_behavior.EnableRemoveReflection();
    m_behavior.Class<Plain>();
    m_behavior.DisableRemoveReflection();
    EXPECT_FALSE(m_context.ExistsGlobal("Plain"));
}

// Reflection removed while scripts still hold what it made: the objects, the class table and the
// bound methods outlive the records they were made from.
TEST_F(ScriptBindingTest, ObjectsAndMethodsOfARemovedClassOutliveItSafely)
{
    // Declared first, so it is in force from before the removal until the script's last references
    // have been collected.
    const VqTest::ScopedFreedMemoryPoison poison;
    const int liveBefore = Counter::s_live;
    // A method of another record that takes the class, bound while the class was there.
    m_behavior.Method("Describe", +[](const Counter* counter) { return counter ? counter->m_value : -1; });
    // Keeps each way to the class that a script can hold on to: the object, the bound method as a
    // plain function, and the class table. Describe belongs to another record and has Counter only
    // as a parameter.
    ASSERT_TRUE(m_context.Execute("kept = Counter(5); get = kept.Get; CounterTable = Counter; before = Describe(kept)")) << m_errors.First();
    EXPECT_EQ(Global<int>("before"), 5);
    m_behavior.EnableRemoveReflection();
    m_behavior.Class<Counter>();
    m_behavior.DisableRemoveReflection();
    EXPECT_FALSE(m_context.ExistsGlobal("Counter"));

    m_errors.clear();
    ASSERT_TRUE(m_context.Execute("text = tostring(kept)")) << m_errors.First();
    const std::string text = Global<const char*>("text");
    // The class name is still there after the record is gone, so a kept object can be printed
    // although it can no longer be used.
    EXPECT_NE(text.find(" Counter"), std::string::npos) << text;
    for (const char* use : { "viaStale = get(kept)", "viaMember = kept:Get()", "made = CounterTable(1)", "sum = kept + kept", "described = Describe(kept)" })
    {
        // The result of Execute is left alone on purpose. What counts is that each use is
        // reported, whether or not the script ran to its end.
        m_context.Execute(use);
        EXPECT_FALSE(m_errors.empty()) << use;
        m_errors.clear();
    }
    EXPECT_FALSE(m_context.ExistsGlobal("viaStale"));
    EXPECT_FALSE(m_context.ExistsGlobal("made"));
    EXPECT_FALSE(m_context.ExistsGlobal("described"));
    // Two collections are needed because Lua keeps an object with a finalizer through the cycle
    // that finalizes it, so what it refers to may be freed only in the next. The count then shows
    // that the kept counter was still destroyed after its class was removed.
    ASSERT_TRUE(m_context.Execute("kept = nil; get = nil; CounterTable = nil; collectgarbage(); collectgarbage()")) << m_errors.First();
    EXPECT_EQ(Counter::s_live, liveBefore);
}

TEST_F(ScriptBindingTest, RemovedGlobalMethodsAndPropertiesAreNoLongerCallable)
{
    const VqTest::ScopedFreedMemoryPoison poison;
    // The lower-case twice keeps the bound function itself, so it stays callable from the script
    // after the global Twice has gone.
    ASSERT_TRUE(m_context.Execute("twice = Twice; before = Twice(4)")) << m_errors.First();
    EXPECT_EQ(Global<int>("before"), 8);
    m_behavior.EnableRemoveReflection();
    // In remove mode these calls look like the original registrations but take the method and the
    // property out again.
    m_behavior.Method("Twice", &Twice);
    m_behavior.Property("Global", &GetGlobal, &SetGlobal);
    m_behavior.DisableRemoveReflection();

    m_errors.clear();
    // Tries the removed name, the function kept from before, and the removed property. None of
    // them may reach the native code any longer or leave a result behind.
    for (const char* use : { "direct = Twice(4)", "kept = twice(4)", "read = Global" })
    {
        m_context.Execute(use);
        EXPECT_FALSE(m_errors.empty()) << use;
        m_errors.clear();
    }
    EXPECT_FALSE(m_context.ExistsGlobal("direct"));
    EXPECT_FALSE(m_context.ExistsGlobal("kept"));
    EXPECT_FALSE(m_context.ExistsGlobal("read"));
    // The name is free again: an ordinary global takes it.
    ASSERT_TRUE(m_context.Execute("Global = 3; after = Global")) << m_errors.First();
    EXPECT_EQ(Global<int>("after"), 3);
}

// Related types are often given ids that differ only in their last bytes.
TEST_F(ScriptBindingTest, ClassesWhoseIdsShareTheirFirstHalfKeepTheirOwnMembers)
{
    // This id and the one of Hours differ only in the last digit, 21 against 22. A look-up using
    // just the first half would take both for the same class.
    struct Minutes
    {
        VQ_TYPE_INFO(Minutes, "{5E0A7C31-2B9D-4F16-8A42-6C1D3E5F7A21}")
        int m_count = 2;
    };
    struct Hours
    {
        VQ_TYPE_INFO(Hours, "{5E0A7C31-2B9D-4F16-8A42-6C1D3E5F7A22}")
        int m_count = 3;
    };
    m_behavior.Class<Minutes>()->Method("Count", +[](const Minutes* minutes) { return minutes->m_count; });
    // The factor of 100 tells the two methods apart: an Hours object gives 300 through its own
    // Count, but would give 3 if it ended up with the one from Minutes.
    m_behavior.Class<Hours>()->Method("Count", +[](const Hours* hours) { return hours->m_count * 100; });
    // Made by native code, each object is pushed by its type id.
    m_behavior.Method("MakeMinutes", +[]() { return Minutes{}; });
    m_behavior.Method("MakeHours", +[]() { return Hours{}; });
    ASSERT_TRUE(m_context.Execute("local m = MakeMinutes(); minutes = m:Count(); minutesText = tostring(m)\n"
                                  "local h = MakeHours(); hours = h:Count(); hoursText = tostring(h)")) << m_errors.First();
    EXPECT_EQ(Global<int>("minutes"), 2);
    EXPECT_EQ(Global<int>("hours"), 300);
    EXPECT_NE(std::string(Global<const char*>("minutesText")).find(" Minutes"), std::string::npos);
    EXPECT_NE(std::string(Global<const char*>("hoursText")).find(" Hours"), std::string::npos);
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
}

// Called with nothing, the ownership switches have nothing to hand back: not a value from below their own
// arguments, which is the function itself.
TEST_F(ScriptBindingTest, OwnershipSwitchesCalledWithNothingAnswerNothing)
{
    for (const char* call : { "Counter.AcquireOwnership()", "Counter.ReleaseOwnership()" })
    {
        // select('#') counts the results, so an empty list is told apart from a single nil. The
        // extra parentheses cut the call to one value, because type raises an error when it gets
        // no argument at all.
        ASSERT_TRUE(m_context.Execute((std::string("count = select('#', ") + call + ") kind = type((" + call + "))").c_str()))
            << m_errors.First();
        EXPECT_EQ(Global<int>("count"), 0) << call;
        EXPECT_STREQ(Global<const char*>("kind"), "nil") << call;
    }
    ASSERT_TRUE(m_context.Execute("kind = type(Counter.AcquireOwnership(5))"));
    EXPECT_STREQ(Global<const char*>("kind"), "number") << "any other argument is handed back";
}

TEST_F(ScriptBindingTest, ACopyHeldInsideItsUserdataKeepsItsOwnershipWhateverTheScriptAsks)
{
    // The copy lives in the userdata's own memory: freeing it as Lua-owned, or never destroying it as
    // runtime-owned, would both be wrong, whichever side asks.
    struct Case
    {
        const char* m_script;
        bool (*m_native)(lua_State*);
    };
    // The first two cases ask from the script, the other three from native code, where each call
    // must also return false. A case fills in one of the two members and leaves the other null.
    const Case cases[] = {
        { "copy:ReleaseOwnership(copy)", nullptr },
        { "copy:AcquireOwnership(copy)", nullptr },
        { nullptr, [](lua_State* l) { return VQ::Internal::LuaReleaseClassOwnership(l, -1, false); } },
        { nullptr, [](lua_State* l) { return VQ::Internal::LuaReleaseClassOwnership(l, -1, true); } },
        { nullptr, [](lua_State* l) { return VQ::Internal::LuaAcquireClassOwnership(l, -1); } },
    };
    lua_State* l = m_context.NativeContext();
    for (const Case& c : cases)
    {
        const int live = Counter::s_live;
        {
            // The inner block ends the original before the counts are checked, so the one extra
            // counter can only be the script's copy.
            Counter original(7);
            VQ::Internal::RegisteredObjectToLua(
                l, &original, VQ::VqTypeInfo<Counter>::Uuid(), VQ::ObjectToLua::ByValue, VQ::AcquisitionOnPush::NoChange);
            if (c.m_native)
            {
                // Runs while the copy is still on top of the stack, as index -1 requires;
                // lua_setglobal below then takes it off.
                EXPECT_FALSE(c.m_native(l));
            }
            lua_setglobal(l, "copy");
        }
        if (c.m_script)
        {
            EXPECT_TRUE(m_context.Execute(c.m_script)) << c.m_script;
        }
        EXPECT_TRUE(m_context.Execute("value = copy:Get()"));
        // Shows that the copy is still attached to its userdata, also after the native release
        // that was asked to clear it.
        EXPECT_EQ(Global<int>("value"), 7);
        EXPECT_EQ(Counter::s_live, live + 1);
        m_context.RemoveGlobal("copy");
        m_context.GarbageCollect();
        // The copy must be destroyed exactly once. A count that is too high means it was
        // forgotten, one that is too low means it was destroyed twice.
        EXPECT_EQ(Counter::s_live, live) << (c.m_script ? c.m_script : "from native code");
    }
}

TEST_F(ScriptBindingTest, AnElementKeepsTheContainerItWasReadFromAlive)
{
    // An element read from a container points into the container's storage: as long as the script keeps the
    // element, the container (and the object that exposes it) must stay. The filler takes the freed memory.
    m_behavior.Method("MakeCounters", +[](int first) {
        return VQStd::vector<Counter>{ Counter(first), Counter(first + 1), Counter(first + 2) };
    });
    // The getter returns a reference, so the script gets the vector inside the shelf and not a
    // copy. An element read from it therefore depends on the shelf staying alive.
    m_behavior.Class<CounterShelf>()->Property(
        "Counters", +[](CounterShelf* shelf) -> VQStd::vector<Counter>& { return shelf->m_counters; }, nullptr);
    // Indexing and At count from 1, so [1] gives 21 and At(2) gives 22, while Back gives the last,
    // 23. The container is a temporary each time: the script keeps only the element.
    const std::pair<const char*, int> reads[] = {
        { "MakeCounters(21)[1]", 21 },
        { "MakeCounters(21):At(2)", 22 },
        { "MakeCounters(21):Back()", 23 },
        { "CounterShelf().Counters[1]", 21 },
    };
    for (const auto& [read, expected] : reads)
    {
        const int live = Counter::s_live;
        // After the collections, 64 containers of counters from 900 upwards are made to reuse any
        // memory that was freed too early. An element left dangling would then most likely read a
        // value near 900.
        const std::string script = std::string("kept = ") + read + R"(
            collectgarbage() collectgarbage()
            local filler = {}
            for i = 1, 64 do filler[i] = MakeCounters(900) end
            value = kept:Get()
        )";
        ASSERT_TRUE(m_context.Execute(script.c_str())) << m_errors.First();
        m_context.GarbageCollect();
        EXPECT_EQ(Global<int>("value"), expected) << read;
        // One kept element holds its whole container, so all three counters are alive and not just
        // one. The fillers are already gone, collected just before.
        EXPECT_EQ(Counter::s_live, live + 3) << read;
        m_context.RemoveGlobal("kept");
        m_context.GarbageCollect();
        EXPECT_EQ(Counter::s_live, live) << read;
    }
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
}

TEST_F(ScriptBindingTest, ClosingAContextDestroysTheObjectsLuaOwns)
{
    const int live = Counter::s_live;
    {
        // A second context bound to the same behavior context. It is closed at the end of the
        // block, while the fixture's own context stays open.
        VQ::ScriptContext context;
        context.BindTo(&m_behavior);
        // The global still refers to both counters when the context closes, so only the closing of
        // the state can destroy them, not an ordinary collection.
        ASSERT_TRUE(context.Execute("kept = { Counter(1), Counter(2) }"));
        EXPECT_EQ(Counter::s_live, live + 2);
    }
    EXPECT_EQ(Counter::s_live, live);
}

// Closing the state runs the finalizers scripts set, and one may still call a bound method on an
// object that is not collected yet: the method's caller must outlive them.
TEST_F(ScriptBindingTest, AFinalizerRunningAsTheContextClosesMayCallABoundMethod)
{
    // Static so that the captureless C function can write to it. It is set to 0 again below
    // because it would keep its value if the test ran twice in one process.
    static int s_seen = 0;
    s_seen = 0;
    const int live = Counter::s_live;
    {
        // Declared before the context, so it is destroyed after it and covers the whole closing of
        // the state.
        VqTest::ScopedFreedMemoryPoison poison;
        VQ::ScriptContext context;
        context.BindTo(&m_behavior);
        lua_pushcfunction(context.NativeContext(), [](lua_State* l) {
            s_seen = static_cast<int>(lua_tointeger(l, 1));
            return 0;
        });
        VQ::Internal::vqlua_setglobal(context.NativeContext(), "mark");
        // The finalizer goes through both ways into the class, the method and the property, so a
        // complete run passes 7 + 7 = 14 to mark. Anything that failed on the way would leave
        // s_seen at 0.
        ASSERT_TRUE(context.Execute("counter = Counter(7) keep = setmetatable({}, { __gc = function() mark(counter:Get() + counter.Value) end })"));
    }
    EXPECT_EQ(s_seen, 14) << "the finalizer ran to its end";
    EXPECT_EQ(Counter::s_live, live);
}

// Lua finalizes nothing made while its state closes: an object a finalizer constructs then would
// never be destroyed, so the construction is refused.
TEST_F(ScriptBindingTest, AFinalizerRunningAsTheContextClosesMakesNoObject)
{
    const int live = Counter::s_live;
    {
        VQ::ScriptContext context;
        context.BindTo(&m_behavior);
        // The table sits in a global, so its finalizer does not run until the state closes, and
        // the construction is first tried at that point.
        ASSERT_TRUE(context.Execute("keep = setmetatable({}, { __gc = function() made = Counter(1) end })"));
    }
    EXPECT_EQ(Counter::s_live, live) << "an object outlived the closed state";
    // The refusal is looked up in the trace because the context that gave it is closed by now, and
    // the fixture's error log belongs to another context.
    const std::vector<std::string> warnings = m_trace.Warnings();
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Script: An object cannot be made while its script context closes."), warnings.end())
        << ::testing::PrintToString(warnings);
}

TEST_F(ScriptBindingTest, ConnectForwardsEventsToTheFunctionUntilLuaCollectsTheHandler)
{
    // The watch table has weak values, so it shows whether onTick is alive without keeping it
    // alive. As onTick is a local, the handler holds the only strong reference once the chunk
    // ends. It counts the call before it raises, so a failing call is counted too.
    ASSERT_TRUE(m_context.Execute(R"(
        calls = 0
        local function onTick(count, name)
            calls = calls + 1; seenCount = count; seenName = name
            if count < 0 then error("negative tick") end
        end
        watch = setmetatable({ onTick }, { __mode = "v" })
        handler = GetTicker():Connect(onTick)
        ownership = tostring(handler)
    )")) << m_errors.First();
    EXPECT_EQ(TickerHandler::s_live, 1);
    // The handler was made by native code but must show as owned by the script, since collecting
    // it is what ends the connection.
    EXPECT_NE(VqScriptTest::GlobalText(m_context, "ownership").find(":ScriptOwn  TickerHandler"), std::string::npos);

    s_ticker.m_ticked.Signal(3, "tick");
    EXPECT_EQ(Global<int>("calls"), 1);
    EXPECT_EQ(Global<int>("seenCount"), 3);
    EXPECT_EQ(VqScriptTest::GlobalText(m_context, "seenName"), "tick");

    // A failing function is reported and the event goes on.
    s_ticker.m_ticked.Signal(-1, "bad");
    EXPECT_TRUE(m_errors.Has("negative tick")) << m_errors.First();
    EXPECT_EQ(Global<int>("calls"), 2);
    // A failed callback must clean up as well: an error message left on the stack would stay there
    // for each failing event.
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);

    // The handler's reference keeps the function alive while the handler lives.
    m_context.GarbageCollect();
    ASSERT_TRUE(m_context.Execute("alive = watch[1] ~= nil"));
    EXPECT_TRUE(Global<bool>("alive"));

    // From here nothing in the script refers to the handler. The first collection can finalize it,
    // which drops its hold on onTick; the function was still in use during that cycle, so it may
    // take the second one to free it.
    m_context.RemoveGlobal("handler");
    m_context.GarbageCollect();
    m_context.GarbageCollect();
    EXPECT_EQ(TickerHandler::s_live, 0);
    EXPECT_FALSE(s_ticker.m_ticked.HasHandlerConnected());
    // With no handler connected this reaches nobody, so the number of calls stays at 2.
    s_ticker.m_ticked.Signal(5, "late");
    EXPECT_EQ(Global<int>("calls"), 2);
    // Every copy of the callable is gone, so the function's reference is released.
    ASSERT_TRUE(m_context.Execute("alive = watch[1] ~= nil"));
    EXPECT_FALSE(Global<bool>("alive"));
}

TEST_F(ScriptBindingTest, ConnectRefusesWrongArgumentsWithoutRaising)
{
    struct Case
    {
        const char* m_script;
        const char* m_report;
    };
    // The second case calls Connect through the class table, with a number where the object should
    // be. Each case counts the results, because a refused Connect must give none at all rather
    // than a nil.
    const Case cases[] = {
        { "results = select('#', GetTicker():Connect('not a function'))",
            "2nd argument to ConnectToExposedEvent is not a function (lambda need to get around atypically routed arguments)" },
        { "results = select('#', Ticker.Connect(5, function() end))", "1st argument to ConnectToExposedEvent is not userdata" },
    };
    for (const Case& c : cases)
    {
        m_errors.clear();
        ASSERT_TRUE(m_context.Execute(c.m_script)) << c.m_script << " -> " << m_errors.First();
        EXPECT_TRUE(m_errors.Has(c.m_report)) << c.m_script << " -> " << m_errors.First();
        EXPECT_EQ(Global<int>("results"), 0) << c.m_script;
    }
    // Refusal has to come before the factory runs, or a handler would be left that no script
    // refers to.
    EXPECT_EQ(TickerHandler::s_live, 0);
    // Only classes with the factory attribute can be connected to.
    m_errors.clear();
    ASSERT_TRUE(m_context.Execute("local c = Counter(1); missing = c.Connect == nil"));
    EXPECT_TRUE(Global<bool>("missing"));
    EXPECT_TRUE(m_errors.Has("Access to undeclared 'Counter:Connect'!"));
}

// A class's own member of a name hides the bases' members of that name, the nearer base the farther one; what
// only a base has is still reached through the derived class.
TEST_F(ScriptBindingTest, AClassesOwnMembersHideThoseOfItsBases)
{
    // Kind is read without a call, which works only if the property in Dog wins over the method of
    // the same name in Animal; otherwise the value would be a function and not text.
    ASSERT_TRUE(m_context.Execute(R"(
        local animal, dog, puppy = Animal(), Dog(), Puppy()
        animalSound, dogSound, puppySound = animal:Sound(), dog:Sound(), puppy:Sound()
        dogLegs, puppyLegs = dog:Legs(), puppy:Legs()
        dogKind, puppyKind = dog.Kind, puppy.Kind
    )")) << m_errors.First();
    struct Case
    {
        const char* global;
        const char* expected;
    };
    const Case cases[] = {
        { "animalSound", "noise" }, { "dogSound", "woof" }, { "puppySound", "yip" }, { "dogKind", "dog" }, { "puppyKind", "dog" },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VqScriptTest::GlobalText(m_context, c.global), c.expected) << c.global;
    }
    EXPECT_EQ(Global<int>("dogLegs"), 4);
    EXPECT_EQ(Global<int>("puppyLegs"), 4);
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
}

// A native function called from a script calls back into the script through its own window, and the script calls
// it again from there: every level reads its own arguments and returns its own results.
TEST_F(ScriptBindingTest, ANativeFunctionCallsBackIntoTheScriptThatCallsItAgain)
{
    // Argument 0 is the function to call and argument 1 the number to hand it. Each level uses two
    // windows, dc for its own caller and call for the function it calls.
    m_behavior.Method("Apply", +[](VQ::ScriptDataContext& dc) {
        int depth = -1;
        VQ::ScriptDataContext call;
        if (!dc.ReadArg(1, depth) || !dc.Call(0, call))
        {
            return;
        }
        call.PushArg(depth);
        // Stands for a failed inner call. It is far from any right sum, so a failure at one level
        // makes the total plainly wrong.
        int result = -100;
        if (call.CallExecute())
        {
            call.ReadValue(0, result);
        }
        // The inner window is closed before results are pushed to the caller, so nothing of the
        // inner call is left among them.
        call.Reset();
        dc.PushResult(result);
        dc.PushResult(depth);
    });
    ASSERT_TRUE(m_context.Execute("function f(n) if n == 0 then return 0 end; local r, d = Apply(f, n - 1); return r + d + 1 end; "
                                  "total, last = Apply(f, 4)"))
        << m_errors.First();
    // f(0) gives 0, and each level adds the inner result, the depth and 1: f(1) = 0 + 0 + 1 = 1,
    // f(2) = 1 + 1 + 1 = 3, f(3) = 3 + 2 + 1 = 6, f(4) = 6 + 3 + 1 = 10.
    EXPECT_EQ(Global<int>("total"), 1 + 2 + 3 + 4);
    EXPECT_EQ(Global<int>("last"), 4);
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
    EXPECT_TRUE(m_errors.empty());
}

// An error raised inside a member look-up or assignment (by a key's __tostring in the report of a bad key, or by an
// index function a script put into the class's metatable) reaches the script's pcall, and the thread has the
// locale it had before: the look-up's own switch to the "C" locale ends with it.
TEST_F(ScriptBindingTest, AnErrorRaisedInsideAMemberLookUpGivesTheThreadItsLocaleBack)
{
    // A locale object of the test's own, so that comparing handles tells at once whether the
    // thread is back on it. The previous one is kept in before for the end of the test.
    const locale_t own = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    ASSERT_NE(own, static_cast<locale_t>(0));
    const locale_t before = uselocale(own);
    // The first three use a table as key whose __tostring raises or returns something that is not
    // a string, which Lua treats as an error too. The last two put a raising function into the
    // metatable with rawset and take it out again afterwards, since the metatable serves all
    // counters.
    const char* const scripts[] = {
        "local c = Counter(1); ok, message = pcall(function() return c[setmetatable({}, { __tostring = function() error('bad key') end })] end)",
        "local c = Counter(1); ok, message = pcall(function() c[setmetatable({}, { __tostring = function() error('bad key') end })] = 1 end)",
        "local c = Counter(1); ok, message = pcall(function() return c[setmetatable({}, { __tostring = function() return {} end })] end)",
        "local c = Counter(1); rawset(getmetatable(c), '__VQ_Index', function() error('bad index') end); "
        "ok, message = pcall(function() return c[1] end); rawset(getmetatable(c), '__VQ_Index', nil)",
        "local c = Counter(1); rawset(getmetatable(c), '__VQ_NewIndex', function() error('bad index') end); "
        "ok, message = pcall(function() c[1] = 2 end); rawset(getmetatable(c), '__VQ_NewIndex', nil)",
    };
    for (const char* script : scripts)
    {
        EXPECT_TRUE(m_context.Execute(script)) << script << " -> " << m_errors.First();
        EXPECT_FALSE(Global<bool>("ok")) << script;
        EXPECT_FALSE(VqScriptTest::GlobalText(m_context, "message").empty()) << script;
        // Passing 0 only asks for the thread's current locale and changes nothing.
        EXPECT_EQ(uselocale(static_cast<locale_t>(0)), own) << script;
        // Set again by hand, so that one failing script does not make the ones after it fail as
        // well.
        uselocale(own);
    }
    // The context goes on: look-ups still answer, and still under their own locale.
    EXPECT_TRUE(m_context.Execute("value = Counter(7).Value")) << m_errors.First();
    EXPECT_EQ(Global<int>("value"), 7);
    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), own);
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
    // The thread must leave this locale before it is freed: freeing one that is still in use is
    // undefined behavior.
    uselocale(before);
    freelocale(own);
}

namespace
{
    template<class T>
    VQStd::string DecimalText(T value)
    {
        // to_chars writes no terminator. The zeroed buffer and the length reduced by one make sure
        // that one follows; the longest 64-bit text, with its sign, takes 20 characters.
        char text[32] = {};
        std::to_chars(text, text + sizeof(text) - 1, value);
        return text;
    }
} // namespace

// A script's integer reaches a 64-bit parameter as the same integer, also beyond 2^53 where a double has no room.
TEST_F(ScriptBindingTest, AScriptsIntegerReachesAWideParameterExactly)
{
    m_behavior.Method("Text64", +[](VQ::s64 value) { return DecimalText(value); });
    m_behavior.Method("TextU64", +[](VQ::u64 value) { return DecimalText(value); });
    struct Case
    {
        const char* m_call;
        const char* m_text;
    };
    // 9007199254740993 is 2^53 + 1, which a double would round to a number ending in 992. The last
    // case gives a float on purpose: 2^53 itself is exact and must still be accepted.
    const Case cases[] = {
        { "Text64(9007199254740993)", "9007199254740993" },
        { "Text64(math.maxinteger)", "9223372036854775807" },
        { "Text64(math.mininteger)", "-9223372036854775808" },
        { "TextU64(math.maxinteger)", "9223372036854775807" },
        { "Text64(2.0^53)", "9007199254740992" },
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(m_context.Execute((std::string("text = ") + c.m_call).c_str())) << c.m_call << " -> " << m_errors.First();
        EXPECT_EQ(VqScriptTest::GlobalText(m_context, "text"), c.m_text) << c.m_call;
    }
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
}

// A fixed-capacity text argument keeps its own text while its call runs script code that passes texts of its own,
// and a text longer than the capacity is refused rather than handed over cut or empty.
TEST_F(ScriptBindingTest, AFixedTextArgumentKeepsItsTextWhileItsCallRunsTheScript)
{
    using FixedString = VQStd::basic_fixed_string<char, 1024>;
    m_behavior.Method("Hold", +[](const FixedString& text) {
        // The signal runs the connected script function in the middle of this call, while text is
        // still needed. If argument texts shared one buffer, the texts passed to Length would
        // overwrite it before it is returned.
        s_ticker.m_ticked.Signal(1, "tick");
        return VQStd::string(text.c_str());
    });
    m_behavior.Method("Length", +[](const FixedString& text) { return static_cast<int>(text.size()); });
    // The handler passes nine other texts for each signal. 1024 characters fill the capacity
    // exactly and are accepted, 1025 are one too many, so that call is refused and long stays nil.
    ASSERT_TRUE(m_context.Execute(R"(
        handler = GetTicker():Connect(function() for i = 1, 9 do Length("other " .. i) end end)
        held = Hold("mine")
        full = Length(string.rep("x", 1024))
        long = Length(string.rep("x", 1025))
    )")) << m_errors.First();
    EXPECT_EQ(VqScriptTest::GlobalText(m_context, "held"), "mine");
    EXPECT_EQ(Global<int>("full"), 1024);
    EXPECT_TRUE(m_errors.Has("Lua failed to call method: cannot convert parameter 1 from")) << m_errors.First();
    ASSERT_TRUE(m_context.Execute("longIsNil = long == nil"));
    EXPECT_TRUE(Global<bool>("longIsNil"));
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
    // Without this global the handler can be collected when the fixture ends, which disconnects it
    // from the static ticker.
    m_context.RemoveGlobal("handler");
}

// A handler whose ownership the script released is the native side's to keep, and may outlive the context that
// made it: its events and its end then touch nothing of the closed context.
TEST_F(ScriptBindingTest, AHandlerTheScriptLetGoOfOutlivesItsContextSafely)
{
    const VqTest::ScopedFreedMemoryPoison poison;
    // Looked up now because the handler's memory has to go back to this class at the end, when the
    // context that made it is closed.
    VQ::BehaviorClass* handlerClass = m_behavior.FindClassByTypeId(VQ::VqTypeInfo<TickerHandler>::Uuid());
    ASSERT_NE(handlerClass, nullptr);
    TickerHandler* kept = nullptr;
    {
        VQ::ScriptContext context;
        context.BindTo(&m_behavior);
        ASSERT_TRUE(context.Execute("calls = 0; handler = GetTicker():Connect(function() calls = calls + 1 end); handler:ReleaseOwnership()"));
        s_ticker.m_ticked.Signal(1, "alive");
        int calls = 0;
        ASSERT_TRUE(VqScriptTest::ReadGlobal(context, "calls", calls));
        EXPECT_EQ(calls, 1);
        lua_State* l = context.NativeContext();
        lua_getglobal(l, "handler");
        // The native address has to be fetched while the context is open, since the userdata
        // holding it disappears with the state.
        kept = static_cast<TickerHandler*>(VQ::Internal::LuaAnyClassFromStack(l, -1, nullptr));
        lua_pop(l, 1);
        ASSERT_NE(kept, nullptr);
    }
    EXPECT_EQ(TickerHandler::s_live, 1);
    // The handler is still connected, so its callable does run here, although the Lua function it
    // was made for no longer exists.
    s_ticker.m_ticked.Signal(2, "closed");
    // Undoes the steps of the factory in reverse: first the destructor, which also disconnects
    // from the ticker, then the memory through the class that allocated it.
    kept->~TickerHandler();
    handlerClass->Deallocate(kept);
    EXPECT_EQ(TickerHandler::s_live, 0);
    EXPECT_FALSE(s_ticker.m_ticked.HasHandlerConnected());
}

namespace
{
    //! A value result that fits an empty scratch buffer, but not one the call's arguments have used.
    struct Sizeable : Tally
    {
        VQ_TYPE_INFO(Sizeable, "{7C1E3C2E-9B4D-4E7A-8C15-2D3E4F5A6B0F}")
        int Marker() const { return m_marker; }
        int m_marker = 42;
        char m_bytes[196] = {};
    };
    // Keeps the sizes in the range the test needs. With 4-byte ints the object takes 200 bytes,
    // which fits in 256, but together with eight doubles it comes to 264 and does not.
    static_assert(sizeof(Sizeable) <= 256 && sizeof(Sizeable) + 8 * sizeof(double) > 256);

    // The parameters are not used; they are there so that converting the arguments takes up 64
    // bytes before room for the result is needed.
    Sizeable MakeSizeable(double, double, double, double, double, double, double, double) { return Sizeable(); }
} // namespace

TEST_F(ScriptBindingTest, AValueResultIsMadeEvenWhenTheArgumentsFilledTheScratchBuffer)
{
    m_behavior.Class<Sizeable>()->Method("Marker", &Sizeable::Marker);
    m_behavior.Method("MakeSizeable", &MakeSizeable);
    m_context.BindTo(&m_behavior);
    const int live = Tally::s_live;
    // If no object comes back, made is nil and marker becomes -1, so the script does not fail with
    // an error about a nil value.
    ASSERT_TRUE(m_context.Execute("made = MakeSizeable(1, 2, 3, 4, 5, 6, 7, 8); marker = made and made:Marker() or -1"));
    EXPECT_EQ(Global<int>("marker"), 42);
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
    EXPECT_TRUE(m_trace.Asserts().empty());
    EXPECT_EQ(Tally::s_live, live + 1) << "only the script's copy lives on";
    m_context.RemoveGlobal("made");
    m_context.GarbageCollect();
    EXPECT_EQ(Tally::s_live, live);
}

// Native code that keeps an object it got from a script takes it, and the script's userdata no longer reaches it.
// Handed back to scripts later, the object is reachable again; one that was only released keeps its userdata.
TEST_F(ScriptBindingTest, AnObjectNativeCodeTookFromAScriptReachesItAgainWhenPushedBack)
{
    lua_State* l = m_context.NativeContext();
    // The first round clears the userdata on release, so it no longer reaches the object; the
    // second only gives up ownership and leaves the userdata usable.
    for (const bool cleared : { true, false })
    {
        ASSERT_TRUE(m_context.Execute("given = Counter(5)"));
        lua_getglobal(l, "given");
        auto* kept = static_cast<Counter*>(VQ::Internal::LuaClassFromStack(l, -1, Counter::RTTI_Type()));
        ASSERT_NE(kept, nullptr);
        ASSERT_TRUE(VQ::Internal::LuaReleaseClassOwnership(l, -1, cleared));
        // The new push lies above the old userdata, so from here -1 is the pushed one and -2 the
        // one the script had.
        VQ::Internal::RegisteredObjectToLua(l, kept, Counter::RTTI_Type(), VQ::ObjectToLua::ByReference, VQ::AcquisitionOnPush::NoChange);
        EXPECT_EQ(VQ::Internal::LuaClassFromStack(l, -1, Counter::RTTI_Type()), kept) << cleared;
        EXPECT_EQ(lua_rawequal(l, -1, -2) != 0, !cleared) << "the old userdata is reused only while it still reaches the object";
        lua_setglobal(l, "back");
        lua_settop(l, 0);
        ASSERT_TRUE(m_context.Execute("value = back:Get()"));
        EXPECT_EQ(Global<int>("value"), 5) << cleared;
        EXPECT_TRUE(m_errors.empty()) << m_errors.First();
        m_context.RemoveGlobal("back");
        m_context.RemoveGlobal("given");
        m_context.GarbageCollect();
        EXPECT_EQ(kept->m_value, 5) << "runtime-owned: collecting either userdata leaves it alone";
        // Both userdata have been collected without touching the counter, so it is left to the
        // test to end it in each round.
        delete kept;
    }
}

// A push by value hands the script a copy of its own, also of an object a script already holds by reference:
// the copy outlives the object and changing it leaves the object alone.
TEST_F(ScriptBindingTest, APushByValueCopiesAnObjectTheScriptAlsoHoldsByReference)
{
    const VqTest::ScopedFreedMemoryPoison poison;
    lua_State* l = m_context.NativeContext();
    // Held by a unique_ptr so that the object can be ended in the middle of the test, while the
    // script still has its copy.
    auto native = std::make_unique<Counter>(3);
    VQ::Internal::RegisteredObjectToLua(l, native.get(), Counter::RTTI_Type(), VQ::ObjectToLua::ByReference, VQ::AcquisitionOnPush::NoChange);
    lua_setglobal(l, "reference");
    VQ::Internal::RegisteredObjectToLua(l, native.get(), Counter::RTTI_Type(), VQ::ObjectToLua::ByValue, VQ::AcquisitionOnPush::NoChange);
    lua_setglobal(l, "copy");
    ASSERT_TRUE(m_context.Execute("same = rawequal(reference, copy); copy:Set(9)"));
    EXPECT_FALSE(Global<bool>("same"));
    EXPECT_EQ(native->m_value, 3);

    // The script's reference is dropped before the object is destroyed, so no global is left
    // pointing at freed memory.
    m_context.RemoveGlobal("reference");
    native.reset();
    ASSERT_TRUE(m_context.Execute("value = copy:Get()"));
    EXPECT_EQ(Global<int>("value"), 9);
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
    // Taken while the copy is still alive, so destroying it has to bring the count one below this.
    const int live = Counter::s_live;
    m_context.RemoveGlobal("copy");
    m_context.GarbageCollect();
    EXPECT_EQ(Counter::s_live, live - 1) << "the copy is Lua's own";
}

namespace
{
    //! A handle that wraps a counter it does not own, as entity handles wrap their entity.
    struct CounterHandle
    {
        VQ_TYPE_INFO(CounterHandle, "{7C1E3C2E-9B4D-4E7A-8C15-2D3E4F5A6B1F}")
        Counter* Get() const { return m_counter; }
        Counter* m_counter = nullptr;
    };

    // Takes a reference, so there must be an object: a wrapper holding nothing cannot be passed on
    // as null and has to be refused.
    int ReadCounter(const Counter& counter) { return counter.m_value; }

    //! A type scripts do not know, reached only through its handle.
    struct Opaque
    {
        VQ_TYPE_INFO(Opaque, "{7C1E3C2E-9B4D-4E7A-8C15-2D3E4F5A6B2F}")
        int m_tag = 0;
    };

    struct OpaqueHandle
    {
        VQ_TYPE_INFO(OpaqueHandle, "{7C1E3C2E-9B4D-4E7A-8C15-2D3E4F5A6B3F}")
        Opaque* Get() const { return m_opaque; }
        Opaque* m_opaque = nullptr;
    };

    // Returns -2 for null, which differs from the -1 that the scripts below use for a refused
    // call. An accepted nil and a refusal can thus be told apart.
    int OpaqueTag(const Opaque* opaque) { return opaque ? opaque->m_tag : -2; }
} // namespace

// Scripts see the wrapped class's methods on a wrapper; calls of them, and functions taking the wrapped class (or a
// pointer to a type scripts do not know), work on the wrapped object. A wrapper of nothing, or one passed where
// another class is expected, is refused.
TEST_F(ScriptBindingTest, AWrapperIsUnwrappedWhereTheWrappedClassIsExpected)
{
    // Names the getter that leads from the wrapper to the wrapped object. Counter is bound, so its
    // members show up on the handle; Opaque is not, so its handle serves only as an argument.
    m_behavior.Class<CounterHandle>()->WrappingMember<Counter>(&CounterHandle::Get);
    m_behavior.Method("ReadCounter", &ReadCounter);
    m_behavior.Class<OpaqueHandle>()->WrappingMember<Opaque>(&OpaqueHandle::Get);
    m_behavior.Method("OpaqueTag", &OpaqueTag);
    m_context.BindTo(&m_behavior);
    Counter counter(17);
    CounterHandle handle;
    handle.m_counter = &counter;
    CounterHandle empty;
    Opaque opaque;
    opaque.m_tag = 23;
    OpaqueHandle opaqueHandle;
    opaqueHandle.m_opaque = &opaque;
    lua_State* l = m_context.NativeContext();
    for (auto [name, object] : { std::pair{ "handle", &handle }, std::pair{ "empty", &empty } })
    {
        // Pushed by reference, so the script works with the test's own handles and a call through
        // them changes the local counter.
        VQ::Internal::RegisteredObjectToLua(
            l, object, VQ::VqTypeInfo<CounterHandle>::Uuid(), VQ::ObjectToLua::ByReference, VQ::AcquisitionOnPush::NoChange);
        lua_setglobal(l, name);
    }
    VQ::Internal::RegisteredObjectToLua(
        l, &opaqueHandle, VQ::VqTypeInfo<OpaqueHandle>::Uuid(), VQ::ObjectToLua::ByReference, VQ::AcquisitionOnPush::NoChange);
    lua_setglobal(l, "opaque");
    struct Case
    {
        const char* m_script;
        int m_value; //!< -1: refused with an error
        int m_counterAfter;
    };
    // Plus adds 1 + 17 = 18 with the handle as its argument, and Set(4) goes through to the
    // wrapped counter. A handle does not match just any pointer: Animal.Legs and OpaqueTag both
    // refuse a wrapper of Counter, while OpaqueTag accepts a plain nil.
    const Case cases[] = {
        { "value = handle:Get()", 17, 17 },
        { "handle:Set(4); value = handle.Value", 4, 4 },
        { "value = ReadCounter(handle)", 17, 17 },
        { "value = Counter(1):Plus(handle)", 18, 17 },
        { "value = empty:Get() or -1", -1, 17 },
        { "value = ReadCounter(empty) or -1", -1, 17 },
        { "value = Animal.Legs(handle) or -1", -1, 17 },
        { "value = OpaqueTag(opaque)", 23, 17 },
        { "value = OpaqueTag(nil)", -2, 17 },
        { "value = OpaqueTag(handle) or -1", -1, 17 },
    };
    for (const Case& c : cases)
    {
        // Put back for each case, because the one calling Set leaves 4 behind and the others
        // expect 17.
        counter.m_value = 17;
        m_errors.clear();
        ASSERT_TRUE(m_context.Execute(c.m_script)) << c.m_script;
        EXPECT_EQ(Global<int>("value"), c.m_value) << c.m_script;
        // An error must be logged exactly when -1 is expected, so both a silent refusal and a
        // needless report fail here.
        EXPECT_EQ(m_errors.empty(), c.m_value != -1) << c.m_script << ": " << (m_errors.empty() ? "" : m_errors.First());
        EXPECT_EQ(counter.m_value, c.m_counterAfter) << c.m_script;
    }
    // The globals point at locals of this test, which end before the fixture's context does, so
    // the script must not keep them.
    m_context.RemoveGlobal("handle");
    m_context.RemoveGlobal("empty");
    m_context.RemoveGlobal("opaque");
}

// Scripts make metatables of their own, and a binding may hand a script any pointer: a metatable whose second entry
// is such a pointer names no class.
TEST_F(ScriptBindingTest, TypeIdNamesTheClassOnlyOfAMetatableTheContextBound)
{
    // Static so that the captureless lambda can return its address. It is a valid pointer, but not
    // to anything that describes a class.
    static int somewhere = 0;
    m_behavior.Class<VQ::Uuid>("Uuid")
        ->Attribute(VQ::Script::Attributes::Storage, VQ::Script::Attributes::StorageType::Value)
        ->Method("ToString", +[](const VQ::Uuid* id) { return id->ToString<VQStd::string>(); });
    m_behavior.Method("Nowhere", +[]() -> void* { return nullptr; });
    m_behavior.Method("Somewhere", +[]() -> void* { return &somewhere; });
    // A plain table that borrows the metatable of a counter is named as Counter, because the
    // metatable decides. A function has no bound metatable, and the last two carry a null and an
    // unrelated pointer in the second entry, so all three must give the null id.
    ASSERT_TRUE(m_context.Execute(R"(
        counterId = typeid(Counter(1)):ToString()
        borrowedId = typeid(setmetatable({}, getmetatable(Counter(2)))):ToString()
        nullId = typeid(function() end):ToString()
        fromNowhere = typeid(setmetatable({}, { [2] = Nowhere() })):ToString()
        fromSomewhere = typeid(setmetatable({}, { [2] = Somewhere() })):ToString()
    )")) << m_errors.First();
    // The conversion to std::string happens within the same expression, while the temporary that
    // c_str points into still exists.
    const std::string counterId = VQ::VqTypeInfo<Counter>::Uuid().ToString<VQStd::string>().c_str();
    EXPECT_EQ(Global<const char*>("counterId"), counterId);
    EXPECT_EQ(Global<const char*>("borrowedId"), counterId);
    const std::string nullId = VQ::Uuid().ToString<VQStd::string>().c_str();
    EXPECT_EQ(Global<const char*>("nullId"), nullId);
    EXPECT_EQ(Global<const char*>("fromNowhere"), nullId);
    EXPECT_EQ(Global<const char*>("fromSomewhere"), nullId);
}
