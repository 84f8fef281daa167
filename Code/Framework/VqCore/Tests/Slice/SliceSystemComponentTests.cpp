#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Slice/SliceAsset.h>
#include <VqCore/Slice/SliceSystemComponent.h>

#include "Common/RecordingTrace.h"

#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    //! Records what the slice system asks of the catalog, in order.
    struct CatalogRecorder : VQ::Data::AssetCatalogRequestBus::Handler
    {
        // The recorder hears calls from its construction on, so it has to exist before the
        // component is activated. The destructor takes it off the bus again, which keeps later
        // tests from calling a dead handler.
        CatalogRecorder() { BusConnect(); }
        ~CatalogRecorder() override { BusDisconnect(); }
        void EnableCatalogForAsset(const VQ::Data::AssetType& type) override { m_calls.push_back("enable " + type.ToString<std::string>()); }
        void AddExtension(const char* extension) override { m_calls.push_back(std::string("extension ") + extension); }
        // Both overrides append to this one list, so the order between enabling a type and adding
        // its extension is kept; a list per kind of call would lose it.
        std::vector<std::string> m_calls;
    };

    std::vector<std::string> ExpectedCatalogCalls()
    {
        // The vectors are compared element by element, so the order counts: slice before dynamic
        // slice, and a type before its extension.
        return { "enable " + VQ::SliceAsset::RTTI_Type().ToString<std::string>(), "extension slice",
            "enable " + VQ::DynamicSliceAsset::RTTI_Type().ToString<std::string>(), "extension dynamicslice" };
    }

    TEST(SliceSystemComponent, RegistersOneHandlerForBothSliceTypesWhileActiveAndTellsTheCatalog)
    {
        // The manager has to exist before Activate, which registers with it. The inner scope
        // destroys the component, trace and recorder while the manager is still there.
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        {
            CatalogRecorder catalog;
            VqTest::RecordingTrace trace;
            VQ::SliceSystemComponent component;
            component.Activate();
            VQ::Data::AssetManager& manager = VQ::Data::AssetManager::Instance();
            // Handlers are compared by address: the same address under both types shows one object
            // registered twice, which the handler's own count of 2 confirms.
            EXPECT_EQ(manager.GetHandler(VQ::SliceAsset::RTTI_Type()), &component.GetAssetHandler());
            EXPECT_EQ(manager.GetHandler(VQ::DynamicSliceAsset::RTTI_Type()), &component.GetAssetHandler());
            EXPECT_EQ(component.GetAssetHandler().GetHandledTypeCount(), 2);
            EXPECT_EQ(catalog.m_calls, ExpectedCatalogCalls());

            component.Deactivate();
            EXPECT_EQ(manager.GetHandler(VQ::SliceAsset::RTTI_Type()), nullptr);
            EXPECT_EQ(manager.GetHandler(VQ::DynamicSliceAsset::RTTI_Type()), nullptr);
            // Activation made four calls, two for each type. The count still being 4 shows that
            // deactivation sent the catalog nothing the recorder listens for.
            EXPECT_EQ(catalog.m_calls.size(), 4u) << "the catalog keeps the slice types";
            // The message calls front() on a list that may be empty, but gtest evaluates it only
            // when the check has failed, and then there is an entry.
            EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        }
        VQ::Data::AssetManager::Destroy();
    }

    TEST(SliceSystemComponent, WithoutAnAssetManagerReportsAndStillTellsTheCatalog)
    {
        // An ASSERT, since with a manager present the error expected below would not be reported
        // and the rest would test something else.
        ASSERT_FALSE(VQ::Data::AssetManager::IsReady());
        CatalogRecorder catalog;
        VqTest::RecordingTrace trace;
        VQ::SliceSystemComponent component;
        // Making the component may report something of its own. Clearing here lets the exact
        // comparison below cover Activate alone.
        trace.Clear();
        component.Activate();
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "SliceSystemComponent: Can't register slice asset handler with AssetManager." });
        EXPECT_EQ(catalog.m_calls, ExpectedCatalogCalls());
        // Nothing was registered, so this Deactivate has no handler to withdraw and must still
        // pass without an assert.
        component.Deactivate();
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Activate and Deactivate in every order: one registration for both slice types or none, and nothing to report;
    // a second Activate registered the handler again, which the manager refused with an error for each type.
    TEST(SliceSystemComponent, ActivateAndDeactivateInEveryOrderLeaveOneRegistrationOrNone)
    {
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        {
            CatalogRecorder catalog;
            VqTest::RecordingTrace trace;
            VqTest::LifecycleCalls<VQ::SliceSystemComponent> calls;
            calls.make = [] { return std::make_unique<VQ::SliceSystemComponent>(); };
            // Tells the matrix whether starting worked: after Activate the slice type must resolve
            // to this component's handler, not merely to some handler.
            calls.start = [](VQ::SliceSystemComponent& component)
            {
                component.Activate();
                return VQ::Data::AssetManager::Instance().GetHandler(VQ::SliceAsset::RTTI_Type()) == &component.GetAssetHandler();
            };
            calls.stop = [](VQ::SliceSystemComponent& component) { component.Deactivate(); };
            calls.state = [](VQ::SliceSystemComponent& component)
            {
                VQ::Data::AssetManager& manager = VQ::Data::AssetManager::Instance();
                const bool both = manager.GetHandler(VQ::SliceAsset::RTTI_Type()) == &component.GetAssetHandler() &&
                    manager.GetHandler(VQ::DynamicSliceAsset::RTTI_Type()) == &component.GetAssetHandler();
                const bool none = manager.GetHandler(VQ::SliceAsset::RTTI_Type()) == nullptr &&
                    manager.GetHandler(VQ::DynamicSliceAsset::RTTI_Type()) == nullptr;
                // "one type" is the fallback for anything that is neither complete nor empty, such
                // as a slice type registered without the dynamic one. A full registration with a
                // count of 2 reads "both types, handles 2", so a count that disagrees with the
                // manager shows up in the text as well.
                return std::string(both ? "both types" : none ? "no type" : "one type") + ", handles " +
                    std::to_string(component.GetAssetHandler().GetHandledTypeCount());
            };
            VqTest::RunLifecycleMatrix(calls);
            // Each handler made without a serialize context says so; what the manager says is the point here.
            std::vector<std::string> managerErrors;
            for (const std::string& error : trace.Errors())
            {
                // rfind with position 0 can match only at the start, so this is a prefix test; a
                // message that merely mentions the text further on is not taken.
                if (error.rfind("AssetDatabase: ", 0) == 0)
                {
                    managerErrors.push_back(error);
                }
            }
            // Comparing with an empty list instead of calling empty() makes gtest print the
            // unexpected messages.
            EXPECT_EQ(managerErrors, std::vector<std::string>{});
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        }
        VQ::Data::AssetManager::Destroy();
    }

    // The asset manager owns the handlers still registered when it goes, so an application that ends it
    // before the slice system must not leave it the component's own: the manager deleted a member it never
    // allocated. After that the component stays usable with the next manager.
    TEST(SliceSystemComponent, AnAssetManagerDestroyedWhileActiveLeavesTheComponentUsable)
    {
        CatalogRecorder catalog;
        VqTest::RecordingTrace trace;
        // Declared outside the lifetime of either manager, so the same component lives through the
        // first one's end and registers with the second.
        VQ::SliceSystemComponent component;
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        component.Activate();
        EXPECT_EQ(component.GetAssetHandler().GetHandledTypeCount(), 2);
        VQ::Data::AssetManager::Destroy();
        // A count of 0 shows that the handler itself was told to let go. The manager's table is
        // gone by now and could not be asked.
        EXPECT_EQ(component.GetAssetHandler().GetHandledTypeCount(), 0);
        // No manager exists at this point, so the component has to get through deactivation
        // without one.
        component.Deactivate();

        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        component.Activate();
        VQ::Data::AssetManager& manager = VQ::Data::AssetManager::Instance();
        EXPECT_EQ(manager.GetHandler(VQ::SliceAsset::RTTI_Type()), &component.GetAssetHandler());
        EXPECT_EQ(manager.GetHandler(VQ::DynamicSliceAsset::RTTI_Type()), &component.GetAssetHandler());
        component.Deactivate();
        EXPECT_EQ(manager.GetHandler(VQ::SliceAsset::RTTI_Type()), nullptr);
        VQ::Data::AssetManager::Destroy();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    TEST(SliceSystemComponent, TwoCannotShareAnEntity)
    {
        VqTest::RecordingTrace trace;
        // The descriptor is released after the inner scope, so the entity goes first.
        VQ::ComponentDescriptor* descriptor = VQ::SliceSystemComponent::CreateDescriptor();
        {
            VQ::Entity entity("system");
            ASSERT_TRUE(entity.AddComponent(new VQ::SliceSystemComponent()));
            EXPECT_FALSE(entity.IsComponentReadyToAdd(VQ::SliceSystemComponent::RTTI_Type()));
            // Adding the second component succeeds although the check above says it is not ready
            // to be added. The clash is reported when the dependencies are evaluated.
            ASSERT_TRUE(entity.AddComponent(new VQ::SliceSystemComponent()));
            EXPECT_EQ(entity.EvaluateDependencies(), VQ::Entity::DependencySortResult::IncompatibleServices);
        }
        descriptor->ReleaseDescriptor();
    }

    TEST(SliceSystemComponent, DeclaresItsServices)
    {
        using Services = VQ::ComponentDescriptor::DependencyArrayType;
        struct Case
        {
            const char* m_kind;
            void (*m_get)(Services&);
            Services m_expected;
        };
        const Case cases[] = {
            { "provided", &VQ::SliceSystemComponent::GetProvidedServices, { VQ::Crc32(0x1A5B7AADu) } },
            { "incompatible", &VQ::SliceSystemComponent::GetIncompatibleServices, { VQ::Crc32(0x1A5B7AADu) } },
            { "dependent", &VQ::SliceSystemComponent::GetDependentServices, { VQ::Crc32(0x3ABF5601u), VQ::Crc32(0xC68FFC57u) } },
        };
        for (const Case& c : cases)
        {
            // The getter fills the array it is handed, so each case starts with an empty one.
            Services services;
            c.m_get(services);
            EXPECT_EQ(services, c.m_expected) << c.m_kind;
        }
    }
} // namespace

namespace
{
    //! A catalog that runs a callback each time it is told to list the slice type.
    struct CatalogListener : VQ::Data::AssetCatalogRequestBus::Handler
    {
        explicit CatalogListener(std::function<void()> callback)
            : m_callback(std::move(callback))
        {
            // Connecting comes after m_callback is set, so no catalog event can find it empty.
            BusConnect();
        }
        ~CatalogListener() override { BusDisconnect(); }
        void EnableCatalogForAsset(const VQ::Data::AssetType& type) override
        {
            // One activation announces two types. Reacting to the slice type alone runs the
            // callback once per activation, and in the middle of it, since the dynamic slice type
            // is announced later.
            if (type == VQ::SliceAsset::RTTI_Type())
            {
                m_callback();
            }
        }
        void AddExtension(const char*) override {}
        std::function<void()> m_callback;
    };

    // What a catalog may do from inside the component's activation: start the component over, ask the asset manager
    // for its handler, leave the catalog bus, drop another catalog, stop the component, or destroy it. Afterwards
    // the component still registers and tells the catalog, and nothing is registered twice or left behind.
    TEST(SliceSystemComponent, WhatACatalogDoesFromInsideTheActivationLeavesTheComponentWorking)
    {
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        {
            VqTest::RecordingTrace trace;
            VqTest::CallbackCalls<VQ::SliceSystemComponent> calls;
            calls.make = [] { return std::make_unique<VQ::SliceSystemComponent>(); };
            // The listener is on the bus exactly as long as it lives, so dropping the last shared
            // pointer is what unsubscribes it.
            calls.subscribe = [](VQ::SliceSystemComponent&, std::function<void()> callback)
            { return std::make_shared<CatalogListener>(std::move(callback)); };
            // Deactivating first makes the trigger a full new activation even when the component
            // is already active.
            calls.trigger = [](VQ::SliceSystemComponent& component)
            {
                component.Deactivate();
                component.Activate();
            };
            // Asked from inside the catalog's callback, this holds only if the handler is
            // registered before the catalog is told.
            calls.ask = [](VQ::SliceSystemComponent& component)
            {
                EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(VQ::SliceAsset::RTTI_Type()), &component.GetAssetHandler());
            };
            calls.clear = [](VQ::SliceSystemComponent& component) { component.Deactivate(); };
            VqTest::RunCallbackMatrix(calls);
            // Whatever the callbacks did, including destroying the component, no registration may
            // outlast the matrix.
            EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(VQ::SliceAsset::RTTI_Type()), nullptr);
            EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(VQ::DynamicSliceAsset::RTTI_Type()), nullptr);
            std::vector<std::string> managerErrors;
            for (const std::string& error : trace.Errors())
            {
                if (error.rfind("AssetDatabase: ", 0) == 0)
                {
                    managerErrors.push_back(error);
                }
            }
            EXPECT_EQ(managerErrors, std::vector<std::string>{});
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        }
        VQ::Data::AssetManager::Destroy();
    }

    //! Runs a callback once, when the asset manager next starts to deliver its events.
    struct DispatchListener : VQ::Data::AssetManagerNotificationBus::Handler
    {
        explicit DispatchListener(std::function<void()> callback)
            : m_callback(std::move(callback))
        {
            BusConnect();
        }
        ~DispatchListener() override { BusDisconnect(); }
        void OnEventsDispatchStarting() override
        {
            // The member is emptied before the call, so a further dispatch caused by the callback
            // finds nothing to run. The empty member also serves the test below as proof that the
            // listener was told.
            if (auto callback = std::exchange(m_callback, nullptr))
            {
                callback();
            }
        }
        std::function<void()> m_callback;
    };

    // Letting go of the handler makes the asset manager deliver its queued events first; whoever hears them may
    // destroy the component, or start it again, from inside its deactivation.
    TEST(SliceSystemComponent, WhatAnAssetEventListenerDoesFromInsideTheDeactivationLeavesNoHandlerBehind)
    {
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        {
            VqTest::RecordingTrace trace;
            for (const bool destroy : { true, false })
            {
                SCOPED_TRACE(destroy ? "destroyed from inside" : "activated again from inside");
                auto component = std::make_unique<VQ::SliceSystemComponent>();
                component->Activate();
                // Made after the first Activate, so its single shot is still unused when
                // Deactivate runs. It refers to the unique_ptr, which is declared earlier and so
                // outlives it.
                DispatchListener listener(
                    [&component, destroy]
                    {
                        if (destroy)
                        {
                            component.reset();
                        }
                        else
                        {
                            component->Activate();
                        }
                    });
                // The callback may reset the unique_ptr during the call, so the call goes through
                // a plain pointer. In that case raw dangles afterwards and is not used again.
                VQ::SliceSystemComponent* const raw = component.get();
                raw->Deactivate();
                EXPECT_EQ(listener.m_callback, nullptr) << "the listener was not told";
                VQ::Data::AssetManager& manager = VQ::Data::AssetManager::Instance();
                // Both cases expect no handler. When the listener activates the component again,
                // the deactivation already under way still has the last word, and the count below
                // is 0.
                EXPECT_EQ(manager.GetHandler(VQ::SliceAsset::RTTI_Type()), nullptr);
                EXPECT_EQ(manager.GetHandler(VQ::DynamicSliceAsset::RTTI_Type()), nullptr);
                // Empty in the destroying case; otherwise the component must still be able to
                // start normally.
                if (component)
                {
                    EXPECT_EQ(component->GetAssetHandler().GetHandledTypeCount(), 0);
                    component->Activate();
                    EXPECT_EQ(manager.GetHandler(VQ::SliceAsset::RTTI_Type()), &component->GetAssetHandler()) << "it starts again";
                    component->Deactivate();
                }
            }
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        }
        VQ::Data::AssetManager::Destroy();
    }
} // namespace
