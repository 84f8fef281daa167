#include <VqFramework/Viewport/ViewportControllerList.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VqFramework
{
    namespace
    {
        constexpr ViewportControllerPriority HighestToLowest[] = {
            ViewportControllerPriority::Highest, ViewportControllerPriority::High, ViewportControllerPriority::Normal,
            ViewportControllerPriority::Low, ViewportControllerPriority::Lowest,
        };
    } // namespace

    void ViewportControllerList::Add(ViewportControllerPtr controller)
    {
        for (const auto& [priority, controllers] : m_controllers)
        {
            if (std::find(controllers.begin(), controllers.end(), controller) != controllers.end())
            {
                VQ_Assert(false, "Attempted to add a duplicate controller to a ViewportControllerList");
                return;
            }
        }
        m_controllers[controller->GetPriority()].push_back(controller);
        // Told from a snapshot: while it is told, the controller may register or unregister viewports of this
        // list (the list tells it of those itself), be taken out again, or let the list go.
        const std::vector<ViewportId> viewports(m_viewports.begin(), m_viewports.end());
        const std::weak_ptr<int> life = m_life;
        for (ViewportId viewport : viewports)
        {
            if (m_viewports.count(viewport) != 0)
            {
                controller->RegisterViewportContext(viewport);
            }
            if (life.expired() || !Holds(controller))
            {
                return;
            }
        }
    }

    void ViewportControllerList::Remove(ViewportControllerPtr controller)
    {
        for (auto& [priority, controllers] : m_controllers)
        {
            controllers.erase(std::remove(controllers.begin(), controllers.end(), controller), controllers.end());
        }
    }

    void ViewportControllerList::SetEnabled(bool enabled)
    {
        if (m_enabled == enabled)
        {
            return;
        }
        m_enabled = enabled;
        if (m_enabled)
        {
            ResetInputChannels();
        }
    }

    std::vector<ViewportControllerPtr> ViewportControllerList::ControllersOf(ViewportControllerPriority priority) const
    {
        const auto found = m_controllers.find(priority);
        return found == m_controllers.end() ? std::vector<ViewportControllerPtr>() : found->second;
    }

    std::vector<ViewportControllerPtr> ViewportControllerList::AllControllers() const
    {
        std::vector<ViewportControllerPtr> all;
        for (const auto& [priority, controllers] : m_controllers)
        {
            all.insert(all.end(), controllers.begin(), controllers.end());
        }
        return all;
    }

    bool ViewportControllerList::Holds(const ViewportControllerPtr& controller) const
    {
        for (const auto& [priority, controllers] : m_controllers)
        {
            if (std::find(controllers.begin(), controllers.end(), controller) != controllers.end())
            {
                return true;
            }
        }
        return false;
    }

    bool ViewportControllerList::DispatchInputChannelEvent(const ViewportControllerInputEvent& event)
    {
        const std::weak_ptr<int> life = m_life;
        for (ViewportControllerPriority group : { event.m_priority, ViewportControllerPriority::AllPriorities })
        {
            for (const ViewportControllerPtr& controller : ControllersOf(group))
            {
                // Taken out by one called before it: whoever removed it may have let go of what it works on.
                if (!Holds(controller))
                {
                    continue;
                }
                if (controller->HandleInputChannelEvent(event))
                {
                    return true;
                }
                if (life.expired())
                {
                    return true; // the list is gone: nothing is left to hand the event to
                }
                if (!m_enabled)
                {
                    return false; // switched off by the one just called: a disabled list consumes nothing
                }
            }
        }
        return false;
    }

    bool ViewportControllerList::DispatchUpdateViewport(const ViewportControllerUpdateEvent& event)
    {
        const std::weak_ptr<int> life = m_life;
        for (ViewportControllerPriority group : { event.m_priority, ViewportControllerPriority::AllPriorities })
        {
            for (const ViewportControllerPtr& controller : ControllersOf(group))
            {
                if (!Holds(controller))
                {
                    continue;
                }
                controller->UpdateViewport(event);
                if (life.expired() || !m_enabled)
                {
                    return false; // gone, or switched off by the one just called: nothing more is updated
                }
            }
        }
        return true;
    }

    bool ViewportControllerList::HandleInputChannelEvent(const ViewportControllerInputEvent& event)
    {
        if (!m_enabled)
        {
            return false;
        }
        if (event.m_priority != ViewportControllerPriority::AllPriorities)
        {
            return DispatchInputChannelEvent(event);
        }
        ViewportControllerInputEvent step = event;
        for (ViewportControllerPriority priority : HighestToLowest)
        {
            step.m_priority = priority;
            if (DispatchInputChannelEvent(step)) // consumed, or the list went with a controller
            {
                return true;
            }
            if (!m_enabled)
            {
                return false;
            }
        }
        return false;
    }

    void ViewportControllerList::UpdateViewport(const ViewportControllerUpdateEvent& event)
    {
        if (!m_enabled)
        {
            return;
        }
        if (event.m_priority != ViewportControllerPriority::AllPriorities)
        {
            DispatchUpdateViewport(event);
            return;
        }
        ViewportControllerUpdateEvent step = event;
        for (auto it = std::rbegin(HighestToLowest); it != std::rend(HighestToLowest); ++it)
        {
            step.m_priority = *it;
            if (!DispatchUpdateViewport(step))
            {
                return; // the list went with a controller
            }
        }
    }

    void ViewportControllerList::ResetInputChannels()
    {
        if (!m_enabled)
        {
            return;
        }
        const std::weak_ptr<int> life = m_life;
        for (const ViewportControllerPtr& controller : AllControllers())
        {
            if (!Holds(controller))
            {
                continue;
            }
            controller->ResetInputChannels();
            if (life.expired() || !m_enabled)
            {
                return; // a list switched off meanwhile resets again, for everyone, when it is switched on
            }
        }
    }

    void ViewportControllerList::RegisterViewportContext(ViewportId viewport)
    {
        m_viewports.insert(viewport);
        const std::weak_ptr<int> life = m_life;
        for (const ViewportControllerPtr& controller : AllControllers())
        {
            if (!Holds(controller))
            {
                continue;
            }
            controller->RegisterViewportContext(viewport);
            // Taken out again by the one just told: that walk told every controller, so this one has no more to say.
            if (life.expired() || m_viewports.count(viewport) == 0)
            {
                return;
            }
        }
    }

    void ViewportControllerList::UnregisterViewportContext(ViewportId viewport)
    {
        m_viewports.erase(viewport);
        const std::weak_ptr<int> life = m_life;
        for (const ViewportControllerPtr& controller : AllControllers())
        {
            if (!Holds(controller))
            {
                continue;
            }
            controller->UnregisterViewportContext(viewport);
            // Put back by the one just told: that walk told every controller, so this one has no more to say.
            if (life.expired() || m_viewports.count(viewport) != 0)
            {
                return;
            }
        }
    }
} // namespace VqFramework
