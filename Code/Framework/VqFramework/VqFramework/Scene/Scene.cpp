#include <VqFramework/Scene/Scene.h>

#include <VqCore/Debug/Report.h>

namespace VqFramework
{
    Scene::Scene(VQStd::string name)
        : m_name(std::move(name))
    {
    }

    Scene::Scene(VQStd::string name, VQStd::shared_ptr<Scene> parent)
        : m_name(std::move(name))
        , m_parent(std::move(parent))
    {
    }

    Scene::~Scene()
    {
        m_removalEvent.Signal(*this, RemovalEventType::Destroyed);
        // Declaration order would release the events first; handlers of the
        // subsystem event may still look at the table while it is emptied.
        m_parent.reset();
        m_name.clear();
        m_systemObjects.clear();
        m_systemKeys.clear();
    }

    std::ptrdiff_t Scene::IndexOf(const VQ::Uuid& typeId) const
    {
        VQ_Assert(m_systemKeys.size() == m_systemObjects.size(), "Key and object list in VqFramework::Scene '%s' have gone out of sync.",
            m_name.c_str());
        for (size_t i = 0; i < m_systemKeys.size(); ++i)
        {
            if (m_systemKeys[i] == typeId)
            {
                return static_cast<std::ptrdiff_t>(i);
            }
        }
        return -1;
    }

    VQStd::any* Scene::FindSubsystemInScene(const VQ::Uuid& typeId)
    {
        const std::ptrdiff_t index = IndexOf(typeId);
        // A key without its object (the vectors out of step) finds nothing.
        return index >= 0 && static_cast<size_t>(index) < m_systemObjects.size() ? m_systemObjects[static_cast<size_t>(index)].get() : nullptr;
    }

    const VQStd::any* Scene::FindSubsystemInScene(const VQ::Uuid& typeId) const
    {
        return const_cast<Scene*>(this)->FindSubsystemInScene(typeId);
    }

    VQStd::any* Scene::FindSubsystem(const VQ::Uuid& typeId)
    {
        // The parent reference is writable, so a chain may be closed into a loop: a second walker at half
        // the pace is met once every scene of the loop has been asked, and the lookup ends there.
        Scene* trailing = this;
        bool trailingMoves = false;
        for (Scene* scene = this; scene != nullptr; scene = scene->m_parent.get())
        {
            if (VQStd::any* found = scene->FindSubsystemInScene(typeId))
            {
                return found;
            }
            if (trailingMoves)
            {
                trailing = trailing->m_parent.get();
            }
            trailingMoves = !trailingMoves;
            if (scene->m_parent.get() == trailing)
            {
                VQ_Error("Scene", false, "The parents of scene '%s' form a loop; the subsystem lookup ends where it comes round.", m_name.c_str());
                return nullptr;
            }
        }
        return nullptr;
    }

    const VQStd::any* Scene::FindSubsystem(const VQ::Uuid& typeId) const
    {
        return const_cast<Scene*>(this)->FindSubsystem(typeId);
    }

    void Scene::Added(const VQ::Uuid& typeId) { m_subsystemEvent.Signal(*this, SubsystemEventType::Added, typeId); }

    void Scene::ReportUnsetMismatch()
    {
        VQ_Assert(false, "Subsystem being released matched type, but wasn't pointing to the same system that was stored.");
    }

    void Scene::RemoveSubsystem(size_t index, const VQ::Uuid& typeId)
    {
        if (index >= m_systemKeys.size() || index >= m_systemObjects.size())
        {
            return;
        }
        // The value is let go only once the table is whole again: its destructor may look at the scene.
        const VQStd::unique_ptr<VQStd::any> removed = std::move(m_systemObjects[index]);
        m_systemKeys[index] = m_systemKeys.back();
        m_systemObjects[index] = std::move(m_systemObjects.back());
        m_systemKeys.pop_back();
        m_systemObjects.pop_back();
        m_subsystemEvent.Signal(*this, SubsystemEventType::Removed, typeId);
    }

    void Scene::MarkForDestruction()
    {
        m_isAlive = false;
        m_removalEvent.Signal(*this, RemovalEventType::MarkedForDestruction);
    }
} // namespace VqFramework
