/*
 * Builds the streamer from settings and hardware data, publishes it for the rest of the process
 * and adds two console commands that work on it. CreateStreamerStack does the configuration work
 * and drops to CreateSimpleStreamerStack where it cannot go on, so a missing settings registry
 * still leaves a usable scheduler. m_streamer is the shared state: it is null before activation
 * and after deactivation, and the command handlers test it because the commands exist as long as
 * the component does.
 */
#include <VqCore/IO/Streamer/StreamerComponent.h>

#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/ProfilerBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/HardwareInformation.h>
#include <VqCore/IO/Streamer/BlockCache.h>
#include <VqCore/IO/Streamer/DedicatedCache.h>
#include <VqCore/IO/Streamer/FullFileDecompressor.h>
#include <VqCore/IO/Streamer/ReadSplitter.h>
#include <VqCore/IO/Streamer/Scheduler.h>
#include <VqCore/IO/Streamer/StorageDrive.h>
#include <VqCore/IO/Streamer/Streamer.h>
#include <VqCore/IO/Streamer/StreamerConfiguration.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>

// Read in Activate only, so a change made while a streamer is running waits for the next
// activation.
VQ_CVAR(VQ::CVarFixedString, cl_streamerProfile, "", nullptr, VQ::ConsoleFunctorFlags::Null, "Overrides the profile provided by the hardware.");
VQ_CVAR(bool, cl_streamerDevMode, false, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Configures VQ::IO::Streamer for use during development. This includes optimizations to run from loose files and repeatedly reading the same "
    "files.");

namespace VQ
{
    namespace
    {
        // Ends in a slash so that a profile name can be appended as it is: "DevMode" gives
        // "/Vantor/VqCore/Streamer/Profiles/DevMode".
        constexpr const char* ProfilesKey = "/Vantor/VqCore/Streamer/Profiles/";
        constexpr u32 SimpleStackFileHandles = 1024;
    } // namespace

    StreamerComponent::StreamerComponent()
        : m_reportFileLocksCommand("StreamerComponent.ReportFileLocks", "Reports the files currently locked by VQ::IO::Streamer",
              ConsoleFunctorFlags::Null, Uuid(), *this, &StreamerComponent::ReportFileLocks)
        , m_flushCachesCommand("StreamerComponent.FlushCaches", "Flushes all caches used inside VQ::IO::Streamer", ConsoleFunctorFlags::Null, Uuid(),
              *this, &StreamerComponent::FlushCaches)
    {
    }

    StreamerComponent::~StreamerComponent()
    {
        TickBus::Handler::BusDisconnect();
        // A component destroyed while active must not leave the registry pointing at the streamer it destroys.
        if (m_streamer && ::VQ::Interface<IO::IStreamer>::Get() == m_streamer.get())
        {
            ::VQ::Interface<IO::IStreamer>::Unregister(m_streamer.get());
        }
    }

    void StreamerComponent::Activate()
    {
        if (::VQ::Interface<IO::IStreamer>::Get() != nullptr)
        {
            // A second streamer could not be registered, and replacing this component's own would
            // leave the interface pointing at the streamer destroyed: the registered one stays.
            VQ_Assert(false, "Streamer has already been activated.");
            return;
        }

        VQStd::thread_desc threadDesc;
        // -1 here and -100000 below are the members' defaults and mean "not set"; thread_desc then
        // keeps its own values.
        if (m_streamerThreadCpuId != -1)
        {
            threadDesc.m_cpuId = m_streamerThreadCpuId;
        }
        if (m_streamerThreadPriority != -100000)
        {
            threadDesc.m_priority = m_streamerThreadPriority;
        }

        CVarFixedString profile = cl_streamerProfile.Get();
        if (profile.empty() && static_cast<bool>(cl_streamerDevMode))
        {
            profile = "DevMode";
        }

        // The Streamer constructor starts the scheduler thread, so the streamer is already working
        // when Register makes it visible to others.
        m_streamer = VQStd::make_unique<IO::Streamer>(threadDesc, CreateStreamerStack(VQStd::string_view(profile.data(), profile.size())));
        const auto registered = ::VQ::Interface<IO::IStreamer>::Register(m_streamer.get());
        // GetError is called only for a failed result. After a failure the streamer stays owned
        // but unpublished, and the pointer comparison in Deactivate then skips the unregistering.
        VQ_Assert(registered.IsSuccess(), "%s", registered.IsSuccess() ? "" : registered.GetError().c_str());
    }

    void StreamerComponent::Deactivate()
    {
        VQ_Assert(::VQ::Interface<IO::IStreamer>::Get() != nullptr, "StreamerComponent didn't find an active Streamer during deactivation.");
        // Unregistering comes before the reset below, as other code could otherwise fetch a
        // pointer to a streamer that is being destroyed. The comparison fails when another
        // streamer holds the registration, which is then left alone.
        if (m_streamer && ::VQ::Interface<IO::IStreamer>::Get() == m_streamer.get())
        {
            const auto unregistered = ::VQ::Interface<IO::IStreamer>::Unregister(m_streamer.get());
            VQ_Assert(unregistered.IsSuccess(), "%s", unregistered.IsSuccess() ? "" : unregistered.GetError().c_str());
        }
        m_streamer.reset();
    }

    void StreamerComponent::OnTick(float, ScriptTimePoint)
    {
        // Gathering the figures costs locks on the streamer thread: only for an active profiler.
        const Debug::ProfilerRequests* profiler = ::VQ::Interface<Debug::ProfilerRequests>::Get();
        if (m_streamer && profiler && profiler->IsActive())
        {
            m_streamer->RecordStatistics();
        }
    }

    VQStd::unique_ptr<IO::Scheduler> StreamerComponent::CreateSimpleStreamerStack()
    {
        // The numbers take the places that CreateStreamerStack fills with memory alignment, size
        // alignment and largest transfer: 16 bytes, 1 byte and 1048576 bytes.
        return VQStd::make_unique<IO::Scheduler>(VQStd::make_shared<IO::StorageDrive>(SimpleStackFileHandles), 16, 1, 1024 * 1024);
    }

    VQStd::unique_ptr<IO::Scheduler> StreamerComponent::CreateStreamerStack(VQStd::string_view profile)
    {
        SettingsRegistryInterface* registry = ::VQ::Interface<SettingsRegistryInterface>::Get();
        if (registry == nullptr)
        {
            return CreateSimpleStreamerStack();
        }
        bool useAllHardware = true;
        bool reportHardware = true;
        registry->Get(useAllHardware, "/Vantor/VqCore/Streamer/UseAllHardware");
        registry->Get(reportHardware, "/Vantor/VqCore/Streamer/ReportHardware");

        // The platform appends its profile name to what the record holds, so the record starts without one.
        IO::HardwareInformation hardware;
        hardware.m_memoryAlignment = 16;
        hardware.m_sizeAlignment = 16;
        hardware.m_maxPageSize = 16;
        hardware.m_maxTransfer = 16;
        if (!IO::CollectIoHardwareInformation(hardware, useAllHardware, reportHardware))
        {
            VQ_Assert(false, "Unable to collect information on available IO hardware.");
            return CreateSimpleStreamerStack();
        }
        if (profile.empty())
        {
            // The view now points into hardware, which lives until the function returns.
            profile = hardware.m_profile;
        }

        IO::StreamerConfig config;
        VQStd::string key(ProfilesKey);
        // A string_view need not end in a null character, so its length goes along, here and in
        // the "%.*s" below.
        key.append(profile.data(), profile.size());
        if (!registry->GetObject(config, key))
        {
            VQ_Printf("Streamer", "Unable to find a definition for profile '%.*s' at /Vantor/VqCore/Streamer/Profiles. Falling back to 'Generic' profile.\n",
                      static_cast<int>(profile.size()), profile.data());
            if (!registry->GetObject(config, VQStd::string(ProfilesKey) + "Generic"))
            {
                VQ_Warning("Streamer", false, "Unable to find a definition for profile 'Generic' at /Vantor/VqCore/Streamer/Profiles.");
                return CreateSimpleStreamerStack();
            }
        }

        VQStd::shared_ptr<IO::StreamStackEntry> stack;
        // Each call receives the stages built so far as its parent and returns the new top, so
        // entries A, B, C end as C over B over A. If B returned null, the stack would lose A and C
        // would become the bottom stage.
        for (auto& [name, entryConfig] : config.m_stackConfig)
        {
            // An entry that named no known class holds nothing; building on it would lose the stages below.
            if (!entryConfig)
            {
                VQ_Assert(false, "Pointer is NULL, you can't dereference!");
                continue;
            }
            stack = entryConfig->AddStreamStackEntry(hardware, std::move(stack));
        }
        // Reached with an empty list, with nothing but skipped entries, or when the last entry
        // used returned null.
        if (!stack)
        {
            VQ_Warning("Streamer", false, "Profile for VQ::IO::Streamer did not contain any valid stack entries.");
            return CreateSimpleStreamerStack();
        }
        // The alignments and the transfer limit come from the hardware record, not from the
        // profile.
        return VQStd::make_unique<IO::Scheduler>(std::move(stack), hardware.m_memoryAlignment, hardware.m_sizeAlignment, hardware.m_maxTransfer);
    }

    void StreamerComponent::ReportFileLocks(const ConsoleCommandContainer&)
    {
        if (!m_streamer)
        {
            return;
        }
        // On the heap because the request can complete after this function has returned. The
        // callback owns the vector and deletes it after its last use.
        auto* output = new VQStd::vector<IO::Statistic>();
        IO::FileRequestPtr request = m_streamer->Report(*output, IO::IStreamerTypes::ReportType::FileLocks);
        m_streamer->SetRequestCompleteCallback(request,
            [output](IO::FileRequestHandle)
            {
                if (output->empty())
                {
                    VQ_Printf("Streamer", "No files are locked.\n");
                }
                for (const IO::Statistic& statistic : *output)
                {
                    // Null when the statistic holds something other than a string; the placeholder
                    // text is then printed instead of calling c_str() on null.
                    const auto* path = std::get_if<VQStd::string>(&statistic.GetValue());
                    const VQStd::string_view owner = statistic.GetOwner();
                    VQ_Printf("Streamer", "File lock in %.*s : '%s'.\n", static_cast<int>(owner.size()), owner.data(),
                              path ? path->c_str() : "<Unsupported path type>");
                }
                delete output;
            });
        m_streamer->QueueRequest(request);
    }

    void StreamerComponent::FlushCaches(const ConsoleCommandContainer&)
    {
        if (m_streamer)
        {
            // The request is not kept, so the command neither waits for the flush nor reports its
            // end.
            m_streamer->QueueRequest(m_streamer->FlushCaches());
        }
    }

    void StreamerComponent::GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(Crc32("DataStreamingService"));
    }

    void StreamerComponent::GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // The same service that this component provides, which rules out a second provider beside
        // it.
        incompatible.push_back(Crc32("DataStreamingService"));
    }

    void StreamerComponent::GetRequiredServices(ComponentDescriptor::DependencyArrayType& required)
    {
        // Completed requests are finalized on the task graph.
        required.push_back(Crc32("TaskExecutorService"));
    }

    void StreamerComponent::Reflect(ReflectContext* context)
    {
        // The registry can create a profile's stack entries only from classes it knows. A
        // configuration class that is reflected nowhere would arrive as an empty entry, and
        // CreateStreamerStack would leave its stage out.
        ReflectComponentWithoutFields<StreamerComponent>(context, 1);
        IO::BlockCacheConfig::Reflect(context);
        IO::DedicatedCacheConfig::Reflect(context);
        IO::IStreamerStackConfig::Reflect(context);
        IO::FullFileDecompressorConfig::Reflect(context);
        IO::ReadSplitterConfig::Reflect(context);
        IO::StorageDriveConfig::Reflect(context);
        IO::StreamerConfig::Reflect(context);
        IO::ReflectNative(context);
    }
} // namespace VQ
