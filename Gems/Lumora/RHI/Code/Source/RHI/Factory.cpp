#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/PhysicalDevice.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/RHIUtils.h>
#include <Lumora/RHI/ResourceEventBus.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <atomic>

namespace VQ::RHI
{
    namespace
    {
        std::atomic<bool> s_usingWarpDevice{ false };

        void PrintRegistrationBanner(const VQStd::string& apiName)
        {
            VQ_Printf("RHI", "****************************************************************\n");
            VQ_Printf("RHI", "                    Registering %s RHI                          \n", apiName.c_str());
            VQ_Printf("RHI", "****************************************************************\n");
            // The banner may run after the system or its first device went away.
            if (RHISystemInterface* system = RHISystemInterface::Get())
            {
                if (const Device* device = system->GetDevice(0); device != nullptr && device->IsInitialized())
                {
                    VQ_Printf("RHI", "Using physical device: %s\n", device->GetPhysicalDevice().GetDescriptor().m_description.c_str());
                }
            }
        }
    } // namespace

    Factory::Factory()
    {
        s_usingWarpDevice = GetCommandLineValue("forceAdapter") == "Microsoft Basic Render Driver";
    }

    Crc32 Factory::GetComponentService()
    {
        return Crc32(0x45D8E053u);
    }

    Crc32 Factory::GetManagerComponentService()
    {
        return Crc32(0x0849EDA9u);
    }

    Crc32 Factory::GetPlatformService()
    {
        return Crc32(0xFFF2CEA4u);
    }

    void Factory::Register(Factory* factory)
    {
        // A refused factory is not the back end: announcing it would name the wrong API, and a
        // back end that is already running keeps its bus state.
        if (!Interface<Factory>::Register(factory).IsSuccess())
        {
            return;
        }
        ResourceEventBus::AllowFunctionQueuing(true);

        VQStd::string apiName(factory != nullptr ? factory->GetName().GetStringView() : std::string_view());
        if (SystemTickBus::HasHandlers())
        {
            SystemTickBus::QueueFunction([apiName]() { PrintRegistrationBanner(apiName); });
        }
    }

    void Factory::Unregister(Factory* factory)
    {
        // Only the registered factory closes the resource-event queue: a refused or stray factory
        // unregistering itself would otherwise drop the live back end's queued events and leave its
        // queue shut for good.
        if (factory == nullptr || Interface<Factory>::Get() != factory)
        {
            return;
        }
        ResourceEventBus::AllowFunctionQueuing(false);
        if (ResourceEventBus::GetContext(false) != nullptr)
        {
            ResourceEventBus::ClearQueuedEvents();
        }
        Interface<Factory>::Unregister(factory);
    }

    bool Factory::IsReady()
    {
        return Interface<Factory>::Get() != nullptr;
    }

    Factory& Factory::Get()
    {
        Factory* factory = Interface<Factory>::Get();
        VQ_Assert(factory != nullptr,
            "RHI::Factory is not connected to a platform. Call IsReady() to get the status of the platform. A null de-reference is imminent.");
        return *factory;
    }

    bool Factory::UsingWarpDevice()
    {
        return s_usingWarpDevice;
    }
} // namespace VQ::RHI
