/*
 * Spreads counting device objects over the set bits of a device mask and checks how their owner
 * visits, finds, names and releases them. InitOn fills the owner's m_deviceObjects through
 * IterateDevices, and GetDeviceObject later finds the entries by device index. The device objects
 * report their deletion into counters that sit in the owner, so the owner has to outlive them.
 * Each test creates its TestRhiEnvironment first, because InitOn takes its devices from
 * RHISystemInterface.
 */
#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>

#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI/MultiDeviceObject.h>

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RHI;

    // Reports through pointers because its own fields are gone once it is deleted; whatever the
    // pointers refer to must live longer than the object.
    class NamedDeviceObject final : public DeviceObject
    {
    public:
        NamedDeviceObject(int* deletes, int* deletesInOwnHook)
            : m_deletes(deletes)
            , m_deletesInOwnHook(deletesInOwnHook)
        {
        }
        ~NamedDeviceObject() override
        {
            ++*m_deletes;
            // Deleted while its own hook runs: the naming that called the hook goes on in freed memory.
            *m_deletesInOwnHook += m_inHook ? 1 : 0;
        }
        void Shutdown() override
        {
            // Counted in the override, so a test holding the object can tell whether a shutdown
            // reached it.
            ++m_shutdowns;
            DeviceObject::Shutdown();
        }
        int m_shutdowns = 0;
        //! The back end's name hook: whatever it does to the object's owner.
        std::function<void()> m_onName;

    protected:
        void SetNameInternal(std::string_view) override
        {
            if (m_onName)
            {
                m_inHook = true;
                // The hook runs from a local copy, so the callable stays alive even if m_onName is
                // replaced or destroyed while it runs.
                const std::function<void()> hook = m_onName;
                hook();
                m_inHook = false;
            }
        }

    private:
        int* m_deletes;
        int* m_deletesInOwnHook;
        bool m_inHook = false;
    };

    //! Fills one device object per set bit, as every multi-device class does.
    class SpreadObject final : public MultiDeviceObject
    {
    public:
        // Calling this again after a Shutdown starts the object on a new mask; the deletion
        // counters run on across such restarts.
        void InitOn(MultiDevice::DeviceMask mask)
        {
            Init(mask);
            IterateDevices(mask, [this](int deviceIndex) {
                Ptr<NamedDeviceObject> deviceObject(new NamedDeviceObject(&m_deletes, &m_deletesInOwnHook));
                deviceObject->Init(*RHISystemInterface::Get()->GetDevice(deviceIndex));
                // The local Ptr ends with the callback, which leaves the owner's entry as the one
                // reference. Releasing that entry therefore deletes the object, unless a test
                // holds it too.
                m_deviceObjects[deviceIndex] = deviceObject.get();
                // Returning true carries the walk on to the next device.
                return true;
            });
        }
        int m_deletes = 0;
        int m_deletesInOwnHook = 0;
    };

    TEST(RhiMultiDeviceObject, IterateDevicesVisitsSetBitsBelowTheDeviceCountInOrder)
    {
        struct Case
        {
            const char* m_name;
            MultiDevice::DeviceMask m_mask;
            // An index of -1 matches no device, so those walks are never stopped by the callback.
            int m_stopAt; //!< the callback returns false for this index
            std::vector<int> m_visited;
            bool m_reportsEmptyMask;
        };
        // With two devices, AllDevices visits 0 and 1, while 0b1100 names just devices 2 and 3 and
        // visits nothing. That case is silent; a mask of zero is the one that reports an error.
        const Case cases[] = {
            { "all devices", MultiDevice::AllDevices, -1, { 0, 1 }, false },
            { "stops when told", 0b11, 0, { 0 }, false },
            { "second only", 0b10, -1, { 1 }, false },
            { "bits above the count", 0b1100, -1, {}, false },
            { "empty mask", 0, -1, {}, true },
        };

        VqTest::Rhi::TestRhiEnvironment rhi(2);
        for (const Case& c : cases)
        {
            // A new trace per case keeps one case's errors out of the next comparison.
            VqTest::RecordingTrace trace;
            std::vector<int> visited;
            MultiDeviceObject::IterateDevices(c.m_mask, [&](int deviceIndex) {
                // The index is recorded before the stop is decided, so the device that stops the
                // walk is itself in the list: mask 0b11 with a stop at 0 gives { 0 }.
                visited.push_back(deviceIndex);
                return deviceIndex != c.m_stopAt;
            });
            EXPECT_EQ(visited, c.m_visited) << c.m_name;
            const std::vector<std::string> expectedErrors = c.m_reportsEmptyMask
                ? std::vector<std::string>{ "RPI::MultiDeviceObject::IterateDevices: Device mask is not initialized with a valid value." }
                : std::vector<std::string>{};
            EXPECT_EQ(trace.Errors(), expectedErrors) << c.m_name;
        }
    }

    TEST(RhiMultiDeviceObject, DeviceObjectsAreFoundByIndexOrReported)
    {
        VqTest::Rhi::TestRhiEnvironment rhi(3);
        Ptr<SpreadObject> object(new SpreadObject);
        object->InitOn(0b101);
        EXPECT_EQ(object->GetDeviceMask(), 0b101u);

        // The argument is a device index, not a position among the filled entries: with 0b101 the
        // second object is found under 2, and index 1 is a gap.
        Ptr<NamedDeviceObject> second = object->GetDeviceObject<NamedDeviceObject>(2);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->GetDevice().GetDeviceIndex(), 2);

        VqTest::RecordingTrace trace;
        EXPECT_FALSE(object->GetDeviceObject<NamedDeviceObject>(1));
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "MultiDeviceObject: No DeviceObject found for device index 1\n" });
    }

    TEST(RhiMultiDeviceObject, NameReachesEachDeviceObjectWithItsIndex)
    {
        VqTest::Rhi::TestRhiEnvironment rhi(3);
        Ptr<SpreadObject> object(new SpreadObject);
        object->InitOn(0b101);
        object->SetName(VQ::Name("Pool"));
        // The suffix is the device index as well, so the names under 0b101 are Pool0 and Pool2,
        // with no Pool1.
        EXPECT_EQ(object->GetDeviceObject<NamedDeviceObject>(0)->GetName().GetStringView(), "Pool0");
        EXPECT_EQ(object->GetDeviceObject<NamedDeviceObject>(2)->GetName().GetStringView(), "Pool2");
    }

    TEST(RhiMultiDeviceObject, ShutdownClearsTheMaskAndReleasesUnheldDeviceObjects)
    {
        VqTest::Rhi::TestRhiEnvironment rhi(2);
        Ptr<SpreadObject> object(new SpreadObject);
        object->InitOn(MultiDevice::AllDevices);
        // This second reference is what keeps device object 1 alive through the owner's shutdown.
        Ptr<NamedDeviceObject> kept = object->GetDeviceObject<NamedDeviceObject>(1);

        object->Shutdown();
        EXPECT_FALSE(object->IsInitialized());
        EXPECT_EQ(object->GetDeviceMask(), 0u);
        // Device object 0 was held by nobody else: its release shut it down and deleted it.
        EXPECT_EQ(object->m_deletes, 1);
        // The one still held lives on, untouched.
        EXPECT_EQ(kept->m_shutdowns, 0);
        EXPECT_TRUE(kept->IsInitialized());
        // Drops the last reference, which brings the deletion count from 1 to 2.
        kept.reset();
        EXPECT_EQ(object->m_deletes, 2);
    }

    // The device objects' name hooks are the back end's code, run while the owner hands its name out: one may stop
    // the owner, or start it again on other devices, while the owner walks its device objects.
    TEST(RhiMultiDeviceObject, ADeviceObjectsNameHookMayStopOrRestartItsOwner)
    {
        VqTest::Rhi::TestRhiEnvironment rhi(3);
        struct Case
        {
            const char* m_name;
            std::function<void(SpreadObject&)> m_inHook;
            MultiDevice::DeviceMask m_maskAfter;
        };
        const Case cases[] = {
            { "stopped", [](SpreadObject& owner) { owner.Shutdown(); }, 0 },
            { "started again on another device", [](SpreadObject& owner)
                {
                    owner.Shutdown();
                    owner.InitOn(0b010);
                },
                0b010 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            Ptr<SpreadObject> owner(new SpreadObject);
            owner->InitOn(0b101);
            // Both device objects share this flag, so just the first hook to run changes the
            // owner. A second restart would delete the object made by the first one and spoil the
            // count of two deletions below.
            bool ran = false;
            const auto hook = [&]
            {
                if (!std::exchange(ran, true))
                {
                    c.m_inHook(*owner);
                }
            };
            // The Ptr returned here lasts for this statement alone, so the test holds no device
            // object during the walk and cannot hide an early deletion.
            owner->GetDeviceObject<NamedDeviceObject>(0)->m_onName = hook;
            owner->GetDeviceObject<NamedDeviceObject>(2)->m_onName = hook;
            owner->SetName(VQ::Name("Pool"));
            EXPECT_TRUE(ran);
            EXPECT_EQ(owner->GetDeviceMask(), c.m_maskAfter);
            // One object per bit of the new mask: none after a stop, one after the restart on
            // 0b010.
            EXPECT_EQ(owner->GetDeviceObjectCount(), static_cast<size_t>(std::popcount(c.m_maskAfter)));
            // The two first device objects are gone once the walk is over, each deleted once.
            EXPECT_EQ(owner->m_deletes, 2);
            // A zero here means that no device object was deleted while its own hook was still
            // running, although the hook had made the owner drop it.
            EXPECT_EQ(owner->m_deletesInOwnHook, 0);
        }
    }
} // namespace
