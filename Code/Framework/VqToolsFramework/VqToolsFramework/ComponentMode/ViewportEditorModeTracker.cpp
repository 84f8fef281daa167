/*
 * Keeps one set of on/off flags per viewport id and queues an announcement for each accepted
 * change. The tracker turns down duplicate requests itself, because setting or clearing a flag
 * twice succeeds in the flag set below it; the flag set turns down values that are no mode.
 * Listeners may call back into the tracker or destroy it while a change is delivered, so changes
 * wait in a queue that the outermost Announce call empties.
 */
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerNotificationBus.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework
{
    namespace
    {
        // The enum is one byte wide, so a cast can yield values up to 255 that have no slot in the
        // flag array. Pick passes because 3 < 4; a value of 4 fails.
        bool IsMode(ViewportEditorMode mode)
        {
            return static_cast<size_t>(mode) < ViewportEditorModes::NumEditorModes;
        }

        unsigned ModeValue(ViewportEditorMode mode)
        {
            return static_cast<unsigned>(mode);
        }

        VQStd::string IdText(const ViewportEditorModeTrackerInfo& viewportInfo)
        {
            return viewportInfo.m_id.ToString<VQStd::string>();
        }
    } // namespace

    ViewportEditorModeTrackerInterface::ModeOutcome ViewportEditorModes::ActivateMode(ViewportEditorMode mode)
    {
        if (!IsMode(mode))
        {
            return ViewportEditorModeTrackerInterface::ModeOutcome::Failure(
                VQStd::string::format("Cannot activate mode %u, mode is not recognized", ModeValue(mode)));
        }
        m_editorModes[static_cast<size_t>(mode)] = true;
        return ViewportEditorModeTrackerInterface::ModeOutcome::Success();
    }

    ViewportEditorModeTrackerInterface::ModeOutcome ViewportEditorModes::DeactivateMode(ViewportEditorMode mode)
    {
        if (!IsMode(mode))
        {
            return ViewportEditorModeTrackerInterface::ModeOutcome::Failure(
                VQStd::string::format("Cannot deactivate mode %u, mode is not recognized", ModeValue(mode)));
        }
        m_editorModes[static_cast<size_t>(mode)] = false;
        return ViewportEditorModeTrackerInterface::ModeOutcome::Success();
    }

    bool ViewportEditorModes::IsModeActive(ViewportEditorMode mode) const
    {
        if (!IsMode(mode))
        {
            // If execution goes on past the assertion, the return below keeps the bad value from
            // indexing the array.
            VQ_Assert(false, "Editor mode %u is out of range", ModeValue(mode));
            return false;
        }
        return m_editorModes[static_cast<size_t>(mode)];
    }

    void ViewportEditorModeTracker::Announce(const VQ::Uuid& id, const ViewportEditorModes& modes, ViewportEditorMode mode, bool activated)
    {
        // A listener may switch a mode while it hears of a change: its change is announced once the current one
        // has reached every listener, each with the modes as they were when it was made, so all listeners hear
        // the changes in the order made and last the modes that hold.
        m_changesToAnnounce.push_back({ id, modes, mode, activated });
        if (m_announcing)
        {
            // A call further up the stack is draining the queue and will send this change. If a
            // listener hearing of Default switches on Focus, that inner call returns before anyone
            // has heard of Focus.
            return;
        }
        m_announcing = true;
        // A listener may destroy the tracker. This weak pointer is on the stack, so it can still
        // be asked afterwards.
        const std::weak_ptr<int> alive = m_lifetime;
        while (!m_changesToAnnounce.empty())
        {
            // Copied and popped before delivery, so the event's arguments depend neither on the
            // queue, which listeners may extend, nor on the tracker's survival.
            const Change change = m_changesToAnnounce.front();
            m_changesToAnnounce.pop_front();
            if (change.m_activated)
            {
                ViewportEditorModeNotificationsBus::Event(
                    change.m_id, &ViewportEditorModeNotifications::OnEditorModeActivated, change.m_modes, change.m_mode);
            }
            else
            {
                ViewportEditorModeNotificationsBus::Event(
                    change.m_id, &ViewportEditorModeNotifications::OnEditorModeDeactivated, change.m_modes, change.m_mode);
            }
            if (alive.expired())
            {
                // No member may be touched from here on, not even m_announcing; changes still
                // waiting went with the queue.
                return;
            }
        }
        m_announcing = false;
    }

    ViewportEditorModeTrackerInterface::ModeOutcome ViewportEditorModeTracker::ActivateMode(
        const ViewportEditorModeTrackerInfo& viewportInfo, ViewportEditorMode mode)
    {
        // Creates an entry with all flags off for a new id, even when the mode is then refused.
        ViewportEditorModes& modes = m_viewportEditorModes[viewportInfo.m_id];
        // A value that is no mode is refused below, never looked up.
        if (IsMode(mode) && modes.IsModeActive(mode))
        {
            return ModeOutcome::Failure(VQStd::string::format(
                "Duplicate call to ActivateMode for mode '%u' on id '%s'", ModeValue(mode), IdText(viewportInfo).c_str()));
        }
        if (ModeOutcome outcome = modes.ActivateMode(mode); !outcome.IsSuccess())
        {
            return outcome;
        }
        Announce(viewportInfo.m_id, modes, mode, true);
        return ModeOutcome::Success();
    }

    ViewportEditorModeTrackerInterface::ModeOutcome ViewportEditorModeTracker::DeactivateMode(
        const ViewportEditorModeTrackerInfo& viewportInfo, ViewportEditorMode mode)
    {
        // Must be read before the lookup below, which inserts the id and would make each viewport
        // look tracked.
        const bool wasTracked = IsViewportModeTracked(viewportInfo);
        ViewportEditorModes& modes = m_viewportEditorModes[viewportInfo.m_id];
        // A new entry has all flags off as well; without wasTracked, a first deactivation would be
        // reported as a duplicate.
        if (wasTracked && IsMode(mode) && !modes.IsModeActive(mode))
        {
            return ModeOutcome::Failure(VQStd::string::format(
                "Duplicate call to DeactivateMode for mode '%u' on id '%s'", ModeValue(mode), IdText(viewportInfo).c_str()));
        }
        if (ModeOutcome outcome = modes.DeactivateMode(mode); !outcome.IsSuccess())
        {
            return outcome;
        }
        Announce(viewportInfo.m_id, modes, mode, false);
        // The change has been announced by now, yet the caller still gets a failure. Only locals
        // and the caller's argument are used, since a listener may have destroyed the tracker.
        if (!wasTracked)
        {
            return ModeOutcome::Failure(VQStd::string::format(
                "Call to DeactivateMode for mode '%u' on id '%s' without precursor call to ActivateMode", ModeValue(mode),
                IdText(viewportInfo).c_str()));
        }
        return ModeOutcome::Success();
    }

    const ViewportEditorModesInterface* ViewportEditorModeTracker::GetViewportEditorModes(const ViewportEditorModeTrackerInfo& viewportInfo) const
    {
        // A lookup with find leaves an unknown viewport untracked. The pointer returned refers to
        // the stored entry, so it shows later changes and must not outlive the tracker.
        const auto found = m_viewportEditorModes.find(viewportInfo.m_id);
        return found != m_viewportEditorModes.end() ? &found->second : nullptr;
    }

    size_t ViewportEditorModeTracker::GetTrackedViewportCount() const
    {
        return m_viewportEditorModes.size();
    }

    bool ViewportEditorModeTracker::IsViewportModeTracked(const ViewportEditorModeTrackerInfo& viewportInfo) const
    {
        return m_viewportEditorModes.contains(viewportInfo.m_id);
    }
} // namespace VqToolsFramework
