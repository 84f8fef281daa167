/*
 * Gives the core module its two lists: the descriptors of the component types it offers, gathered
 * on construction, and the type ids of the system components it requires. The second is a subset
 * of the first, so each required type has its descriptor here too.
 */
#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/Component/EventSchedulerSystemComponent.h>
#include <VqCore/Console/LoggerSystemComponent.h>
#include <VqCore/IO/Streamer/StreamerComponent.h>
#include <VqCore/Jobs/JobManagerComponent.h>
#include <VqCore/Module/VqCoreModule.h>
#include <VqCore/Script/ScriptSystemComponent.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>
#include <VqCore/Slice/SliceSystemComponent.h>
#include <VqCore/Task/TaskGraphSystemComponent.h>
#include <VqCore/UserSettings/UserSettingsComponent.h>

namespace VQ
{
    // The core's component types in their fixed order.
    VqCoreModule::VqCoreModule()
    {
        ComponentDescriptor* const descriptors[] = {
            StreamerComponent::CreateDescriptor(),
            JobManagerComponent::CreateDescriptor(),
            JsonSystemComponent::CreateDescriptor(),
            AssetManagerComponent::CreateDescriptor(),
            UserSettingsComponent::CreateDescriptor(),
            SliceComponent::CreateDescriptor(),
            SliceSystemComponent::CreateDescriptor(),
            SliceMetadataInfoComponent::CreateDescriptor(),
            LoggerSystemComponent::CreateDescriptor(),
            EventSchedulerSystemComponent::CreateDescriptor(),
            TaskGraphSystemComponent::CreateDescriptor(),
            ScriptSystemComponent::CreateDescriptor(),
        };
        // Appending at the end leaves descriptors already in the inherited list in front of these.
        m_descriptors.insert(m_descriptors.end(), std::begin(descriptors), std::end(descriptors));
    }

    VQStd::vector<Uuid> VqCoreModule::GetRequiredSystemComponents() const
    {
        // A descriptor alone does not make a component required: the streamer, the job manager and
        // the script system, for instance, are described above but not returned here.
        return { LoggerSystemComponent::RTTI_Type(), EventSchedulerSystemComponent::RTTI_Type(), TaskGraphSystemComponent::RTTI_Type() };
    }
} // namespace VQ
