/*
 * Checks how types get their ids, names, trait bits and casts at run time. Basic types are
 * compared with literal ids, while composite types are also checked against sums of their parts'
 * ids, where the order of the operands matters. The class hierarchy tests then go through both the
 * virtual calls on an object and the helper objects that work on plain addresses. The last two
 * groups target the first computation of a cached identity, once with two threads racing for it
 * and once with a type whose identity depends on itself. Those need a value not yet computed in
 * the process, so they use types of their own.
 */
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/osstring.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VQ::Uuid;
    using VQ::VqTypeInfo;

    std::string Text(const Uuid& id)
    {
        return id.ToString<std::string>();
    }

    // The id is compared as text so that a mismatch prints two readable ids. The name is appended
    // to that check because many types go through this one line. EXPECT_STREQ compares characters,
    // not pointers, so Name() may return any buffer with the right contents.
    template<class T>
    void ExpectIdentity(const char* name, const char* id)
    {
        EXPECT_STREQ(VqTypeInfo<T>::Name(), name);
        EXPECT_EQ(Text(VqTypeInfo<T>::Uuid()), id) << name;
    }

    TEST(TypeInfo, BuiltInTypesHaveTheirFixedIdsAndNames)
    {
        // C++ treats char, signed char and unsigned char as three distinct types, and long and
        // long long as distinct even where their sizes agree. Each therefore needs its own entry,
        // and giving two of them one id would fail here.
        ExpectIdentity<char>("char", "{3AB0037F-AF8D-48CE-BCA0-A170D18B2C03}");
        ExpectIdentity<signed char>("VQ::s8", "{58422C0E-1E47-4854-98E6-34098F6FE12D}");
        ExpectIdentity<short>("short", "{B8A56D56-A10D-4DCE-9F63-405EE243DD3C}");
        ExpectIdentity<int>("int", "{72039442-EB38-4D42-A1AD-CB68F7E0EEF6}");
        ExpectIdentity<long>("long", "{8F24B9AD-7C51-46CF-B2F8-277356957325}");
        ExpectIdentity<long long>("VQ::s64", "{70D8A282-A1EA-462D-9D04-51EDE81FAC2F}");
        ExpectIdentity<unsigned char>("unsigned char", "{72B9409A-7D1A-4831-9CFE-FCB3FADD3426}");
        ExpectIdentity<unsigned short>("unsigned short", "{ECA0B403-C4F8-4B86-95FC-81688D046E40}");
        ExpectIdentity<unsigned int>("unsigned int", "{43DA906B-7DEF-4CA8-9790-854106D3F983}");
        ExpectIdentity<unsigned long>("unsigned long", "{5EC2D6F7-6859-400F-9215-C106F5B10E53}");
        ExpectIdentity<unsigned long long>("VQ::u64", "{D6597933-47CD-4FC8-B911-63F3E2B0993A}");
        ExpectIdentity<float>("float", "{EA2C3E90-AFBE-44D4-A90D-FAAF79BAF93D}");
        ExpectIdentity<double>("double", "{110C4B14-11A8-4E9D-8638-5051013A56AC}");
        ExpectIdentity<bool>("bool", "{A0CA880C-AFE4-43CB-926C-59AC48496112}");
        ExpectIdentity<void>("void", "{C0F1AFAD-5CB3-450E-B0F5-ADB5D46B0E22}");
        ExpectIdentity<Uuid>("VQ::Uuid", "{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A}");
        ExpectIdentity<std::monostate>("VQStd::monostate", "{B1E9136B-D77A-4643-BE8E-2ABDA246AE0E}");
        ExpectIdentity<VQ::Crc32>("Crc32", "{9F4E062E-06A0-46D4-85DF-E0DA96467D3A}");
        // Const and reference are stripped before the lookup, so a qualified type shares the id of
        // the plain one.
        EXPECT_EQ(VqTypeInfo<const int&>::Uuid(), VqTypeInfo<int>::Uuid());
    }

    TEST(TypeInfo, StringTemplateInstancesFollowTheDerivationRule)
    {
        ExpectIdentity<std::char_traits<char>>("VQStd::char_traits<char>", "{406E9B16-A89C-5289-B10E-17F338588559}");
        ExpectIdentity<VQStd::string_view>(
            "VQStd::basic_string_view<char, VQStd::char_traits<char>>", "{7114E998-A8B4-519B-9342-A86D1587B4F7}");
        ExpectIdentity<VQStd::string>(
            "VQStd::basic_string<char, VQStd::char_traits<char>, allocator>", "{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}");
        // The template id leaves the arguments out, so it is equal for both string types although
        // their full ids differ. A type that is not a template instance, such as int, reports a
        // null template id.
        EXPECT_EQ(VqTypeInfo<VQStd::string>::GetTemplateId(), VQ::Internal::BasicStringTemplateId());
        // The string on the OS allocator shares the template and differs in its allocator argument.
        ExpectIdentity<VQ::OSString>("VQStd::basic_string<char, VQStd::char_traits<char>, VQStdAlloc<OSAllocator>>", "{669482CA-7930-5EB3-8570-3F89F8FE9FC9}");
        EXPECT_EQ(VqTypeInfo<VQ::OSString>::GetTemplateId(), VQ::Internal::BasicStringTemplateId());
        EXPECT_TRUE(VqTypeInfo<int>::GetTemplateId().IsNull());

        // Fixed strings: char, the capacity as a name-based id, the traits, then the template.
        struct Case
        {
            VQ::u64 capacity;
            const char* id;
        };
        const Case cases[] = {
            { 1024, "{7C826874-823C-5299-A0A3-AE3552CC6033}" },
            { 512, "{3D2351CB-1040-5814-ADF6-3B30F9429047}" },
            { 256, "{A028138A-0213-5805-ABCD-00BE74141585}" },
        };
        // The capacity is passed as a run-time value here, while the checks after the loop get it
        // from the type. Both must arrive at the same id, which ties the function to the real
        // fixed_string instances.
        for (const Case& c : cases)
        {
            EXPECT_EQ(Text(VQ::Internal::FixedStringTypeId(c.capacity)), c.id) << c.capacity;
        }
        // These lines pick their row by index, so the order 1024, 512, 256 in the table has to
        // stay as it is.
        EXPECT_EQ(Text(VqTypeInfo<VQStd::fixed_string<1024>>::Uuid()), cases[0].id);
        EXPECT_EQ(Text(VqTypeInfo<VQStd::fixed_string<512>>::Uuid()), cases[1].id);
        EXPECT_EQ(Text(VqTypeInfo<VQStd::fixed_string<256>>::Uuid()), cases[2].id);
        EXPECT_EQ(VqTypeInfo<VQStd::fixed_string<256>>::GetTemplateId(), VQ::Internal::FixedStringTemplateId());
        EXPECT_STREQ(VqTypeInfo<VQStd::fixed_string<1024>>::Name(), "VQStd::fixed_string<char, 1024, VQStd::char_traits<char>>");
    }

    TEST(TypeInfo, PointersAndSignatures)
    {
        EXPECT_EQ(Text(VqTypeInfo<char*>::Uuid()), "{7B4F7ED8-7226-5103-A1C8-4A7FBFDB1D24}");
        EXPECT_EQ(VqTypeInfo<char*>::GetPointeeTypeId(), VqTypeInfo<char>::Uuid());
        EXPECT_TRUE(VqTypeInfo<char>::GetPointeeTypeId().IsNull());
        // Each pointer level changes the id, so int** does not collapse into int*.
        EXPECT_NE(VqTypeInfo<int**>::Uuid(), VqTypeInfo<int*>::Uuid());

        const Uuid a = VqTypeInfo<int>::Uuid();
        const Uuid b = VqTypeInfo<float>::Uuid();
        const Uuid c = VqTypeInfo<bool>::Uuid();
        // The ids are folded from the right: b and c are combined first, then a is put in front. A
        // null id at the end drops out, so { a, b, null } gives a + b, and a single id comes back
        // unchanged.
        EXPECT_EQ(VQ::Internal::AggregateSignatureTypeId({ a, b, c }), a + (b + c));
        EXPECT_EQ(VQ::Internal::AggregateSignatureTypeId({ a, b, Uuid() }), a + b);
        EXPECT_EQ(VQ::Internal::AggregateSignatureTypeId({ a }), a);
    }

    // The id literal is repeated in the test that follows, which rebuilds the expected sum from
    // it. Change both together.
    template<class T>
    struct Box
    {
        VQ_TYPE_INFO_TEMPLATE(Box, "{2468ACE0-1357-49BD-8F0E-DCBA98765432}", T)
        T m_value;
    };

    TEST(TypeInfo, ClassTemplatesCombineTheirTemplateIdWithTheArgument)
    {
        const Uuid templateId = Uuid::CreateString("{2468ACE0-1357-49BD-8F0E-DCBA98765432}");
        EXPECT_EQ(VqTypeInfo<Box<int>>::Uuid(), templateId + VqTypeInfo<int>::Uuid());
        // Adding ids is not commutative. The template id has to stand on the left, and swapping
        // the operands would give Box<int> a different id.
        EXPECT_NE(VqTypeInfo<Box<int>>::Uuid(), VqTypeInfo<int>::Uuid() + templateId);
        EXPECT_NE(VqTypeInfo<Box<int>>::Uuid(), VqTypeInfo<Box<float>>::Uuid());
        EXPECT_EQ(VqTypeInfo<Box<float>>::GetTemplateId(), templateId);
        EXPECT_STREQ(VqTypeInfo<Box<float>>::Name(), "Box<float>");
    }

    TEST(TypeInfo, TypeTraitsAndSizes)
    {
        enum class Small : unsigned char
        {
        };
        enum Signed : int
        {
        };
        // Float, int and the int-based enum share bit 0x1, while bool and the enum over unsigned
        // char share 0x2. Both enums also carry 0x4, giving 0x4 + 0x2 = 0x6 for Small and 0x4 +
        // 0x1 = 0x5 for Signed. A class such as Uuid has none of these bits.
        EXPECT_EQ(VqTypeInfo<float>::GetTypeTraits(), 0x1u);
        EXPECT_EQ(VqTypeInfo<int>::GetTypeTraits(), 0x1u);
        EXPECT_EQ(VqTypeInfo<bool>::GetTypeTraits(), 0x2u);
        EXPECT_EQ(VqTypeInfo<Small>::GetTypeTraits(), 0x6u);
        EXPECT_EQ(VqTypeInfo<Signed>::GetTypeTraits(), 0x5u);
        EXPECT_EQ(VqTypeInfo<Uuid>::GetTypeTraits(), 0x0u);
        EXPECT_EQ(VqTypeInfo<Uuid>::Size(), 16u);
    }

    class Root
    {
    public:
        VQ_RTTI(Root, "{6A3E2F4B-0C1D-4E5F-8A9B-0C1D2E3F4A5B}")
        virtual ~Root() = default;
        int m_root = 0;
    };

    class Other
    {
    public:
        VQ_RTTI(Other, "{1B2C3D4E-5F60-4172-8394-A5B6C7D8E9F0}")
        virtual ~Other() = default;
        int m_other = 0;
    };

    // Both bases are named again in the macro, since queries and casts that start from a Root
    // pointer reach Other through that list. Its order is also the order in which the types are
    // enumerated.
    class Derived : public Root, public Other
    {
    public:
        VQ_RTTI(Derived, "{0F1E2D3C-4B5A-4968-8776-655443322110}", Root, Other)
    };

    // Unrelated to Derived, so it serves as the target of a cast that must fail, and its pure
    // virtual method makes it the abstract case for the helpers.
    class AbstractThing
    {
    public:
        VQ_RTTI(AbstractThing, "{99887766-5544-4332-A110-FFEEDDCCBBAA}")
        virtual ~AbstractThing() = default;
        virtual void Do() = 0;
    };

    TEST(Rtti, HierarchyQueriesAndCasts)
    {
        Derived derived;
        // Everything below goes through a Root pointer, so the answers have to come from virtual
        // calls that reach Derived.
        Root* asRoot = &derived;
        EXPECT_EQ(asRoot->RTTI_GetType(), Derived::RTTI_Type());
        EXPECT_STREQ(asRoot->RTTI_GetTypeName(), "Derived");
        EXPECT_TRUE(asRoot->RTTI_IsTypeOf(Derived::RTTI_Type()));
        EXPECT_TRUE(asRoot->RTTI_IsTypeOf(Other::RTTI_Type()));
        EXPECT_FALSE(asRoot->RTTI_IsTypeOf(Uuid()));
        // The static query looks only at Root and its bases, so a derived type is not contained in
        // it.
        EXPECT_FALSE(Root::RTTI_IsContainType(Derived::RTTI_Type()));

        // The base sub-object's address, adjusted for multiple inheritance.
        EXPECT_EQ(VQ::RttiCast<Other>(asRoot), static_cast<Other*>(&derived));
        // Root and Other are separate polymorphic bases, so they lie at different addresses inside
        // Derived. Casting to void* compares the raw addresses and shows that the pointer really
        // moved.
        EXPECT_NE(static_cast<void*>(VQ::RttiCast<Other>(asRoot)), static_cast<void*>(asRoot));
        EXPECT_EQ(VQ::RttiCast<Derived>(asRoot), &derived);
        EXPECT_EQ(asRoot->RTTI_AddressOf(AbstractThing::RTTI_Type()), nullptr);
        Root root;
        // This object is a plain Root, so the downcast yields null instead of a mistyped pointer.
        EXPECT_EQ(VQ::RttiCast<Derived>(&root), nullptr);

        std::vector<Uuid> order;
        // The lambda captures nothing, so the vector reaches it through the user pointer. The
        // object's own type is reported first, then its bases.
        asRoot->RTTI_EnumTypes([](const Uuid& id, void* user) { static_cast<std::vector<Uuid>*>(user)->push_back(id); }, &order);
        EXPECT_EQ(order, (std::vector<Uuid>{ Derived::RTTI_Type(), Root::RTTI_Type(), Other::RTTI_Type() }));
    }

    TEST(Rtti, HelpersAnswerForFullAndTypeInfoOnlyTypes)
    {
        const VQ::IRttiHelper* floatHelper = VQ::GetRttiHelper<float>();
        EXPECT_FALSE(floatHelper->HasFullRtti());
        EXPECT_EQ(floatHelper->GetTypeTraits(), 0x1u);
        EXPECT_EQ(VQ::GetRttiHelper<bool>()->GetTypeTraits(), 0x2u);
        float value = 1.0f;
        // Without a hierarchy, a cast succeeds only for the type's own id and returns the same
        // address. It does not convert values, so asking a float for int gives null.
        EXPECT_EQ(floatHelper->Cast(&value, VqTypeInfo<float>::Uuid()), &value);
        EXPECT_EQ(floatHelper->Cast(&value, VqTypeInfo<int>::Uuid()), nullptr);
        EXPECT_EQ(floatHelper->GetTypeSize(), sizeof(float));

        const VQ::IRttiHelper* rootHelper = VQ::GetRttiHelper<Root>();
        Derived derived;
        EXPECT_TRUE(rootHelper->HasFullRtti());
        EXPECT_FALSE(rootHelper->IsAbstract());
        EXPECT_TRUE(VQ::GetRttiHelper<AbstractThing>()->IsAbstract());
        // The helper works on an address without its static type, so the caller converts to Root*
        // first. The answer is the type of the actual object, and with a null instance it falls
        // back to Root's own type.
        EXPECT_EQ(rootHelper->GetInstanceTypeId(static_cast<Root*>(&derived)), Derived::RTTI_Type());
        EXPECT_EQ(rootHelper->GetInstanceTypeId(nullptr), Root::RTTI_Type());
        EXPECT_STREQ(rootHelper->GetInstanceTypeName(static_cast<Root*>(&derived)), "Derived");
        EXPECT_EQ(rootHelper->Cast(static_cast<Root*>(&derived), Other::RTTI_Type()), static_cast<Other*>(&derived));
        EXPECT_EQ(rootHelper->Cast(static_cast<const void*>(nullptr), Root::RTTI_Type()), nullptr);
    }
} // namespace

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

namespace TypeInfoFirstCalls
{
    // A type whose identity takes a while to compute: each computation counts itself and waits (up to a limit)
    // for a second one to start, which is what a concurrent first call does when the static is filled by a plain
    // store after a test. Then that call may also read the static while the first one writes it.
    struct SlowIdentity
    {
    };
    std::atomic<int> g_nameComputations{ 0 };
    std::atomic<int> g_idComputations{ 0 };

    // Counting comes before waiting, so the test sees that a computation has begun while it is
    // still held open. A lone computation waits out the whole 300 ms, and a second one releases
    // both early.
    void CountAndWaitForAnother(std::atomic<int>& computations)
    {
        ++computations;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (computations.load() < 2 && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // This overload and the one for the id must stay in the namespace of SlowIdentity, because
    // argument-dependent lookup finds them through the template argument of type_identity.
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<SlowIdentity>)
    {
        CountAndWaitForAnother(g_nameComputations);
        return "SlowIdentity";
    }

    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<SlowIdentity>)
    {
        CountAndWaitForAnother(g_idComputations);
        return VQ::Uuid::CreateString("{6A1F0C3B-2D4E-4F5A-8B6C-7D8E9FA0B1C2}");
    }

    TEST(TypeInfo, ConcurrentFirstCallsComputeTheIdentityOnceAndSeeItWhole)
    {
        struct Case
        {
            const char* m_what;
            std::atomic<int>* m_computations;
            std::function<std::string()> m_read;
            std::string m_expected;
        };
        const Case cases[] = {
            { "name", &g_nameComputations, [] { return std::string(VQ::VqTypeInfo<SlowIdentity>::Name()); }, "SlowIdentity" },
            { "id", &g_idComputations, [] { return VQ::VqTypeInfo<SlowIdentity>::Uuid().ToString<std::string>(); },
                "{6A1F0C3B-2D4E-4F5A-8B6C-7D8E9FA0B1C2}" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            std::string first;
            std::string second;
            std::thread starter([&] { first = c.m_read(); });
            // The second thread starts only once the first is inside the computation, so its call
            // falls into the waiting window rather than before it.
            while (c.m_computations->load() == 0)
            {
                std::this_thread::yield();
            }
            std::thread follower([&] { second = c.m_read(); });
            // Both joins must come before the checks, since the threads write the two strings
            // without a lock.
            starter.join();
            follower.join();
            EXPECT_EQ(1, c.m_computations->load());
            EXPECT_EQ(c.m_expected, first);
            EXPECT_EQ(c.m_expected, second);
        }
    }
} // namespace TypeInfoFirstCalls

#include "Common/RecordingTrace.h"

#include <future>

namespace TypeInfoSelfReference
{
    // A class that takes its identity from a template over itself: its id is the template's id plus its own id, so
    // the computation asks for the very value it is computing.
    template<class T>
    struct Wrapped
    {
        VQ_TYPE_INFO_TEMPLATE(Wrapped, "{0B7E6C52-3A1D-4F28-9E45-6D2C8B1A7F30}", T)
    };
    // Declares no identity itself, so it inherits the one from Wrapped<OwnWrapped>, whose argument
    // leads straight back here.
    struct OwnWrapped : Wrapped<OwnWrapped>
    {
    };

    // 0 when the call came back at once with no identity and an error; a stuck call or a made-up identity is not.
    int Outcome(const std::function<bool()>& callGivesNoIdentity)
    {
        // The recorder has to exist before the thread starts, or an error reported early in the
        // call would be missed.
        VqTest::RecordingTrace trace;
        std::packaged_task<bool()> task(callGivesNoIdentity);
        std::future<bool> result = task.get_future();
        // The thread is detached so that a stuck call cannot block this function, as joining it
        // would. The future of a packaged_task does not wait in its destructor either, so the
        // timeout can return 2.
        std::thread(std::move(task)).detach();
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        {
            return 2;
        }
        // The exit codes tell the failures apart: 2 for a call that did not return in ten seconds,
        // 3 for one that produced an identity, 4 for one that gave none but reported no error.
        if (!result.get())
        {
            return 3;
        }
        return trace.Errors().empty() ? 4 : 0;
    }

    TEST(TypeInfo, AnIdentityComputedFromItselfIsRefusedInsteadOfWaitingForItself)
    {
        // Each entry asks first through another of the cached values on the cycle; every run is a fresh process.
        const std::pair<const char*, std::function<bool()>> entries[] = {
            { "id", [] { return VQ::VqTypeInfo<OwnWrapped>::Uuid().IsNull(); } },
            { "name", [] { return std::string(VQ::VqTypeInfo<OwnWrapped>::Name()).empty(); } },
            { "template id", [] { return Wrapped<OwnWrapped>::TYPEINFO_Uuid().IsNull(); } },
            { "template name", [] { return std::string(Wrapped<OwnWrapped>::TYPEINFO_Name()).empty(); } },
            { "pointer id", [] { return VQ::VqTypeInfo<OwnWrapped*>::Uuid().IsNull(); } },
        };
        for (const auto& [what, call] : entries)
        {
            SCOPED_TRACE(what);
            // Each entry runs in a child process, so a value cached by one cannot change the path
            // taken by the next. _Exit ends the child without running static destructors, even if
            // the detached thread is still stuck.
            EXPECT_EXIT(std::_Exit(Outcome(call)), testing::ExitedWithCode(0), "");
        }
    }
} // namespace TypeInfoSelfReference
