/*
 * Publishes one component as the program's visibility system and owns the octree scenes made
 * through it. The constructor registers the instance, joins the request bus and builds the default
 * scene, and the destructor undoes this. Scenes made on request sit in a list that lookup,
 * destruction and the statistics dump walk. The default scene is held apart from that list, so
 * none of those three reaches it.
 */
#include <VqFramework/Visibility/OctreeSystemComponent.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <cstdio>

namespace VqFramework
{
    namespace
    {
        constexpr VQ::u32 OctreeService = 0x3772AC5D; // Crc32 of "octreeservice"
        constexpr const char* Separator = "============================================\n";
    } // namespace

    void OctreeSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<OctreeSystemComponent, VQ::Component>()->Version(1);
        }
    }

    void OctreeSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(OctreeService));
    }

    void OctreeSystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // Naming the service that this component also provides makes it incompatible with a second
        // one of its kind.
        incompatible.push_back(VQ::Crc32(OctreeService));
    }

    OctreeSystemComponent::OctreeSystemComponent()
        : m_dumpStatsCommand("OctreeSystemComponent.DumpStats", "Dump octreeSystemComponent stats to the console window",
              VQ::ConsoleFunctorFlags::Null, VQ::Uuid(), *this, &OctreeSystemComponent::DumpStats)
    {
        VQ::Interface<IVisibilitySystem>::Register(this);
        // The request bus takes one handler, and a new one pushes the old one off: an instance the registry
        // refused would take the bus from the registered one and leave it empty when it goes.
        if (VQ::Interface<IVisibilitySystem>::Get() == this)
        {
            IVisibilitySystemRequestBus::Handler::BusConnect();
        }
        m_defaultScene = std::make_unique<OctreeScene>(VQ::Name("DefaultVisibilityScene"));
    }

    OctreeSystemComponent::~OctreeSystemComponent()
    {
        VQ_Assert(m_scenes.empty(), "All IVisibilityScenes must be destroyed before shutdown");
        m_defaultScene.reset();
        // An instance that the registry refused must not unregister the one that holds the place.
        if (VQ::Interface<IVisibilitySystem>::Get() == this)
        {
            VQ::Interface<IVisibilitySystem>::Unregister(this);
        }
        m_scenes.clear();
        IVisibilitySystemRequestBus::Handler::BusDisconnect();
    }

    IVisibilityScene* OctreeSystemComponent::CreateVisibilityScene(const VQ::Name& sceneName)
    {
        VQ_Assert(FindVisibilityScene(sceneName) == nullptr, "Scene with same name already created!");
        m_scenes.push_back(std::make_unique<OctreeScene>(sceneName));
        // The component keeps ownership. Growth of the list moves only the owning pointers, so the
        // returned address stays valid until the scene is destroyed.
        return m_scenes.back().get();
    }

    void OctreeSystemComponent::DestroyVisibilityScene(IVisibilityScene* visScene)
    {
        // Only addresses are compared, so a stale or null pointer is never dereferenced by the
        // search.
        const auto found = std::find_if(
            m_scenes.begin(), m_scenes.end(), [visScene](const std::unique_ptr<OctreeScene>& scene) { return scene.get() == visScene; });
        if (found == m_scenes.end())
        {
            // Only the default scene is known to be alive here; any other pointer may be a scene
            // destroyed already, whose name cannot be read: it is named by its address.
            char address[32];
            std::snprintf(address, sizeof(address), "%p", static_cast<void*>(visScene));
            // The default scene ends up here too, because it is not in the list: it is reported by
            // name and stays alive.
            VQ_Assert(false, "visScene[\"%s\"] not found in the OctreeSystemComponent",
                visScene && visScene == m_defaultScene.get() ? visScene->GetName().GetCStr() : address);
            return;
        }
        m_scenes.erase(found);
    }

    IVisibilityScene* OctreeSystemComponent::FindVisibilityScene(const VQ::Name& sceneName)
    {
        // A linear search in order of creation, so if two scenes share a name the older one is
        // returned.
        for (const std::unique_ptr<OctreeScene>& scene : m_scenes)
        {
            if (scene->GetName() == sceneName)
            {
                return scene.get();
            }
        }
        return nullptr;
    }

    void OctreeSystemComponent::DumpStats(const VQ::ConsoleCommandContainer&)
    {
        // The same threshold as the scenes' own output, so separators and statistics appear
        // together. With two scenes the result is separator, five lines, separator, five lines,
        // separator; with no scenes it is a single separator.
        const bool printing = VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
        for (const std::unique_ptr<OctreeScene>& scene : m_scenes)
        {
            if (printing)
            {
                VQ_Printf("Console", "%s", Separator);
            }
            scene->DumpStats();
        }
        if (printing)
        {
            VQ_Printf("Console", "%s", Separator);
        }
    }
} // namespace VqFramework
