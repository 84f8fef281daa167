/*
 * Gives scripts their view of the physics system and its scenes. The small free functions stand
 * between scripts and the virtual interfaces: each one checks the pointers it needs and returns
 * null, an invalid handle or an empty result when something is absent, so a script can run without
 * a back end. The two Reflect functions bind these helpers under script names, and both do nothing
 * unless the context is a behaviour context.
 */
#include <VqFramework/Physics/Common/PhysicsEventTypeInfo.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>
#include <VqFramework/Physics/PhysicsScene.h>
#include <VqFramework/Physics/PhysicsSystem.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>

namespace VqPhysics
{
    namespace
    {
        namespace Attr = VQ::Script::Attributes;

        // Looks the system up again on each call and caches nothing, so a back end registered or
        // removed later is noticed by the next call.
        SystemInterface* RegisteredSystem()
        {
            return VQ::Interface<SystemInterface>::Get();
        }

        // The event is a member of the system, so the returned pointer is good only while that
        // system lives.
        SystemInterface::SimulateEvent* PresimulateEvent()
        {
            SystemInterface* system = RegisteredSystem();
            return system ? system->GetOnPresimulateEvent() : nullptr;
        }

        SystemInterface::SimulateEvent* PostsimulateEvent()
        {
            SystemInterface* system = RegisteredSystem();
            return system ? system->GetOnPostsimulateEvent() : nullptr;
        }

        // The system pointer comes from the script and may be null, for instance when
        // GetPhysicsSystem found nothing; the result is then the invalid handle, which SceneOf can
        // be given in turn.
        SceneHandle SceneHandleOf(SystemInterface* system, const VQStd::string& sceneName)
        {
            return system ? system->GetSceneHandle(sceneName) : InvalidSceneHandle;
        }

        Scene* SceneOf(SystemInterface* system, SceneHandle handle)
        {
            return system ? system->GetScene(handle) : nullptr;
        }

        // Goes from name to handle to scene to event, stopping with null at the first step that
        // fails. It takes a name and not a scene, so a script needs no scene object to connect.
        Scene::GravityChangedSignal* GravityChangedEventOf(const VQStd::string& sceneName)
        {
            SystemInterface* system = RegisteredSystem();
            if (!system)
            {
                return nullptr;
            }
            const SceneHandle handle = system->GetSceneHandle(sceneName);
            if (handle == InvalidSceneHandle)
            {
                return nullptr;
            }
            // A handle that was found does not guarantee a scene, as GetScene may still return
            // null, hence the second check.
            Scene* scene = system->GetScene(handle);
            return scene ? scene->GetOnGravityChangedEvent() : nullptr;
        }

        // With either pointer null the request never reaches the scene, and the script gets an
        // empty hit list, the same as a query that hit nothing.
        SceneQueryHits QuerySceneOf(Scene* scene, const SceneQueryRequest* request)
        {
            return scene && request ? scene->QueryScene(request) : SceneQueryHits();
        }

        // This and the next three functions wrap constants, because a script property is bound to
        // a getter function.
        VQStd::string DefaultSceneName()
        {
            return DefaultPhysicsSceneName;
        }
        VQ::Crc32 DefaultSceneId()
        {
            return VQ::Crc32(DefaultPhysicsSceneId);
        }
        VQStd::string EditorSceneName()
        {
            return EditorPhysicsSceneName;
        }
        VQ::Crc32 EditorSceneId()
        {
            return VQ::Crc32(EditorPhysicsSceneId);
        }

        // The names must follow the order and number of the event's parameters: one for
        // SimulateEvent, which carries a float, and two for GravityChangedSignal, which carries a
        // handle and a vector.
        VQ::BehaviorVqEventDescription Described(const char* eventName, VQStd::vector<VQStd::string> parameterNames)
        {
            VQ::BehaviorVqEventDescription description;
            description.m_eventName = eventName;
            description.m_parameterNames = std::move(parameterNames);
            return description;
        }
    } // namespace

    void SystemInterface::Reflect(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        const VQ::BehaviorVqEventDescription presimulate = Described("Presimulate event", { "Tick time" });
        const VQ::BehaviorVqEventDescription postsimulate = Described("Postsimulate event", { "Tick time" });
        // Scripts hold scene and body handles as opaque values between the calls that use them.
        behavior->Class<SceneHandle>("SceneHandle")->Attribute(Attr::Storage, Attr::StorageType::Value);
        behavior->Class<SimulatedBodyHandle>("SimulatedBodyHandle")->Attribute(Attr::Storage, Attr::StorageType::Value);
        // An Attribute call applies to the entry before it in the chain, so each event description
        // must directly follow its Method, and moving a line would attach it to another entry.
        behavior->Class<SystemInterface>("PhysicsSystemInterface")
            ->Attribute(Physics::Script::Scope, Attr::ScopeFlags::Common)
            ->Attribute(Attr::Module, "physics")
            ->Attribute(Attr::Category, "Physics")
            ->Method("GetOnPresimulateEvent", &PresimulateEvent)
            ->Attribute(VQ::BehaviorVqEventDescriptionAttributeId, presimulate)
            ->Method("GetOnPostsimulateEvent", &PostsimulateEvent)
            ->Attribute(VQ::BehaviorVqEventDescriptionAttributeId, postsimulate)
            ->Method("GetSceneHandle", &SceneHandleOf)
            ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation)
            ->Method("GetScene", &SceneOf)
            ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation);
        behavior->Method("GetPhysicsSystem", &RegisteredSystem);
        // The null setter makes each of these four properties read-only to scripts.
        behavior->Property("DefaultPhysicsSceneName", &DefaultSceneName, nullptr);
        behavior->Property("DefaultPhysicsSceneId", &DefaultSceneId, nullptr);
        behavior->Property("EditorPhysicsSceneName", &EditorSceneName, nullptr);
        behavior->Property("EditorPhysicsSceneId", &EditorSceneId, nullptr);
    }

    void Scene::Reflect(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        // The two names match the signal's SceneHandle and Vector3, in that order.
        const VQ::BehaviorVqEventDescription gravityChanged = Described("On Gravity Changed event", { "Scene Handle", "Gravity Vector" });
        behavior->Class<Scene>("PhysicsScene")
            ->Attribute(Physics::Script::Scope, Attr::ScopeFlags::Common)
            ->Attribute(Attr::Module, "physics")
            ->Attribute(Attr::Category, "Physics")
            ->Method("GetOnGravityChangeEvent", &GravityChangedEventOf)
            ->Attribute(VQ::BehaviorVqEventDescriptionAttributeId, gravityChanged)
            ->Method("QueryScene", &QuerySceneOf);
    }
} // namespace VqPhysics
