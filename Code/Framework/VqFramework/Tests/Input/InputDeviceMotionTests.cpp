#include "InputTestDevice.h"

#include <VqFramework/Input/Devices/Motion/InputDeviceMotion.h>
#include <VqFramework/Input/Devices/Mouse/InputDeviceMouse.h>
#include <VqFramework/Input/Utils/ImplementationTick.h>

#include <Tests/Common/PoisonFreedMemory.h>
#include <Tests/Common/RecordingTrace.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <set>
#include <string>

namespace InputDeviceMotionTests
{
    using VqFramework::InputChannelId;
    using VqFramework::InputDeviceId;
    using VqFramework::InputDeviceMotion;
    using Events = VqFramework::ApplicationLifecycleEvents;
    using VqInputTest::Recorder;

    class ScriptedSensors : public InputDeviceMotion::Implementation
    {
    public:
        using Implementation::Implementation;
        using Implementation::ProcessAccelerationData;
        using Implementation::ProcessOrientationData;
        using Implementation::ProcessRotationRateData;
        bool IsConnected() const override { return true; }
        void TickInputDevice() override
        {
            if (m_onTick)
            {
                m_onTick();
            }
        }
        void ApplyEnabledInputChannels(const InputDeviceMotion::InputChannelIdSet& enabled) override
        {
            std::set<std::string> names;
            for (const InputChannelId& id : enabled)
            {
                names.insert(id.GetName());
                if (m_onEach)
                {
                    m_onEach(id);
                    if (VqFramework::Internal::DeviceGoneDuringTick())
                    {
                        return;
                    }
                }
            }
            m_applied.push_back(names);
        }
        std::vector<std::set<std::string>> m_applied;
        //! Called for each channel while the set is walked, as a sensor switched on may report at once.
        std::function<void(const InputChannelId&)> m_onEach;
        //! Called from the platform's tick, as a reading it reports there is heard at once.
        std::function<void()> m_onTick;
    };

    struct ScriptedFactory : InputDeviceMotion::ImplementationFactory
    {
        VQStd::unique_ptr<InputDeviceMotion::Implementation> Create(InputDeviceMotion& device) override { return VQStd::make_unique<ScriptedSensors>(device); }
    };

    struct Motion : ::testing::Test
    {
        ScriptedFactory m_factory;
        InputDeviceMotion m_motion{ InputDeviceMotion::Id, &m_factory };
        ScriptedSensors& Platform() { return *static_cast<ScriptedSensors*>(m_motion.GetImplementation()); }
        void Enable(const InputChannelId& id, bool enabled)
        {
            VqFramework::InputMotionSensorRequestBus::Event(InputDeviceMotion::Id, &VqFramework::InputMotionSensorRequests::SetInputChannelEnabled, id, enabled);
        }
    };

    TEST(MotionWithoutPlatform, IgnoresEnableRequests)
    {
        InputDeviceMotion motion;
        EXPECT_FALSE(motion.IsSupported());
        EXPECT_FALSE(motion.IsConnected());
        motion.SetInputChannelEnabled(InputDeviceMotion::Acceleration::Raw, true);
        EXPECT_FALSE(motion.GetInputChannelEnabled(InputDeviceMotion::Acceleration::Raw));
        EXPECT_EQ(motion.GetInputChannelsById().size(), 9u);
        EXPECT_TRUE(InputDeviceMotion::IsMotionDevice(InputDeviceId("motion", 2)));
    }

    TEST_F(Motion, PlatformHearsOnlyRealChangesWithTheWholeSet)
    {
        using Set = std::set<std::string>;
        Enable(InputDeviceMotion::Acceleration::Raw, true);
        Enable(InputDeviceMotion::Acceleration::Raw, true);
        Enable(InputDeviceMotion::Orientation::Current, true);
        Enable(InputDeviceMotion::Acceleration::Raw, false);
        Enable(VqFramework::InputDeviceMouse::Button::Left, true);
        EXPECT_EQ(Platform().m_applied, (std::vector<Set>{ Set{ "motion_acceleration_raw" }, Set{ "motion_acceleration_raw", "motion_orientation_current" },
                                            Set{ "motion_orientation_current" } }));
        EXPECT_FALSE(m_motion.GetInputChannelEnabled(VqFramework::InputDeviceMouse::Button::Left));
    }

    TEST_F(Motion, SuspensionSwitchesSensorsOffAndResumptionRestoresThem)
    {
        using Set = std::set<std::string>;
        Enable(InputDeviceMotion::RotationRate::Raw, true);
        Platform().m_applied.clear();
        VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationSuspended, Events::Event::None);
        EXPECT_TRUE(m_motion.GetInputChannelEnabled(InputDeviceMotion::RotationRate::Raw));
        VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationResumed, Events::Event::Suspend);
        EXPECT_EQ(Platform().m_applied, (std::vector<Set>{ Set{}, Set{ "motion_rotation_rate_raw" } }));
        EXPECT_TRUE(m_motion.GetInputChannelEnabled(InputDeviceMotion::RotationRate::Raw));
    }

    // Suspension is the device's stop and resumption its start, each of which may come twice or alone: each one
    // tells the platform the whole set it stands for, so the sensors end as the last event left them and the
    // enabled channels are kept throughout.
    TEST_F(Motion, SuspensionsAndResumptionsInAnyOrderLeaveTheSensorsAsTheLastOneSays)
    {
        using Set = std::set<std::string>;
        const Set on{ "motion_rotation_rate_raw" };
        struct Row
        {
            const char* name;
            std::vector<bool> suspends; // true: suspended, false: resumed
        };
        const Row rows[] = {
            { "resumed without a suspension", { false } },
            { "suspended twice, resumed once", { true, true, false } },
            { "suspended once, resumed twice", { true, false, false } },
            { "suspended again after a resumption", { true, false, true } },
        };
        Enable(InputDeviceMotion::RotationRate::Raw, true);
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            Platform().m_applied.clear();
            for (const bool suspend : row.suspends)
            {
                if (suspend)
                {
                    VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationSuspended, Events::Event::None);
                }
                else
                {
                    VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationResumed, Events::Event::Suspend);
                }
            }
            ASSERT_EQ(Platform().m_applied.size(), row.suspends.size());
            EXPECT_EQ(Platform().m_applied.back(), row.suspends.back() ? Set{} : on);
            EXPECT_TRUE(m_motion.GetInputChannelEnabled(InputDeviceMotion::RotationRate::Raw));
        }
        // The last row ended suspended: a channel enabled now waits for the resumption.
        Platform().m_applied.clear();
        Enable(InputDeviceMotion::Acceleration::Raw, true);
        EXPECT_TRUE(Platform().m_applied.empty());
        VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationResumed, Events::Event::Suspend);
        EXPECT_EQ(Platform().m_applied, (std::vector<Set>{ Set{ "motion_acceleration_raw", "motion_rotation_rate_raw" } }));
    }

    TEST_F(Motion, AChannelEnabledWhileSuspendedWaitsForTheResumption)
    {
        using Set = std::set<std::string>;
        Enable(InputDeviceMotion::RotationRate::Raw, true);
        Platform().m_applied.clear();
        VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationSuspended, Events::Event::None);
        Enable(InputDeviceMotion::Acceleration::Raw, true);
        Enable(InputDeviceMotion::RotationRate::Raw, false);
        EXPECT_TRUE(m_motion.GetInputChannelEnabled(InputDeviceMotion::Acceleration::Raw));
        EXPECT_EQ(Platform().m_applied, (std::vector<Set>{ Set{} })) << "no sensor is switched on while suspended";
        VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationResumed, Events::Event::Suspend);
        EXPECT_EQ(Platform().m_applied, (std::vector<Set>{ Set{}, Set{ "motion_acceleration_raw" } }));
    }

    TEST_F(Motion, AReplacedPlatformSwitchesOnTheSensorsOfTheEnabledChannels)
    {
        using Set = std::set<std::string>;
        Enable(InputDeviceMotion::RotationRate::Raw, true);
        struct Case
        {
            const char* m_name;
            bool m_suspended;
            std::vector<Set> m_applied;
        };
        const Case cases[] = {
            { "running", false, { Set{ "motion_rotation_rate_raw" } } },
            { "suspended", true, {} },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            if (c.m_suspended)
            {
                VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationSuspended, Events::Event::None);
            }
            VqFramework::InputDeviceImplementationRequest<InputDeviceMotion>::Bus::Event(InputDeviceMotion::Id,
                &VqFramework::InputDeviceImplementationRequest<InputDeviceMotion>::ReplaceImplementation, &m_factory);
            EXPECT_EQ(Platform().m_applied, c.m_applied);
            Recorder recorder;
            Platform().ProcessRotationRateData(InputDeviceMotion::RotationRate::Raw, VQ::Vector3(1.0f, 0.0f, 0.0f));
            EXPECT_EQ(recorder.m_events.size(), 1u) << "the channel stays enabled";
        }
        Platform().m_applied.clear();
        VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationResumed, Events::Event::Suspend);
        EXPECT_EQ(Platform().m_applied, (std::vector<Set>{ Set{ "motion_rotation_rate_raw" } }));
    }

    TEST_F(Motion, ReadingsReachOnlyEnabledChannelsOfTheirGroupAtOnce)
    {
        Recorder recorder;
        Platform().ProcessAccelerationData(InputDeviceMotion::Acceleration::Raw, VQ::Vector3(0.0f, 0.0f, 9.8f));
        EXPECT_TRUE(recorder.m_events.empty()) << "not enabled";
        Enable(InputDeviceMotion::RotationRate::Unbiased, true);
        Enable(InputDeviceMotion::Orientation::Current, true);
        Platform().ProcessRotationRateData(InputDeviceMotion::RotationRate::Unbiased, VQ::Vector3(1.0f, 0.0f, 0.0f));
        ASSERT_EQ(recorder.m_events.size(), 1u);
        EXPECT_EQ(recorder.m_events[0].m_channel, "motion_rotation_rate_unbiased");
        Platform().ProcessAccelerationData(InputDeviceMotion::Orientation::Current, VQ::Vector3(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(recorder.m_events.size(), 1u) << "an id of another group is ignored";
        Platform().ProcessOrientationData(InputDeviceMotion::Orientation::Current, VQ::Quaternion(0.0f, 0.0f, 0.1f, 0.995f));
        EXPECT_EQ(recorder.m_events.size(), 2u);
    }

    // A sensor switched on may report at once, and whoever hears it may change the channels again: the platform
    // walked the device's own set while that changed under it, and stepped on from an entry erased meanwhile
    // (seen by valgrind).
    TEST_F(Motion, ChannelsChangedWhileThePlatformAppliesThemLeaveItAWholeSetToWalk)
    {
        using Set = std::set<std::string>;
        Enable(InputDeviceMotion::Acceleration::Raw, true);
        bool changed = false;
        Platform().m_onEach = [&](const InputChannelId& id)
        {
            if (!changed && id == InputDeviceMotion::Orientation::Current)
            {
                changed = true;
                m_motion.SetInputChannelEnabled(InputDeviceMotion::Orientation::Current, false);
                for (const InputChannelId& field : InputDeviceMotion::MagneticField::All)
                {
                    m_motion.SetInputChannelEnabled(field, true);
                }
            }
        };
        Enable(InputDeviceMotion::Orientation::Current, true);
        ASSERT_TRUE(changed);
        EXPECT_FALSE(m_motion.GetInputChannelEnabled(InputDeviceMotion::Orientation::Current));
        const Set last{ "motion_acceleration_raw", "motion_magnetic_field_north", "motion_magnetic_field_raw", "motion_magnetic_field_unbiased" };
        ASSERT_EQ(Platform().m_applied.size(), 7u) << "the first, the four changes made inside, the walk they interrupted and the set now";
        EXPECT_EQ(Platform().m_applied[4], last) << "the last change made inside hands over the whole set";
        EXPECT_EQ(Platform().m_applied[5], (Set{ "motion_acceleration_raw", "motion_orientation_current" })) << "the interrupted walk saw its own set";
        EXPECT_EQ(Platform().m_applied[6], last) << "and the set asked for now has the last word";
    }

    // Whoever hears a sensor that reports as it is switched on may replace the platform half: the one walking the set
    // must outlive its walk, and the new one switch on what is enabled.
    TEST_F(Motion, APlatformReplacedWhileItAppliesTheChannelsFinishesItsWalkFirst)
    {
        using Set = std::set<std::string>;
        const VqTest::ScopedFreedMemoryPoison poison;
        const ScriptedSensors* first = &Platform();
        bool replaced = false;
        Platform().m_onEach = [&](const InputChannelId&)
        {
            if (!replaced)
            {
                replaced = true;
                VqFramework::InputDeviceImplementationRequest<InputDeviceMotion>::Bus::Event(InputDeviceMotion::Id,
                    &VqFramework::InputDeviceImplementationRequest<InputDeviceMotion>::ReplaceImplementation, &m_factory);
            }
        };
        Enable(InputDeviceMotion::Acceleration::Raw, true);
        ASSERT_TRUE(replaced);
        ASSERT_NE(&Platform(), first);
        EXPECT_EQ(Platform().m_applied, (std::vector<Set>{ Set{ "motion_acceleration_raw" } }));
    }

    // Whoever hears a sensor that reports as it is switched on may destroy the device: the walk learns it and stops,
    // and neither the device nor its platform half is touched again (the device marked its walk over in freed memory).
    TEST(MotionDestroyedByAListener, WhileThePlatformAppliesTheChannelsStopsTheWalk)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        ScriptedFactory factory;
        auto* motion = new InputDeviceMotion(InputDeviceMotion::Id, &factory);
        auto& platform = *static_cast<ScriptedSensors*>(motion->GetImplementation());
        bool goneSeen = false;
        int calls = 0;
        platform.m_onEach = [&](const InputChannelId&)
        {
            // This function is freed with the platform half: what it needs afterwards is taken onto the stack first.
            bool& seen = goneSeen;
            ++calls;
            delete std::exchange(motion, nullptr);
            seen = VqFramework::Internal::DeviceGoneDuringTick();
        };
        motion->SetInputChannelEnabled(InputDeviceMotion::Acceleration::Raw, true);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(goneSeen) << "the walk must learn that its device is gone";
        EXPECT_EQ(motion, nullptr);
    }
} // namespace InputDeviceMotionTests

namespace InputDeviceMotionTests
{
    // The platform's last word decides which sensors run: when the channels change, or the application is
    // suspended, while the platform walks a set (a sensor switched on reports at once, and its listener answers),
    // the walk that was interrupted must not have the last word with the set it started from.
    TEST_F(Motion, WhatChangesWhileThePlatformWalksASetHasTheLastWord)
    {
        using Set = std::set<std::string>;
        struct Case
        {
            const char* m_name;
            std::function<void(Motion&)> m_inside; //!< run once, from inside the walk
            std::function<void(Motion&)> m_start;  //!< what starts the walk
            bool m_suspendedFirst;
            Set m_last;
        };
        const auto suspend = [](Motion&) { VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationSuspended, Events::Event::None); };
        const auto resume = [](Motion&) { VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationResumed, Events::Event::Suspend); };
        const Case cases[] = {
            { "suspended while resuming", suspend, resume, true, Set{} },
            { "a channel disabled while it is switched on",
                [](Motion& m) { m.m_motion.SetInputChannelEnabled(InputDeviceMotion::Orientation::Current, false); },
                [](Motion& m) { m.Enable(InputDeviceMotion::Orientation::Current, true); }, false, Set{ "motion_rotation_rate_raw" } },
            { "another channel enabled while one is switched on",
                [](Motion& m) { m.m_motion.SetInputChannelEnabled(InputDeviceMotion::Acceleration::Raw, true); },
                [](Motion& m) { m.Enable(InputDeviceMotion::Orientation::Current, true); }, false,
                Set{ "motion_acceleration_raw", "motion_orientation_current", "motion_rotation_rate_raw" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            resume(*this);
            Enable(InputDeviceMotion::Acceleration::Raw, false);
            Enable(InputDeviceMotion::Orientation::Current, false);
            Enable(InputDeviceMotion::RotationRate::Raw, true);
            if (c.m_suspendedFirst)
            {
                suspend(*this);
            }
            Platform().m_applied.clear();
            bool ran = false;
            Platform().m_onEach = [&](const InputChannelId&)
            {
                if (!std::exchange(ran, true))
                {
                    c.m_inside(*this);
                }
            };
            c.m_start(*this);
            Platform().m_onEach = nullptr;
            ASSERT_TRUE(ran);
            ASSERT_FALSE(Platform().m_applied.empty());
            EXPECT_EQ(Platform().m_applied.back(), c.m_last) << Platform().m_applied.size() << " sets applied";
        }
    }
} // namespace InputDeviceMotionTests

namespace InputDeviceMotionTests
{
    // Readings are mostly reported from the platform's tick, and whoever hears one may switch channels on there; the
    // walk that starts may in turn be answered by a suspension (or another change). The tick must then not end
    // with the platform holding the set that walk started from.
    TEST_F(Motion, WhatChangesInsideAWalkStartedFromTheTickHasTheLastWord)
    {
        using Set = std::set<std::string>;
        struct Case
        {
            const char* m_name;
            std::function<void(Motion&)> m_inside; //!< run once, from inside the walk the tick started
            Set m_last;
        };
        const Case cases[] = {
            { "suspended", [](Motion&) { VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationSuspended, Events::Event::None); },
                Set{} },
            { "the new channel disabled again",
                [](Motion& m) { m.m_motion.SetInputChannelEnabled(InputDeviceMotion::Orientation::Current, false); },
                Set{ "motion_rotation_rate_raw" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationResumed, Events::Event::Suspend);
            Enable(InputDeviceMotion::Orientation::Current, false);
            Enable(InputDeviceMotion::RotationRate::Raw, true);
            Platform().m_applied.clear();
            bool ran = false;
            Platform().m_onTick = [this] { Enable(InputDeviceMotion::Orientation::Current, true); };
            Platform().m_onEach = [&](const InputChannelId&)
            {
                if (!std::exchange(ran, true))
                {
                    c.m_inside(*this);
                }
            };
            m_motion.TickInputDevice();
            Platform().m_onTick = nullptr;
            Platform().m_onEach = nullptr;
            ASSERT_TRUE(ran);
            ASSERT_FALSE(Platform().m_applied.empty());
            EXPECT_EQ(Platform().m_applied.back(), c.m_last) << Platform().m_applied.size() << " sets applied";
        }
    }
} // namespace InputDeviceMotionTests

namespace InputDeviceMotionTests
{
    // The walk a reading in the tick starts may end with the device destroyed by whoever heard a sensor report: the
    // walk and the tick both stop there, and neither hands the platform a set afterwards.
    TEST(MotionDestroyedByAListener, InsideAWalkTheTickStartedStopsTheWalkAndTheTick)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        ScriptedFactory factory;
        auto* motion = new InputDeviceMotion(InputDeviceMotion::Id, &factory);
        auto* platform = static_cast<ScriptedSensors*>(motion->GetImplementation());
        motion->SetInputChannelEnabled(InputDeviceMotion::RotationRate::Raw, true);
        bool goneSeen = false;
        int walks = 0;
        platform->m_onTick = [&motion]
        {
            InputDeviceMotion* device = motion;
            device->SetInputChannelEnabled(InputDeviceMotion::Orientation::Current, true);
        };
        platform->m_onEach = [&](const InputChannelId&)
        {
            bool& seen = goneSeen;
            int& counted = walks;
            ++counted;
            delete std::exchange(motion, nullptr);
            seen = VqFramework::Internal::DeviceGoneDuringTick();
        };
        motion->TickInputDevice();
        EXPECT_EQ(walks, 1);
        EXPECT_TRUE(goneSeen);
        EXPECT_EQ(motion, nullptr);
    }
} // namespace InputDeviceMotionTests

namespace InputDeviceMotionTests
{
    // Scripts can make a motion device of their own, built with the same id as the input system's, and the sensor
    // requests have one handler per id: the device there first keeps hearing them, also once the script's has gone,
    // and one that waited hears them once the first has gone.
    TEST(MotionDevicesOfOneId, TheDeviceThereFirstKeepsTheSensorRequestsOfItsId)
    {
        VqTest::RecordingTrace trace;
        ScriptedFactory factory;
        InputDeviceMotion system(InputDeviceMotion::Id, &factory);
        const auto enable = [](const InputChannelId& id, bool on)
        {
            VqFramework::InputMotionSensorRequestBus::Event(InputDeviceMotion::Id, &VqFramework::InputMotionSensorRequests::SetInputChannelEnabled, id, on);
        };
        {
            InputDeviceMotion script(InputDeviceMotion::Id, &factory);
            enable(InputDeviceMotion::Acceleration::Raw, true);
            EXPECT_TRUE(system.GetInputChannelEnabled(InputDeviceMotion::Acceleration::Raw)) << "the device there first keeps the id";
            EXPECT_FALSE(script.GetInputChannelEnabled(InputDeviceMotion::Acceleration::Raw));
        }
        enable(InputDeviceMotion::Orientation::Current, true);
        EXPECT_TRUE(system.GetInputChannelEnabled(InputDeviceMotion::Orientation::Current)) << "the system's device is still reached";
        {
            // The other way round: the device that waited takes the id over when the one holding it goes.
            auto first = std::make_unique<InputDeviceMotion>(InputDeviceId("motion", 3), &factory);
            InputDeviceMotion waiting(InputDeviceId("motion", 3), &factory);
            first.reset();
            VqFramework::InputMotionSensorRequestBus::Event(InputDeviceId("motion", 3), &VqFramework::InputMotionSensorRequests::SetInputChannelEnabled,
                InputDeviceMotion::Acceleration::User, true);
            EXPECT_TRUE(waiting.GetInputChannelEnabled(InputDeviceMotion::Acceleration::User));
        }
        EXPECT_FALSE(VqFramework::InputMotionSensorRequestBus::HasHandlers(InputDeviceId("motion", 3)));
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{}) << "a second device of the id is no misuse of the bus";
    }
} // namespace InputDeviceMotionTests

namespace InputDeviceMotionTests
{
    // Scripts see the device's name and one constant per channel, and a script may make a motion device of its own
    // beside the input system's: the system's keeps the sensor requests, before and after the script's is collected.
    TEST(MotionScripts, SeeTheConstantsAndMayMakeADeviceBesideTheSystemsOwn)
    {
        VqTest::RecordingTrace trace;
        ScriptedFactory factory;
        InputDeviceMotion system(InputDeviceMotion::Id, &factory);
        VQ::BehaviorContext behavior;
        InputDeviceMotion::Reflect(&behavior);
        const auto found = behavior.m_classesByName.find("InputDeviceMotion");
        ASSERT_NE(found, behavior.m_classesByName.end());
        EXPECT_EQ(found->second->m_properties.size(), 10u);
        EXPECT_TRUE(found->second->m_properties.contains("motion_orientation_current"));
        VQ::ScriptContext script;
        script.BindTo(&behavior);
        std::string errors;
        script.SetErrorHook([&errors](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message) { errors += message; });
        ASSERT_TRUE(script.Execute("own = InputDeviceMotion()")) << errors;
        const auto enable = [](const InputChannelId& id)
        {
            VqFramework::InputMotionSensorRequestBus::Event(InputDeviceMotion::Id, &VqFramework::InputMotionSensorRequests::SetInputChannelEnabled, id, true);
        };
        enable(InputDeviceMotion::Acceleration::Raw);
        EXPECT_TRUE(system.GetInputChannelEnabled(InputDeviceMotion::Acceleration::Raw));
        // The class's storage is native-owned (scripts also hold the system's devices, which they must not delete):
        // collecting only forgets the script's own device, and it is deleted here, as its native owner would.
        InputDeviceMotion* own = nullptr;
        VQ::ScriptDataContext dc;
        ASSERT_TRUE(script.FindGlobal("own", dc) && dc.ReadValue(0, own) && own);
        dc.Reset();
        ASSERT_TRUE(script.Execute("own = nil")) << errors;
        script.GarbageCollect();
        EXPECT_NE(VqFramework::InputMotionSensorRequestBus::FindFirstHandler(InputDeviceMotion::Id), nullptr);
        delete own;
        enable(InputDeviceMotion::Orientation::Current);
        EXPECT_TRUE(system.GetInputChannelEnabled(InputDeviceMotion::Orientation::Current));
        for (const std::string& reported : trace.Asserts())
        {
            EXPECT_EQ(reported.find("Bus already connected to"), std::string::npos) << reported;
        }
    }
} // namespace InputDeviceMotionTests
