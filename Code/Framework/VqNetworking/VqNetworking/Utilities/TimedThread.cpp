#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/TimedThread.h>

#include <VqCore/Debug/Report.h>

#include <chrono>

namespace VqNetworking
{
    TimedThread::TimedThread(const char* name, VQ::TimeMs updateRate)
        : m_updateRate(updateRate)
    {
        m_threadDesc.m_name = name;
    }

    TimedThread::~TimedThread()
    {
        m_alive->store(false);
        VQ_Assert(!m_running.load(), "You must stop and join your thread before destructing it");
        // A thread that was never joined cannot be destroyed safely; it must not outlive the object.
        if (m_joinable.exchange(false))
        {
            m_running.exchange(false);
            if (m_thread.get_id() != VQStd::this_thread::get_id())
            {
                m_joinRequested.exchange(true);
                Wake();
                m_thread.join();
            }
            else
            {
                // Destroyed from its own work, the worker cannot wait for itself: it ends on its own, with nothing of
                // the object touched after this, and the system releases it then.
                m_thread.detach();
            }
        }
    }

    VQ::TimeMs TimedThread::SteadyNowMs()
    {
        using namespace std::chrono;
        return VQ::TimeMs{ duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() };
    }

    void TimedThread::Start()
    {
        // One worker per object, and the object always holds its handle: a worker stopped from its own update
        // and started again keeps its loop, a start while running changes nothing, and a worker stopped but not
        // yet joined is joined before the new one starts (otherwise two would run over this object and the
        // first could never be joined).
        if (m_joinable.load() && m_thread.get_id() == VQStd::this_thread::get_id())
        {
            m_running.exchange(true);
            return;
        }
        if (m_running.load())
        {
            return;
        }
        Join();
        std::lock_guard<std::mutex> published(m_startMutex);
        m_running.exchange(true);
        m_joinable.exchange(true);
        m_thread = VQStd::thread(m_threadDesc, [this] { ThreadFunction(); });
    }

    void TimedThread::Stop()
    {
        m_running.exchange(false);
        Wake();
    }

    void TimedThread::Wake()
    {
        {
            // Taken once between the change and the notification: a worker that has just found it should go
            // on is then already waiting, and hears it.
            std::lock_guard<std::mutex> sleeping(m_sleepMutex);
        }
        m_wake.notify_all();
    }

    void TimedThread::Join()
    {
        if (m_joinable.load() && m_thread.get_id() != VQStd::this_thread::get_id())
        {
            m_joinRequested.exchange(true);
            Wake();
            m_thread.join();
            m_running.exchange(false);
            m_joinable.exchange(false);
            m_joinRequested.exchange(false);
        }
    }

    void TimedThread::ThreadFunction()
    {
        // Every step after a call into the derived class first looks whether that call destroyed the object.
        const std::shared_ptr<std::atomic<bool>> alive = m_alive;
        {
            std::lock_guard<std::mutex> published(m_startMutex);
        }
        const auto interval = static_cast<VQ::s64>(m_updateRate);
        // A Start from the worker's own OnStop finds this worker still holding the handle and only sets running
        // again: it goes round once more rather than end with running set and no worker, which no later Start
        // could mend. A waiting Join ends it all the same.
        const auto goOn = [this] { return m_running.load() && !m_joinRequested.load(); };
        do
        {
            OnStart();
            if (!alive->load())
            {
                return;
            }
            while (goOn())
            {
                const auto start = static_cast<VQ::s64>(SteadyNowMs());
                OnUpdate(m_updateRate);
                if (!alive->load())
                {
                    return;
                }
                const VQ::s64 duration = static_cast<VQ::s64>(SteadyNowMs()) - start;
                if (duration < interval)
                {
                    std::unique_lock<std::mutex> sleeping(m_sleepMutex);
                    m_wake.wait_for(sleeping, std::chrono::milliseconds(interval - duration), [&goOn] { return !goOn(); });
                }
                else if (duration > interval)
                {
                    VQ_NET_LOG_TAGGED("NET_TimedThread", "TimedThread bled %d ms", static_cast<int>(duration - interval));
                }
            }
            OnStop();
            if (!alive->load())
            {
                return;
            }
        } while (goOn());
    }
} // namespace VqNetworking
