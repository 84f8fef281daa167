#pragma once
// Holds controllers grouped by priority. Input walks the highest priority
// first and stops at the first controller that consumes the event; updates
// walk the lowest priority first so the highest has the last word. Each
// priority's own controllers come before those of AllPriorities. A disabled
// list consumes nothing and updates nothing.

#include <VqFramework/Viewport/ViewportControllerInterface.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VqFramework
{
    class ViewportControllerList : public ViewportControllerInterface
    {
    public:
        //! A controller already held (the same object) is reported and not added again.
        void Add(ViewportControllerPtr controller);
        void Remove(ViewportControllerPtr controller);

        void SetEnabled(bool enabled);
        bool IsEnabled() const { return m_enabled; }

        bool HandleInputChannelEvent(const ViewportControllerInputEvent& event) override;
        void ResetInputChannels() override;
        void UpdateViewport(const ViewportControllerUpdateEvent& event) override;
        void RegisterViewportContext(ViewportId viewport) override;
        void UnregisterViewportContext(ViewportId viewport) override;
        ViewportControllerPriority GetPriority() const override { return ViewportControllerPriority::AllPriorities; }

    private:
        //! True when the event was consumed or a controller destroyed the list.
        bool DispatchInputChannelEvent(const ViewportControllerInputEvent& event);
        //! False when a controller destroyed the list.
        bool DispatchUpdateViewport(const ViewportControllerUpdateEvent& event);
        //! Copies: a controller may add or remove controllers, itself included, while it is
        //! called; the walk goes on with those held when it began, each kept alive by the copy,
        //! and passes over one that is no longer held when its turn comes.
        std::vector<ViewportControllerPtr> ControllersOf(ViewportControllerPriority priority) const;
        std::vector<ViewportControllerPtr> AllControllers() const;
        bool Holds(const ViewportControllerPtr& controller) const;

        std::unordered_map<ViewportControllerPriority, std::vector<ViewportControllerPtr>> m_controllers;
        std::unordered_set<ViewportId> m_viewports;
        bool m_enabled = true;
        //! Expires with the list: a controller may destroy the list that calls it (closing its viewport), and
        //! the walk then ends instead of going on in freed memory.
        std::shared_ptr<int> m_life = std::make_shared<int>(0);
    };
} // namespace VqFramework
