#pragma once
// DestroyedWhileCalling for an object that several threads call at once: the
// calls overlap and end in any order, so a chain of watches, each restoring
// the one before it, would be cut by whichever call ends first. Each call
// lists a flag of its own here instead, under a lock, and the object's
// destructor sets every flag listed. The flag is atomic: the destructor may
// run on another thread than the call that reads it.

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace VQ
{
    class CallsUnderWay
    {
    public:
        CallsUnderWay() = default;
        CallsUnderWay(const CallsUnderWay&) = delete;
        CallsUnderWay& operator=(const CallsUnderWay&) = delete;

        //! From the object's destructor: every call under way ends after the outside code it is in.
        void MarkDestroyed()
        {
            std::scoped_lock lock(m_mutex);
            for (std::atomic<bool>* destroyed : m_destroyed)
            {
                destroyed->store(true);
            }
        }

        //! Listed from its construction to its end, also when outside code throws, unless the object is gone.
        class Watch
        {
        public:
            explicit Watch(CallsUnderWay& calls)
                : m_calls(calls)
            {
                std::scoped_lock lock(m_calls.m_mutex);
                m_calls.m_destroyed.push_back(&m_destroyedFlag);
            }
            ~Watch()
            {
                if (!m_destroyedFlag.load())
                {
                    std::scoped_lock lock(m_calls.m_mutex);
                    auto& listed = m_calls.m_destroyed;
                    listed.erase(std::find(listed.begin(), listed.end(), &m_destroyedFlag));
                }
            }
            Watch(const Watch&) = delete;
            Watch& operator=(const Watch&) = delete;

            //! True once the object was destroyed: nothing of it may be used.
            bool Destroyed() const { return m_destroyedFlag.load(); }

        private:
            CallsUnderWay& m_calls;
            std::atomic<bool> m_destroyedFlag{ false };
        };

    private:
        std::mutex m_mutex;
        std::vector<std::atomic<bool>*> m_destroyed;
    };
} // namespace VQ
