/*
 * Matches each call by its exact text against the actions and failures set by the test, under one
 * mutex. Record runs the action first, then logs the call and looks up its result.
 */
#include <RHI/TestCallLog.h>

#include <algorithm>

namespace VqTest::Rhi
{
    VQ::RHI::ResultCode TestCallLog::Record(const std::string& call)
    {
        // Actions are skipped too while recording is off.
        if (!IsRecording())
        {
            return VQ::RHI::ResultCode::Success;
        }
        std::function<void()> action;
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_actions.find(call);
            if (found != m_actions.end())
            {
                // Copied so it can run unlocked; the action may itself use the log, even to
                // replace or remove itself.
                action = found->second;
            }
        }
        if (action)
        {
            action();
        }
        std::lock_guard lock(m_mutex);
        // Logged only once the action has returned, so Count misses a call still held in flight.
        // The failure lookup also comes after, so a FailOn made by the action applies to this very
        // call.
        m_calls.push_back(call);
        const auto failure = m_failures.find(call);
        return failure != m_failures.end() ? failure->second : VQ::RHI::ResultCode::Success;
    }

    void TestCallLog::FailOn(const std::string& call, VQ::RHI::ResultCode result)
    {
        std::lock_guard lock(m_mutex);
        m_failures[call] = result;
    }

    void TestCallLog::StopFailing(const std::string& call)
    {
        std::lock_guard lock(m_mutex);
        m_failures.erase(call);
    }

    void TestCallLog::RunOn(const std::string& call, std::function<void()> action)
    {
        std::lock_guard lock(m_mutex);
        if (action)
        {
            m_actions[call] = std::move(action);
        }
        else
        {
            m_actions.erase(call);
        }
    }

    std::vector<std::string> TestCallLog::Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    int TestCallLog::Count(const std::string& call) const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), call));
    }

    void TestCallLog::Clear()
    {
        std::lock_guard lock(m_mutex);
        // Forgets only the recorded calls; failures and actions stay in force.
        m_calls.clear();
    }
} // namespace VqTest::Rhi
