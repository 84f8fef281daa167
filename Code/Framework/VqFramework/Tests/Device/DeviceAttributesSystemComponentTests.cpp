/*
 * Checks the registry of device attributes: which attributes the component registers on
 * activation, when it is published through VQ::Interface, and how visits behave while the registry
 * changes under them. Attributes are shared objects found by name, and the first registration of a
 * name wins. Activation registers the built-in attributes and publishes the component if no other
 * is published, and deactivation undoes both. The harder tests let a visitor unregister, restart
 * or destroy the component in the middle of its own visit, also while another thread's visit
 * overlaps it.
 */
#include <VqFramework/Device/DeviceAttributes.h>
#include <VqFramework/Device/DeviceAttributesSystemComponent.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    using VqFramework::DeviceAttribute;
    using VqFramework::DeviceAttributeGPUModel;
    using VqFramework::DeviceAttributeRegistrarInterface;
    using VqFramework::DeviceAttributesSystemComponent;
    using Registry = VQ::Interface<DeviceAttributeRegistrarInterface>;

    //! An attribute whose name the test chooses.
    class NamedAttribute : public DeviceAttribute
    {
    public:
        explicit NamedAttribute(VQStd::string name)
            : m_name(std::move(name))
        {
        }
        // The view points into m_name, so it is valid only while the attribute lives. Tests that
        // read the name after unregistering the attribute rely on the visit to keep it alive.
        VQStd::string_view GetName() const override { return m_name; }
        VQStd::string_view GetDescription() const override { return m_name; }
        // Accepts any rule, because the tests using this class are about registration and visits,
        // not matching.
        bool Evaluate(VQStd::string_view) const override { return true; }
        VQStd::any GetValue() const override { return m_name; }

    private:
        VQStd::string m_name;
    };

    TEST(DeviceAttributeGPUModel, MatchesAWholeNameOfAnyGpu)
    {
        const DeviceAttributeGPUModel gpus({ "Quadro X1", "Radeon 780M" });
        EXPECT_EQ(gpus.GetName(), "GPUModel");
        EXPECT_EQ(gpus.GetDescription(), "Model of the GPU(s) being used.");
        EXPECT_EQ(VQStd::any_cast<VQStd::vector<VQStd::string>>(gpus.GetValue()), (VQStd::vector<VQStd::string>{ "Quadro X1", "Radeon 780M" }));
        struct Case
        {
            const char* rule;
            bool matches;
        };
        // "Radeon" fails because it covers only the start of "Radeon 780M", while "Radeon.*"
        // covers all of it. "(" is no valid expression and counts as no match.
        const Case cases[] = {
            { "Radeon 780M", true }, { "Radeon", false }, { "Radeon.*", true }, { "Quadro X\\d", true }, { "(", false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(gpus.Evaluate(c.rule), c.matches) << c.rule;
        }
        const DeviceAttributeGPUModel none({});
        // With no GPU names there is nothing to match, so even the expression that accepts any
        // text gives false.
        EXPECT_FALSE(none.Evaluate(".*"));
    }

    TEST(DeviceAttributesSystemComponent, PublishesTheModelAndMemoryWhileActive)
    {
        VqTest::RecordingTrace trace;
        DeviceAttributesSystemComponent component;
        EXPECT_EQ(Registry::Get(), nullptr);
        component.Activate();
        ASSERT_EQ(Registry::Get(), &component);
        DeviceAttribute* model = Registry::Get()->FindDeviceAttribute("DeviceModel");
        DeviceAttribute* ram = Registry::Get()->FindDeviceAttribute("RAM");
        // Both pointers are dereferenced below, so a missing attribute has to end the test here.
        ASSERT_TRUE(model && ram);
        EXPECT_FALSE(VQStd::any_cast<VQStd::string>(model->GetValue()).empty());
        // Model and memory size depend on the machine running the test, so only a non-empty name
        // and a positive size can be expected.
        EXPECT_GT(VQStd::any_cast<float>(ram->GetValue()), 0.0f);
        // The component does not register the GPU model by itself on activation.
        EXPECT_EQ(Registry::Get()->FindDeviceAttribute("GPUModel"), nullptr);
        EXPECT_EQ(VQ::RttiCast<DeviceAttribute>(model), model);

        EXPECT_FALSE(component.RegisterDeviceAttribute(VQStd::make_shared<NamedAttribute>("RAM")));
        // Comparing with the earlier pointer shows that the refused attribute did not replace the
        // object already handed out.
        EXPECT_EQ(component.FindDeviceAttribute("RAM"), ram) << "the first registration stays";
        ASSERT_EQ(trace.Messages("warning").size(), 1u);
        EXPECT_EQ(trace.Messages("warning")[0], "Device attribute 'RAM' is already registered, ignoring new registration request.");

        EXPECT_TRUE(component.UnregisterDeviceAttribute("RAM"));
        // The name is gone after the first call, so the second reports that it removed nothing.
        EXPECT_FALSE(component.UnregisterDeviceAttribute("RAM"));
        EXPECT_EQ(component.FindDeviceAttribute("RAM"), nullptr);

        component.Deactivate();
        EXPECT_EQ(Registry::Get(), nullptr);
        EXPECT_EQ(component.FindDeviceAttribute("DeviceModel"), nullptr) << "deactivation releases the attributes";
    }

    TEST(DeviceAttributesSystemComponent, ActivateAndDeactivateInEveryOrderLeaveOnePublishedRegistrarOrNone)
    {
        VqTest::RecordingTrace trace;
        // Describes the component to the lifecycle helper as four callbacks: make one, start it,
        // stop it, and put its state into words that can be compared.
        VqTest::LifecycleCalls<DeviceAttributesSystemComponent> calls;
        calls.make = [] { return std::make_unique<DeviceAttributesSystemComponent>(); };
        calls.start = [](DeviceAttributesSystemComponent& component)
        {
            component.Activate();
            // Starting counts as successful only if this very component is the published one.
            return Registry::Get() == &component;
        };
        calls.stop = [](DeviceAttributesSystemComponent& component) { component.Deactivate(); };
        calls.state = [](DeviceAttributesSystemComponent& component)
        {
            int attributes = 0;
            // Returning true keeps the visit going, so the counter ends at the number of
            // registered attributes.
            component.VisitDeviceAttributes([&attributes](DeviceAttribute&) { ++attributes; return true; });
            // After a single Activate this reads "published, 2 attributes", the two being
            // DeviceModel and RAM. The middle choice tells a registrar left behind by another
            // component from an empty registry.
            return std::string(Registry::Get() == &component ? "published" : Registry::Get() ? "another published" : "none published") +
                ", " + std::to_string(attributes) + " attributes";
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(Registry::Get(), nullptr) << "a component destroyed while active leaves the registry";
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(DeviceAttributesSystemComponent, AVisitStopsWhenTheVisitorSaysSo)
    {
        DeviceAttributesSystemComponent component;
        for (const char* name : { "a", "b", "c" })
        {
            // Registration works without activation, so this test controls exactly which
            // attributes exist.
            ASSERT_TRUE(component.RegisterDeviceAttribute(VQStd::make_shared<NamedAttribute>(name)));
        }
        int calls = 0;
        component.VisitDeviceAttributes([&calls](DeviceAttribute&) {
            ++calls;
            return false;
        });
        // Three attributes are registered, but the first call returned false, so the other two are
        // not visited.
        EXPECT_EQ(calls, 1);
        std::string seen;
        component.VisitDeviceAttributes([&seen](DeviceAttribute& attribute) {
            seen += std::string(attribute.GetName());
            return true;
        });
        // The names are one letter each, so three characters mean three visits. The order of the
        // visits is left open.
        EXPECT_EQ(seen.size(), 3u);
        // A null attribute is refused with false.
        EXPECT_FALSE(component.RegisterDeviceAttribute(nullptr));
    }

    TEST(DeviceAttributesSystemComponent, AVisitorMayRegisterAndUnregisterAttributes)
    {
        DeviceAttributesSystemComponent component;
        const std::vector<std::string> names = { "a", "b", "c", "d", "e", "f" };
        for (const std::string& name : names)
        {
            ASSERT_TRUE(component.RegisterDeviceAttribute(VQStd::make_shared<NamedAttribute>(name.c_str())));
        }
        // Each visit replaces the visited attribute by a new one and drops the last attribute not yet visited.
        std::vector<std::string> seen;
        component.VisitDeviceAttributes([&](DeviceAttribute& attribute) {
            // Copied into a string, because the attribute is unregistered below while the name is
            // still needed for the checks and the replacement.
            const std::string name(attribute.GetName());
            seen.push_back(name);
            // From here on the registry no longer holds the attribute, so the visit itself has to
            // keep it alive for the next check.
            EXPECT_TRUE(component.UnregisterDeviceAttribute(name));
            EXPECT_EQ(std::string(attribute.GetName()), name) << "the visited attribute lives until its visit ends";
            EXPECT_TRUE(component.RegisterDeviceAttribute(VQStd::make_shared<NamedAttribute>(("new " + name).c_str())));
            // Searches from the back for a name that is neither visited nor already dropped;
            // UnregisterDeviceAttribute returns false for a dropped one and the search goes on.
            // Visited in the order of names, "a" drops "f", "b" drops "e" and "c" drops "d", so
            // three visits use up all six.
            for (auto other = names.rbegin(); other != names.rend(); ++other)
            {
                if (std::find(seen.begin(), seen.end(), *other) == seen.end() && component.UnregisterDeviceAttribute(*other))
                {
                    break;
                }
            }
            return true;
        });
        EXPECT_EQ(seen.size(), 3u) << "half are visited, the other half was dropped before its turn; new ones wait for the next visit";
        for (const std::string& name : seen)
        {
            // Every visited name is one of the originals, so no replacement called "new ..." was
            // visited in the same walk.
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
            EXPECT_NE(component.FindDeviceAttribute("new " + name), nullptr) << name;
        }
        for (const std::string& name : names)
        {
            // No original is left: three were replaced during their own visit and three were
            // dropped before their turn.
            EXPECT_EQ(component.FindDeviceAttribute(name), nullptr) << name;
        }
    }

    TEST(DeviceAttributesSystemComponent, AVisitorMayDestroyTheComponentAndTheWalkEndsThere)
    {
        // Declared before the component is made, so it is in force when the visitor deletes the
        // component and when the visit returns.
        VqTest::ScopedFreedMemoryPoison poison;
        auto* component = new DeviceAttributesSystemComponent();
        for (const char* name : { "a", "b", "c" })
        {
            ASSERT_TRUE(component->RegisterDeviceAttribute(VQStd::make_shared<NamedAttribute>(name)));
        }
        int visits = 0;
        component->VisitDeviceAttributes([&](DeviceAttribute&) {
            ++visits;
            delete component;
            // Cleared so that the delete at the end of the test does nothing after the visitor has
            // run, but still frees the component if no visit took place.
            component = nullptr;
            // The visitor asks to go on, so the walk can end after one visit only because it
            // notices that the component is gone.
            return true;
        });
        EXPECT_EQ(visits, 1) << "nothing of the component is visited once it is gone";
        delete component;
    }

    // Visits only read the registry, so two threads may visit at once, and the visits end in any order: the first
    // one to end leaves the other able to see its visitor replace the component (destroy it and register the same
    // attributes with a new one, which may take the same memory) and end there.
    TEST(DeviceAttributesSystemComponent, AVisitOverlappedByAnotherThreadsStillEndsWhereItsVisitorDestroysTheComponent)
    {
        auto* component = new DeviceAttributesSystemComponent();
        // The test's own references keep the attributes alive past the first component, so the
        // same objects can be registered with the second.
        std::vector<VQStd::shared_ptr<DeviceAttribute>> attributes;
        for (const char* name : { "a", "b", "c" })
        {
            attributes.push_back(VQStd::make_shared<NamedAttribute>(name));
            ASSERT_TRUE(component->RegisterDeviceAttribute(attributes.back()));
        }
        // Orders the two threads: 1 means the other thread is inside its first visit, 2 means this
        // thread is inside its own.
        std::atomic<int> stage{ 0 };
        const auto waitFor = [&stage](int wanted)
        {
            // The wait gives up after five seconds, so a visit that never starts leads to a failed
            // check and not to a test that hangs.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (stage < wanted && std::chrono::steady_clock::now() < deadline)
            {
                std::this_thread::yield();
            }
        };
        std::thread other(
            [&]
            {
                bool first = true;
                component->VisitDeviceAttributes(
                    [&](DeviceAttribute&)
                    {
                        // Only the first call signals and waits; the later ones run straight
                        // through, so the other walk ends soon after it is released.
                        if (std::exchange(first, false))
                        {
                            stage = 1;
                            waitFor(2);
                        }
                        return true;
                    });
            });
        // This thread begins its visit only once the other is inside one, so that the two overlap.
        waitFor(1);
        int visits = 0;
        component->VisitDeviceAttributes(
            [&](DeviceAttribute&)
            {
                // Reached only if the walk wrongly goes on after the replacement. Such visits are
                // counted and let through without replacing the component again, so the count
                // below shows how far the walk went.
                if (++visits > 1)
                {
                    return true;
                }
                // Releases the other visit, which then ends while this one is still under way.
                stage = 2;
                other.join(); // the other visit is over before this visitor replaces the component
                delete component;
                component = new DeviceAttributesSystemComponent();
                for (const VQStd::shared_ptr<DeviceAttribute>& attribute : attributes)
                {
                    // The new component holds the very same attribute objects, so a walk cannot
                    // tell from the attributes that its component was replaced.
                    component->RegisterDeviceAttribute(attribute);
                }
                return true;
            });
        // If the visitor did not run, the thread has not been joined yet, and destroying a
        // joinable std::thread would terminate the program.
        if (other.joinable())
        {
            other.join();
        }
        EXPECT_EQ(visits, 1);
        // Deletes the replacement made by the visitor; the first component was deleted there.
        delete component;
    }

    TEST(DeviceAttributesSystemComponent, ASecondComponentKeepsItsOwnMapOutOfTheRegistry)
    {
        DeviceAttributesSystemComponent first;
        DeviceAttributesSystemComponent second;
        first.Activate();
        second.Activate();
        // The second activation does not take over the place of the component already published.
        EXPECT_EQ(Registry::Get(), &first);
        // The second component still fills its own map and can be asked directly.
        EXPECT_NE(second.FindDeviceAttribute("RAM"), nullptr);
        second.Deactivate();
        // Deactivating the unpublished component must not withdraw the published one.
        EXPECT_EQ(Registry::Get(), &first);
        first.Deactivate();
        EXPECT_EQ(Registry::Get(), nullptr);
    }

    // A visitor may stop and start the component again, which lets go of every attribute and registers new ones
    // under the same names: the visit passes the new ones by, the old one it stands on lives through its visit,
    // and the component is published once afterwards.
    TEST(DeviceAttributesSystemComponent, AVisitorThatRestartsTheComponentVisitsNoneOfTheNewAttributes)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        DeviceAttributesSystemComponent component;
        component.Activate();
        ASSERT_EQ(Registry::Get(), &component);
        int visits = 0;
        component.VisitDeviceAttributes([&](DeviceAttribute& attribute) {
            ++visits;
            // Copied before the restart, so the check below compares against text that does not
            // belong to the attribute.
            const std::string name(attribute.GetName());
            // Deactivation releases the attribute being visited, and activation then registers new
            // objects under the same names. A walk that went by name alone would take them for
            // unvisited ones.
            component.Deactivate();
            component.Activate();
            EXPECT_EQ(std::string(attribute.GetName()), name) << "the visited attribute lives until its visit ends";
            return true;
        });
        EXPECT_EQ(visits, 1) << "the attributes registered by the restart wait for the next visit";
        EXPECT_EQ(Registry::Get(), &component);
        EXPECT_NE(component.FindDeviceAttribute("DeviceModel"), nullptr);
        EXPECT_NE(component.FindDeviceAttribute("RAM"), nullptr);
        int later = 0;
        // The counter is raised before it is compared, so the visitor returns true each time and
        // the walk covers both attributes.
        component.VisitDeviceAttributes([&later](DeviceAttribute&) { return ++later > 0; });
        EXPECT_EQ(later, 2);
        component.Deactivate();
        EXPECT_EQ(Registry::Get(), nullptr);
    }
} // namespace
