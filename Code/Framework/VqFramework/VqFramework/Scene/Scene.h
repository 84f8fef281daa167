#pragma once
// A named object in which independent systems store themselves as subsystems,
// keyed by their type id, so that code holding a scene finds the entity
// context, the intersector or any other system that belongs to it. Scenes are
// always held by shared reference; a child holds its parent, and FindSubsystem
// falls back along the parents.
//
// The subsystem table does not own what it stores: pointers are stored as
// pointers. A pointer type is keyed by its pointee's type id. A key occurs at
// most once and a second SetSubsystem never replaces the first value; removal
// moves the last entry into the freed index, so the table has no order. Each
// value lives in a block of its own: the address FindSubsystemInScene gives
// stays good while other subsystems are added and removed.
// Nothing here is locked: a scene belongs to the main thread.

#include <VqCore/EBus/Event.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <type_traits>

namespace VqFramework
{
    class Scene
    {
    public:
        static constexpr VQStd::string_view MainSceneName = "Main";
        static constexpr VQStd::string_view EditorMainSceneName = "Editor";

        enum class RemovalEventType
        {
            MarkedForDestruction, //!< it left the scene system's active list; others may still hold it
            Destroyed, //!< the scene object is being destroyed
        };
        enum class SubsystemEventType
        {
            Added,
            Removed,
        };

        using RemovalEvent = VQ::Event<Scene&, RemovalEventType>;
        using RemovalEventHandler = VQ::EventHandler<Scene&, RemovalEventType>;
        using SubsystemEvent = VQ::Event<Scene&, SubsystemEventType, const VQ::Uuid&>;
        using SubsystemEventHandler = VQ::EventHandler<Scene&, SubsystemEventType, const VQ::Uuid&>;

        explicit Scene(VQStd::string name);
        Scene(VQStd::string name, VQStd::shared_ptr<Scene> parent);
        //! Signals Destroyed while the subsystems, name and parent are still in place.
        ~Scene();

        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        const VQStd::string& GetName() const { return m_name; }
        VQStd::shared_ptr<Scene>& GetParent() { return m_parent; }
        VQStd::shared_ptr<Scene> GetParent() const { return m_parent; }
        bool IsAlive() const { return m_isAlive; }

        //! A handler serves one event at a time: connecting moves it here.
        void ConnectToEvents(RemovalEventHandler& handler) { handler.Connect(m_removalEvent); }
        void ConnectToEvents(SubsystemEventHandler& handler) { handler.Connect(m_subsystemEvent); }

        //! This scene only; null when the key is not stored here.
        VQStd::any* FindSubsystemInScene(const VQ::Uuid& typeId);
        const VQStd::any* FindSubsystemInScene(const VQ::Uuid& typeId) const;
        //! This scene, then its parent, grandparent and so on; the first hit wins. A chain of parents
        //! that loops is walked round once, reported as an error, and finds nothing more.
        VQStd::any* FindSubsystem(const VQ::Uuid& typeId);
        const VQStd::any* FindSubsystem(const VQ::Uuid& typeId) const;

        //! The stored T (for a pointer type, the stored pointer) when the entry under
        //! T's key holds exactly a T; otherwise null.
        template<class T>
        auto FindSubsystemInScene() { return Typed<T>(FindSubsystemInScene(KeyOf<T>())); }
        template<class T>
        auto FindSubsystemInScene() const { return Typed<T>(FindSubsystemInScene(KeyOf<T>())); }
        template<class T>
        auto FindSubsystem() { return Typed<T>(FindSubsystem(KeyOf<T>())); }
        template<class T>
        auto FindSubsystem() const { return Typed<T>(FindSubsystem(KeyOf<T>())); }

        //! False, changing nothing, when T's key is already stored.
        template<class T>
        bool SetSubsystem(T value);
        //! False when T's key is not stored, and when its entry holds another value
        //! (asserted; that entry stays).
        template<class T>
        bool UnsetSubsystem(const T& value);

        void RemoveSubsystem(size_t index, const VQ::Uuid& typeId);
        //! Only the scene system calls this, when it removes the scene.
        void MarkForDestruction();

        //! The key of a subsystem of type T: its type id, the pointee's for a pointer.
        template<class T>
        static VQ::Uuid KeyOf()
        {
            return VQ::VqTypeInfo<std::remove_cv_t<std::remove_pointer_t<std::decay_t<T>>>>::Uuid();
        }

    private:
        template<class T, class Any>
        static auto Typed(Any* object)
        {
            using Stored = std::decay_t<T>;
            auto* held = object ? VQStd::any_cast<Stored>(object) : nullptr;
            if constexpr (std::is_pointer_v<Stored>)
            {
                return held ? *held : Stored{ nullptr };
            }
            else
            {
                return held;
            }
        }

        //! Index of the key, or -1.
        std::ptrdiff_t IndexOf(const VQ::Uuid& typeId) const;
        void Added(const VQ::Uuid& typeId);
        static void ReportUnsetMismatch();

        RemovalEvent m_removalEvent;
        SubsystemEvent m_subsystemEvent;
        VQStd::vector<VQ::Uuid> m_systemKeys;
        VQStd::vector<VQStd::unique_ptr<VQStd::any>> m_systemObjects;
        VQStd::string m_name;
        VQStd::shared_ptr<Scene> m_parent;
        bool m_isAlive = true;
    };

    template<class T>
    bool Scene::SetSubsystem(T value)
    {
        const VQ::Uuid key = KeyOf<T>();
        if (IndexOf(key) >= 0)
        {
            return false;
        }
        m_systemKeys.push_back(key);
        m_systemObjects.push_back(VQStd::make_unique<VQStd::any>(std::in_place_type<std::decay_t<T>>, std::move(value)));
        Added(key);
        return true;
    }

    template<class T>
    bool Scene::UnsetSubsystem(const T& value)
    {
        const VQ::Uuid key = KeyOf<T>();
        const std::ptrdiff_t index = IndexOf(key);
        if (index < 0)
        {
            return false;
        }
        const auto* held = VQStd::any_cast<std::decay_t<T>>(m_systemObjects[static_cast<size_t>(index)].get());
        bool same = false;
        if constexpr (requires { bool(*held == value); })
        {
            same = held && *held == value;
        }
        if (!same)
        {
            // The stored system is another one's, which still uses it: it stays.
            ReportUnsetMismatch();
            return false;
        }
        RemoveSubsystem(static_cast<size_t>(index), key);
        return true;
    }
} // namespace VqFramework
