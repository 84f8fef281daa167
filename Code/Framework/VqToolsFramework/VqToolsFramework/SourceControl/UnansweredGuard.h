#pragma once
// Goes with the callback of a source-control request, captured in it by shared
// pointer. A provider may let the callback go without calling it (it stopped,
// or it dropped what it still had queued): no answer will come then, and what
// the requester left waiting for one (a wait, a flag, a file) would stay so.

#include <functional>
#include <utility>

namespace VqToolsFramework
{
    class UnansweredGuard
    {
    public:
        explicit UnansweredGuard(std::function<void()> onDropped)
            : m_onDropped(std::move(onDropped))
        {
        }
        ~UnansweredGuard()
        {
            if (!m_answered)
            {
                m_onDropped();
            }
        }
        UnansweredGuard(const UnansweredGuard&) = delete;
        UnansweredGuard& operator=(const UnansweredGuard&) = delete;
        void Answered() { m_answered = true; }

    private:
        std::function<void()> m_onDropped;
        bool m_answered = false;
    };
} // namespace VqToolsFramework
