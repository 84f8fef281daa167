#pragma once
// Removing an instance destroys its entities, and whoever is told of their
// destruction may destroy the slice component doing the removal (a game that
// starts its world anew when an entity goes). The removal watches its
// component while the entities go; the component's destructor marks every
// watch on it, and the removal then touches nothing of it. A slice reference
// is watched the same way while its listeners are told of a new instance.
// One thread.

#include <vector>

namespace VQ
{
    class SliceComponent;

    namespace SliceInternal
    {
        class ComponentWatch
        {
        public:
            explicit ComponentWatch(const SliceComponent& component);
            //! Watches any other object whose destructor calls MarkDestroyed with its address.
            explicit ComponentWatch(const void* object);
            ~ComponentWatch();
            ComponentWatch(const ComponentWatch&) = delete;
            ComponentWatch& operator=(const ComponentWatch&) = delete;

            //! True once the component was destroyed: nothing of it may be used.
            bool Destroyed() const { return m_destroyed; }

            //! Called by the component's destructor.
            static void MarkDestroyed(const SliceComponent& component);
            static void MarkDestroyed(const void* object);

        private:
            const void* m_component;
            bool m_destroyed = false;
        };
    } // namespace SliceInternal
} // namespace VQ
