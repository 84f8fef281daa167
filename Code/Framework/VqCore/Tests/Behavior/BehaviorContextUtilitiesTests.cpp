/*
 * Checks the helper functions around a behavior context: scopes of attribute lists, underlying
 * types of enumerations, cleaning of C++ names, comparison of parameters, naming of overloads, and
 * lookups by name or type id. The helpers for scopes and names run over tables of inputs and
 * expected results. The overload and lookup tests build small methods and a context, and read
 * warnings and errors from a trace. There is no fixture, so each test makes its own objects, with
 * the trace declared before the context to outlive it.
 */
#include "BehaviorTestTypes.h"

#include "Common/RecordingTrace.h"
#include <VqCore/RTTI/BehaviorClassBuilder.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace VqBehaviorTest;
using VQ::Internal::BehaviorMethodImpl;
using VQ::Script::Attributes::ScopeFlags;

namespace
{
    // Passed as a function pointer below, so the scope comes from a call and not from a stored
    // value.
    ScopeFlags AutomationOnly() { return ScopeFlags::Automation; }

    // Left and Right have a Scale of the same signature, so only the object type can tell the two
    // methods apart.
    struct Left
    {
        VQ_RTTI(Left, "{9A3B5C7D-1E2F-4A6B-8C0D-2E4F6A8B0C01}")
        virtual ~Left() = default;
        int Scale(int v) { return v; }
    };
    struct Right
    {
        VQ_RTTI(Right, "{9A3B5C7D-1E2F-4A6B-8C0D-2E4F6A8B0C02}")
        virtual ~Right() = default;
        int Scale(int v) { return v; }
    };

    float AddFloat(float a) { return a; }
    float AddInt(int a) { return static_cast<float>(a); }
    // Begins with the same int as AddInt and adds a float, so the second argument is the only
    // difference between them.
    float AddIntFloat(int a, float b) { return static_cast<float>(a) + b; }

    // Sets just the type id and the traits, the two things the comparisons below vary.
    VQ::BehaviorParameter Parameter(const VQ::Uuid& typeId, VQ::u32 traits)
    {
        VQ::BehaviorParameter parameter;
        parameter.m_typeId = typeId;
        parameter.m_traits = traits;
        return parameter;
    }
} // namespace

TEST(BehaviorContextUtilities, ScopeOfAttributeLists)
{
    VQ::BehaviorAttributeList none;
    VQ::BehaviorAttributeList common;
    common.emplace_back(VQ::Script::Attributes::Scope, VQ::Internal::CreateAttribute(ScopeFlags::Common));
    VQ::BehaviorAttributeList automation;
    // The same attribute id with a getter function in place of a value; both forms must be
    // readable.
    automation.emplace_back(VQ::Script::Attributes::Scope, VQ::Internal::CreateAttribute(&AutomationOnly));
    struct Case
    {
        const VQ::BehaviorAttributeList* m_attributes;
        VQ::u64 m_scope;
        bool m_inScope;
    };
    // A list without a scope attribute matches 0 and 1 but neither 2 nor 3. The common list
    // matches all three values tried, while the automation list matches 2 and not 1.
    const Case cases[] = {
        { &none, 0, true }, { &none, 1, true }, { &none, 2, false }, { &none, 3, false },
        { &common, 1, true }, { &common, 2, true }, { &common, 3, true },
        { &automation, 1, false }, { &automation, 2, true },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VQ::Internal::IsInScope(*c.m_attributes, static_cast<ScopeFlags>(c.m_scope)), c.m_inScope)
            << (c.m_attributes == &none ? "none" : c.m_attributes == &common ? "common" : "automation") << " " << c.m_scope;
    }
    // The lists were filled by hand and belong to no class or method, so the test has to delete
    // their attributes itself.
    VQ::Internal::DeleteBehaviorAttributes(common);
    VQ::Internal::DeleteBehaviorAttributes(automation);
}

TEST(BehaviorContextUtilities, UnderlyingTypeOfEnumerations)
{
    // An enumeration gives the id of its underlying type, here unsigned short. Types that are not
    // enumerations, such as int or a class, give back their own id.
    EXPECT_EQ(VQ::Internal::GetUnderlyingTypeId(*VQ::GetRttiHelper<Small>()), VQ::VqTypeInfo<unsigned short>::Uuid());
    EXPECT_EQ(VQ::Internal::GetUnderlyingTypeId(*VQ::GetRttiHelper<int>()), VQ::VqTypeInfo<int>::Uuid());
    EXPECT_EQ(VQ::Internal::GetUnderlyingTypeId(*VQ::GetRttiHelper<Derived>()), Derived::RTTI_Type());
}

TEST(BehaviorContextUtilities, NameCleanUps)
{
    // "::" and "<" become an underscore, "*" becomes "Ptr" and "&" becomes "Ref", while spaces
    // vanish. An underscore left at the end by a replaced bracket is trimmed, so "x<y>" gives
    // "x_y" and "map<a, b>_" gives "map_a_b", but the plain "a_" keeps its own.
    const std::pair<const char*, const char*> artifacts[] = {
        { "VQStd::vector<int, VQStd::allocator>", "vector_int" },
        { "VQ::Entity*", "VQ_EntityPtr" },
        { "const VQ::Vector3&", "constVQ_Vector3Ref" },
        { "a_", "a_" },
        { "x<y>", "x_y" },
        { "map<a, b>_", "map_a_b" },
    };
    for (const auto& [input, expected] : artifacts)
    {
        EXPECT_EQ(VQ::ReplaceCppArtifacts(input), expected) << input;
    }

    // Only the capitalised suffix with its colons counts, so "Value::getter" and "Getter" stay as
    // they are. Once "::Getter" is found, a lower-case "::getter" before it goes too, which turns
    // "A::getter::Getter" into "A". A bare suffix leaves an empty name.
    const std::pair<const char*, const char*> properties[] = {
        { "Value::Getter", "Value" },
        { "Value::getter", "Value::getter" },
        { "A::getter::Getter", "A" },
        { "Value::Setter", "Value" },
        { "::Getter", "" },
        { "Getter", "Getter" },
    };
    for (const auto& [input, expected] : properties)
    {
        // The function edits its argument in place, so each row needs a string of its own.
        VQStd::string name(input);
        VQ::RemovePropertyNameArtifacts(name);
        EXPECT_EQ(name, expected) << input;
    }

    // Drops const on either side of the type, the pointer or reference sign and the space before
    // it, but keeps the namespace.
    const std::pair<const char*, const char*> qualifiers[] = {
        { "const VQ::Vector3&", "VQ::Vector3" },
        { "int const*", "int" },
        { "VQ::Entity *", "VQ::Entity" },
    };
    for (const auto& [input, expected] : qualifiers)
    {
        VQStd::string name(input);
        VQ::StripQualifiers(name);
        EXPECT_EQ(name, expected) << input;
    }
}

TEST(BehaviorContextUtilities, ParameterComparisons)
{
    using P = VQ::BehaviorParameter;
    const VQ::Uuid intId = VQ::VqTypeInfo<int>::Uuid();
    const P view = Parameter(VQ::VqTypeInfo<VQStd::string_view>::Uuid(), P::String);
    const P text = Parameter(VQ::VqTypeInfo<char>::Uuid(), P::String | P::Pointer | P::Const);
    // The type ids and traits differ, yet both parameters are strings, and that is enough for them
    // to match.
    EXPECT_TRUE(VQ::TypeCompare(view, text));
    EXPECT_TRUE(VQ::TypeCompare(Parameter(intId, 0), Parameter(intId, 0)));
    // For other types both the id and the traits have to agree.
    EXPECT_FALSE(VQ::TypeCompare(Parameter(intId, 0), Parameter(intId, P::Reference)));
    EXPECT_FALSE(VQ::TypeCompare(Parameter(intId, 0), Parameter(VQ::VqTypeInfo<float>::Uuid(), 0)));

    VQ::BehaviorContextUtilitiesCPP::TypeEqual equal;
    VQ::BehaviorContextUtilitiesCPP::TypeHasher hasher;
    const P plain = Parameter(intId, 0);
    const P thisPointer = Parameter(intId, P::ThisPointer);
    const P pointer = Parameter(intId, P::Pointer);
    EXPECT_TRUE(equal(nullptr, nullptr));
    EXPECT_FALSE(equal(&plain, nullptr));
    // The this-pointer trait is ignored by the comparison, so the hasher must ignore it too:
    // parameters that are equal need equal hashes, or a hash container would miss them.
    EXPECT_TRUE(equal(&plain, &thisPointer));
    EXPECT_EQ(hasher(&plain), hasher(&thisPointer));
    // The pointer trait does count, in the comparison and in the hash.
    EXPECT_FALSE(equal(&plain, &pointer));
    EXPECT_NE(hasher(&plain), hasher(&pointer));
    // Two null pointers are equal, so null needs one fixed hash; it is 0.
    EXPECT_EQ(hasher(nullptr), 0u);
    EXPECT_TRUE(VQ::BehaviorContextHelper::IsStringParameter(view));
    EXPECT_FALSE(VQ::BehaviorContextHelper::IsStringParameter(plain));
}

TEST(BehaviorContextUtilities, OverloadsAreNamedByWhatTellsThemApart)
{
    VqTest::RecordingTrace trace;
    VQ::BehaviorContext context;
    BehaviorMethodImpl add(&AddFloat, &context, "Add");
    // The first method heads the chain, and the new one is handed over to it.
    ASSERT_TRUE(add.AddOverload(new BehaviorMethodImpl(&AddInt, &context, "Add")));
    // The names follow the chain, head first, and each gets the type of the argument that differs.
    EXPECT_EQ(VQ::GetOverloadNames(add, "Add"), (VQStd::vector<VQStd::string>{ "Addfloat", "Addint" }));
    EXPECT_EQ(VQ::GetOverloadName(add, 1, "Add"), "Addint");
    // An index past the end of the chain gives the base name without a suffix.
    EXPECT_EQ(VQ::GetOverloadName(add, 5, "Add"), "Add");

    // Overloads that differ only in the object they work on.
    BehaviorMethodImpl scale(&Left::Scale, &context, "Scale");
    ASSERT_TRUE(scale.AddOverload(new BehaviorMethodImpl(&Right::Scale, &context, "Scale")));
    // No other argument differs, so the object type goes into the name, with "Ptr" because the
    // object is passed by pointer.
    EXPECT_EQ(VQ::GetOverloadNames(scale, "Scale"), (VQStd::vector<VQStd::string>{ "ScaleLeftPtr", "ScaleRightPtr" }));
    const auto pairs = VQ::OverloadsToVector(scale, nullptr);
    ASSERT_EQ(pairs.size(), 2u);
    // With the object left out of the comparison nothing varies, so m_input is empty and argument
    // 0 is listed as unambiguous instead.
    const VQ::OverloadVariance notOnThis = VQ::GetOverloadVariance(scale, pairs, VQ::VariantOnThis::No);
    EXPECT_TRUE(notOnThis.m_input.empty());
    EXPECT_EQ(notOnThis.m_unambiguousInput.count(0), 1u);
    EXPECT_EQ(notOnThis.m_unambiguousInput.count(1), 0u);
    EXPECT_TRUE(notOnThis.m_output.empty());

    // One method alone keeps its own name, with the naming warning.
    BehaviorMethodImpl single(&AddInt, &context, "Single");
    // Only the reports of the following call are of interest.
    trace.Clear();
    EXPECT_EQ(VQ::GetOverloadNames(single), VQStd::vector<VQStd::string>{ "Single" });
    const auto warnings = trace.Warnings();
    // Searches for the warning instead of comparing the whole list, so further warnings would not
    // fail the test.
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "BehaviorConvext: overload naming failure"), warnings.end());
}

// The script binding enters each overload under its name: two equal names would hide one
// overload behind the other, whichever of them heads the chain.
TEST(BehaviorContextUtilities, OverloadsWithMoreArgumentsThanTheHeadGetTheirOwnNames)
{
    VqTest::RecordingTrace trace;
    VQ::BehaviorContext context;
    using Function = float (*)(int, float);
    struct Case
    {
        bool m_shortFirst;
        VQStd::vector<VQStd::string> m_names;
    };
    // The shared int tells nothing, so the long method is named by its float and the short one
    // keeps the plain name. Swapping the head changes the order of the names, not the names.
    const Case cases[] = { { true, { "Add", "Addfloat" } }, { false, { "Addfloat", "Add" } } };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.m_shortFirst ? "short head" : "long head");
        // New methods for each pass, since adding an overload ties the two together.
        auto shortMethod = std::make_unique<BehaviorMethodImpl>(&AddInt, &context, "Add");
        auto longMethod = std::make_unique<BehaviorMethodImpl>(static_cast<Function>(&AddIntFloat), &context, "Add");
        BehaviorMethodImpl& head = test.m_shortFirst ? *shortMethod : *longMethod;
        // The method that is not the head is released to the chain, while the head stays with its
        // unique_ptr, so each has one owner.
        ASSERT_TRUE(head.AddOverload((test.m_shortFirst ? longMethod : shortMethod).release()));
        EXPECT_EQ(VQ::GetOverloadNames(head, "Add"), test.m_names);
    }
}

TEST(BehaviorContextUtilities, LookupsInAContext)
{
    VqTest::RecordingTrace trace;
    VQ::BehaviorContext context;
    VQ::BehaviorClass* left = context.ClassImpl("Left", Left::RTTI_Type(), VQ::GetRttiHelper<Left>(), alignof(Left), sizeof(Left));
    EXPECT_EQ(VQ::Internal::GetClassByName(&context, "Left"), left);
    EXPECT_EQ(VQ::Internal::GetClassTypeByName(&context, "Left"), Left::RTTI_Type());
    EXPECT_EQ(VQ::Internal::GetClassAndContext(&context, Left::RTTI_Type()), std::make_pair(left, &context));
    EXPECT_TRUE(VQ::BehaviorContextHelper::IsBehaviorClass(&context, Left::RTTI_Type()));
    EXPECT_EQ(VQ::BehaviorContextHelper::GetClass(&context, Left::RTTI_Type()), left);
    EXPECT_TRUE(trace.Reports().empty());

    // A lookup by an unknown type id gives a pair of nulls and reports nothing, unlike the lookups
    // by name below.
    EXPECT_EQ(VQ::Internal::GetClassAndContext(&context, Right::RTTI_Type()),
        (std::pair<VQ::BehaviorClass*, VQ::BehaviorContext*>(nullptr, nullptr)));
    EXPECT_TRUE(trace.Reports().empty());
    // Between them, the two lookups of "Right" report the same text once as a warning and once as
    // an error.
    EXPECT_EQ(VQ::Internal::GetClassByName(&context, "Right"), nullptr);
    EXPECT_TRUE(VQ::Internal::GetClassTypeByName(&context, "Right").IsNull());
    // A null context is reported as an error of its own and gives null.
    EXPECT_EQ(VQ::Internal::GetClassByName(nullptr, "Left"), nullptr);
    EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "Behavior Context: No class by name of Right in the behavior context!" });
    EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "Behavior Context: No class by name of Right in the behavior context!",
                                  "Behavior Context: A behavior context is required!" }));

    VQ::ExplicitOverloadInfo group("Add", "Math");
    // The method is null because only the number of pairs is checked.
    group.m_overloads.emplace_back(nullptr, left);
    context.m_explicitOverloads.insert(group);
    // Asks with the name alone and still gets the group with its category, so groups are matched
    // by name.
    const VQ::ExplicitOverloadInfo found = VQ::Internal::GetExplicitOverloads(&context, VQ::ExplicitOverloadInfo("Add"));
    EXPECT_EQ(found.m_categoryPath, "Math");
    EXPECT_EQ(found.m_overloads.size(), 1u);
    // An unknown group gives an info without overloads, which callers can tell by the empty list.
    EXPECT_TRUE(VQ::Internal::GetExplicitOverloads(&context, VQ::ExplicitOverloadInfo("Other")).m_overloads.empty());
}
