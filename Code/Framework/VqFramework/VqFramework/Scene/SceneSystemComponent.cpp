#include <VqFramework/Scene/SceneSystemComponent.h>

#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>

#include <utility>

namespace VqFramework
{
    namespace
    {
        constexpr VQ::u32 SceneSystemComponentService = 0xD8975435; // Crc32 of "scenesystemcomponentservice"
    } // namespace

    void SceneSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SceneSystemComponent, VQ::Component>()->Version(0);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<SceneSystemComponent>("Scene System Component", "System component responsible for owning scenes")
                    ->ClassElement(VQ::Crc32(VQ::ComponentEdit::EditorData), "")
                    ->Attribute(VQ::Crc32(VQ::ComponentEdit::Category), "Editor");
            }
        }
    }

    void SceneSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(SceneSystemComponentService));
    }

    void SceneSystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(VQ::Crc32(SceneSystemComponentService));
    }

    SceneSystemComponent::SceneSystemComponent() = default;

    SceneSystemComponent::~SceneSystemComponent()
    {
        // The event and the mutex go first, then the zombies, then the active
        // scenes (each last reference destroys its scene); the registrar base
        // unregisters the interface after that.
        if (m_destroyedWhileCalling)
        {
            *m_destroyedWhileCalling = true;
        }
        m_events.DisconnectAllHandlers();
        m_zombieScenes.clear();
        // Each scene leaves the list before it goes, first to last: a listener of its end may ask this
        // system for the scenes still active, or remove one of them.
        while (!m_activeScenes.empty())
        {
            VQStd::shared_ptr<Scene> scene = std::move(m_activeScenes.front());
            m_activeScenes.erase(m_activeScenes.begin());
            scene.reset();
        }
    }

    template<class Call>
    bool SceneSystemComponent::CallOut(Call&& call)
    {
        bool destroyed = false;
        bool* const outer = std::exchange(m_destroyedWhileCalling, &destroyed);
        call();
        if (destroyed)
        {
            // Every call further out ends too.
            if (outer)
            {
                *outer = true;
            }
            return false;
        }
        m_destroyedWhileCalling = outer;
        return true;
    }

    bool SceneSystemComponent::Signal(EventType type, const VQStd::shared_ptr<Scene>& scene)
    {
        const std::shared_ptr<std::recursive_mutex> mutex = m_eventMutex;
        std::lock_guard<std::recursive_mutex> lock(*mutex);
        return CallOut([&] { m_events.Signal(type, scene); });
    }

    ISceneSystem::SceneOutcome SceneSystemComponent::CreateScene(VQStd::string_view name)
    {
        ISceneSystem& system = *this;
        return system.CreateSceneWithParent(name, nullptr);
    }

    ISceneSystem::SceneOutcome SceneSystemComponent::CreateSceneWithParent(VQStd::string_view name, VQStd::shared_ptr<Scene> parent)
    {
        ISceneSystem& system = *this;
        if (system.GetScene(name))
        {
            return VQStd::unexpected<VQStd::string>("A scene already exists with this name.");
        }
        VQStd::shared_ptr<Scene> scene = VQStd::make_shared<Scene>(VQStd::string(name), std::move(parent));
        m_activeScenes.push_back(scene);
        Signal(EventType::SceneCreated, scene);
        return scene;
    }

    VQStd::shared_ptr<Scene> SceneSystemComponent::GetScene(VQStd::string_view name)
    {
        for (const VQStd::shared_ptr<Scene>& scene : m_activeScenes)
        {
            if (VQStd::string_view(scene->GetName()) == name)
            {
                return scene;
            }
        }
        return {};
    }

    void SceneSystemComponent::IterateActiveScenes(const ActiveIterationCallback& callback)
    {
        // Walked over a copy, which also keeps each scene alive through its visit: a callback may create and
        // remove scenes. One removed before its turn is passed over; new ones wait for the next iteration.
        const VQStd::vector<VQStd::shared_ptr<Scene>> scenes = m_activeScenes;
        for (const VQStd::shared_ptr<Scene>& scene : scenes)
        {
            if (!scene->IsAlive())
            {
                continue;
            }
            bool goOn = false;
            if (!CallOut([&] { goOn = callback(scene); }) || !goOn)
            {
                return;
            }
        }
    }

    void SceneSystemComponent::IterateZombieScenes(const ZombieIterationCallback& callback)
    {
        size_t i = 0;
        while (i < m_zombieScenes.size())
        {
            VQStd::shared_ptr<Scene> scene = m_zombieScenes[i].lock();
            if (!scene)
            {
                // The entry moved in from the back is examined next.
                m_zombieScenes[i] = m_zombieScenes.back();
                m_zombieScenes.pop_back();
                continue;
            }
            bool goOn = false;
            // The reference may be the scene's last: its end reaches its own listeners.
            const bool alive = CallOut([&] {
                goOn = callback(*scene);
                scene.reset();
            });
            if (!alive || !goOn)
            {
                return;
            }
            ++i;
        }
    }

    bool SceneSystemComponent::RemoveScene(VQStd::string_view name)
    {
        // A scene whose removal is under way (a handler of its removal asking again) is no longer active.
        size_t index = 0;
        while (index < m_activeScenes.size() &&
            (!m_activeScenes[index]->IsAlive() || VQStd::string_view(m_activeScenes[index]->GetName()) != name))
        {
            ++index;
        }
        if (index == m_activeScenes.size())
        {
            VQ_Warning("SceneSystemComponent", false, "Attempting to remove scene name \"%.*s\", but that scene was not found.",
                static_cast<int>(name.size()), name.data());
            return false;
        }

        // A copy: the handlers may create or remove scenes and so move the list.
        VQStd::shared_ptr<Scene> scene = m_activeScenes[index];
        if (!CallOut([&] { scene->MarkForDestruction(); }) || !Signal(EventType::SceneRemoving, scene))
        {
            return true;
        }
        const size_t zombieIndex = m_zombieScenes.size();
        m_zombieScenes.push_back(scene);

        for (size_t i = 0; i < m_activeScenes.size(); ++i)
        {
            if (m_activeScenes[i] == scene)
            {
                if (i + 1 < m_activeScenes.size())
                {
                    m_activeScenes[i] = std::move(m_activeScenes.back());
                }
                m_activeScenes.pop_back();
                break;
            }
        }
        // Unless someone else holds it, the scene is destroyed here.
        if (!CallOut([&] { scene.reset(); }))
        {
            return true;
        }
        if (zombieIndex < m_zombieScenes.size() && m_zombieScenes[zombieIndex].expired())
        {
            m_zombieScenes[zombieIndex] = m_zombieScenes.back();
            m_zombieScenes.pop_back();
        }
        return true;
    }

    void SceneSystemComponent::ConnectToEvents(SceneEventHandler& handler)
    {
        std::lock_guard<std::recursive_mutex> lock(*m_eventMutex);
        handler.Connect(m_events);
    }
} // namespace VqFramework
