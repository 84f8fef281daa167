/*
 * Feeds lists of components to VQ::Entity::DependencySort and checks the resulting order, or the
 * error code and message on failure. A table drives most of it: each row holds factories for its
 * components, the expected code, and either the sorted type names or the failure text. For each
 * row the loop builds fresh components, gives them ids, sorts the list in place and compares. A
 * second test covers two points the table leaves out: components of the same type, and null
 * entries.
 */
#include <VqCore/Component/Entity.h>

#include "Common/RecordingTrace.h"
#include "Component/ComponentTestTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
    using namespace VqTest;
    using Result = VQ::Entity::DependencySortResult;
    using Maker = std::function<RecordingComponent*()>;

    // The table stores factories rather than objects, so a component exists only while its own row
    // runs. The maker hands out a plain new pointer, and whoever calls it takes ownership.
    template<class T>
    Maker Make()
    {
        return [] { return new T(); };
    }

    struct SortCase
    {
        const char* m_name;
        std::vector<Maker> m_components;
        Result m_code;
        //! Sorted type names on success; the failure message otherwise.
        std::vector<std::string> m_expected;
    };

    class DependencySortTest : public ::testing::Test
    {
    protected:
        RecordingTrace m_trace;
        TestDescriptors m_descriptors;
    };

    // Keeps the order of the list and dereferences every entry, so it may only be given lists
    // without nulls.
    std::vector<std::string> Names(const VQ::Entity::ComponentArrayType& components)
    {
        std::vector<std::string> names;
        for (VQ::Component* component : components)
        {
            names.push_back(component->RTTI_GetTypeName());
        }
        return names;
    }

    TEST_F(DependencySortTest, OrdersByServicesAndReportsEachKindOfFailure)
    {
        // The message for two singletons quotes the type id of both, so the text is taken from the
        // type itself instead of being written out a second time.
        const std::string singletonId = Singleton::RTTI_Type().ToString().c_str();
        // Most multi-component rows are given in an order other than the wanted one, so a sort
        // that did nothing would fail them: RequiresA, PlainFirst, ProvidesA must come out as
        // ProvidesA, PlainFirst, RequiresA. In the long cycle five components take part, but the
        // message names three and ends with dots.
        const std::vector<SortCase> cases = {
            { "empty", {}, Result::Success, {} },
            { "plain by type id", { Make<PlainSecond>(), Make<PlainFirst>() }, Result::Success, { "PlainFirst", "PlainSecond" } },
            { "provider before plain", { Make<PlainFirst>(), Make<ProvidesB>() }, Result::Success, { "ProvidesB", "PlainFirst" } },
            { "required provider first", { Make<RequiresA>(), Make<PlainFirst>(), Make<ProvidesA>() }, Result::Success,
                { "ProvidesA", "PlainFirst", "RequiresA" } },
            { "dependent on nothing", { Make<DependsOnA>(), Make<PlainFirst>() }, Result::Success, { "PlainFirst", "DependsOnA" } },
            { "dependent after provider", { Make<DependsOnA>(), Make<ProvidesA>() }, Result::Success, { "ProvidesA", "DependsOnA" } },
            { "singleton alone", { Make<Singleton>() }, Result::Success, { "Singleton" } },
            { "duplicate provided service counts once", { Make<RequiresA>(), Make<DuplicateProvider>() }, Result::Success,
                { "DuplicateProvider", "RequiresA" } },
            { "missing descriptor", { Make<ProvidesA>(), Make<Undescribed>() }, Result::DescriptorNotRegistered,
                { "No descriptor registered for Component class 'Undescribed'." } },
            { "missing required service", { Make<RequiresA>() }, Result::RequiredServiceMissing,
                { "Component 'RequiresA' is missing another required service: 0x" +
                    [] { char t[16]; std::snprintf(t, sizeof t, "%x", static_cast<unsigned>(VQ::Crc32("A"))); return std::string(t); }() } },
            { "two singletons", { Make<Singleton>(), Make<Singleton>() }, Result::IncompatibleServices,
                { "Multiple 'Singleton' found, but this component is incompatible with others of the same type. Components with UUID " +
                    singletonId + " and " + singletonId + " are incompatible with each other." } },
            { "excluded service", { Make<ProvidesA>(), Make<ExcludesA>() }, Result::IncompatibleServices,
                { "Components 'ExcludesA' and 'ProvidesA' are incompatible." } },
            { "cycle", { Make<CycleX>(), Make<CycleY>() }, Result::CyclicDependency,
                { "Infinite loop of service dependencies amongst components: CycleX, CycleY" } },
            { "long cycle", { Make<CycleW>(), Make<CycleX>(), Make<CycleY>(), Make<CycleZ>(), Make<CycleW>() }, Result::CyclicDependency,
                { "Infinite loop of service dependencies amongst components: CycleW, CycleX, CycleY, ..." } },
            { "self dependency", { Make<SelfDependent>() }, Result::CyclicDependency,
                { "Infinite loop of service dependencies amongst components: SelfDependent" } },
        };

        for (const SortCase& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            VQ::Entity::ComponentArrayType components;
            // The sorted list holds raw pointers only. This second list owns the components and
            // keeps them alive until the row's checks are done, whatever the sort does to the
            // first.
            std::vector<std::unique_ptr<RecordingComponent>> owned;
            for (const Maker& make : c.m_components)
            {
                owned.emplace_back(make());
                components.push_back(owned.back().get());
                // The size is read after the insertion, so ids start at 1 and follow the order of
                // the row.
                owned.back()->SetTestId(owned.size()); // distinct ids, as an entity would give
            }
            // The sort works in place, so the input order has to be copied first to be compared
            // after a failure.
            const VQ::Entity::ComponentArrayType before = components;
            const VQ::Entity::DependencySortOutcome outcome = VQ::Entity::DependencySort(components);
            if (c.m_code == Result::Success)
            {
                ASSERT_TRUE(outcome.IsSuccess()) << outcome.GetError().m_message;
                EXPECT_EQ(Names(components), c.m_expected);
            }
            else
            {
                ASSERT_FALSE(outcome.IsSuccess());
                EXPECT_EQ(outcome.GetError().m_code, c.m_code);
                // A failing row lists exactly one string, its message, so front() is valid here.
                EXPECT_EQ(outcome.GetError().m_message, c.m_expected.front());
                // Of the failures in the table, a cycle is the one that comes without an
                // explanation; the others must bring one.
                EXPECT_EQ(outcome.GetError().m_explanation.empty(), c.m_code == Result::CyclicDependency);
                EXPECT_EQ(components, before) << "a failed sort leaves the list unchanged";
            }
        }
    }

    TEST_F(DependencySortTest, SameTypeGoesByComponentIdAndNullEntriesDrop)
    {
        // Both objects have the same type and no services, which leaves the component id to
        // decide: 3 goes before 7 although 7 was listed first. The null between them is dropped,
        // so three entries become two.
        PlainFirst low, high;
        low.SetTestId(7);
        high.SetTestId(3);
        VQ::Entity::ComponentArrayType components = { &low, nullptr, &high };
        ASSERT_TRUE(VQ::Entity::DependencySort(components).IsSuccess());
        EXPECT_EQ(components, (VQ::Entity::ComponentArrayType{ &high, &low }));
    }
} // namespace
