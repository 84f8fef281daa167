#pragma once
// A worker that runs OnUpdate at a fixed interval: it sleeps for what is left
// of the interval after each update, and an update that runs longer than the
// interval is reported under the tag "NET_TimedThread" and followed at once by
// the next. A Stop or a Join ends that sleep at once, so an owner that stops and
// joins (or starts again) never waits out the rest of an interval. Durations are measured with the steady clock, which any thread may
// read (the time system belongs to the main thread). Derived classes stop and
// join in their own destructors, before OnUpdate stops existing.

#include <VqCore/Time/ITime.h>
#include <VqCore/std/parallel/thread.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace VqNetworking
{
    class TimedThread
    {
    public:
        TimedThread(const char* name, VQ::TimeMs updateRate);
        virtual ~TimedThread();

        TimedThread(const TimedThread&) = delete;
        TimedThread& operator=(const TimedThread&) = delete;

        //! Sets running, then joinable, and starts the worker. Does nothing while running; after a Stop that
        //! was not joined it joins the old worker first. From the worker's own update it keeps that worker going.
        void Start();
        //! The worker leaves its loop after the current update.
        void Stop();
        //! Ends the worker and waits for it; does nothing on the worker itself or when nothing was started.
        //! Afterwards nothing runs and IsRunning is false, whatever the worker asked for meanwhile.
        void Join();
        bool IsRunning() const { return m_running.load(); }

        VQ::TimeMs GetUpdateRate() const { return m_updateRate; }

        //! Milliseconds on the steady clock, which any thread may read.
        static VQ::TimeMs SteadyNowMs();

    protected:
        virtual void OnStart() = 0;
        virtual void OnStop() = 0;
        virtual void OnUpdate(VQ::TimeMs updateRate) = 0;

    private:
        void ThreadFunction();
        //! Ends the worker's sleep between updates so that it looks again whether to go on.
        void Wake();

        VQ::TimeMs m_updateRate;
        VQStd::thread_desc m_threadDesc;
        VQStd::thread m_thread;
        std::atomic<bool> m_joinable{ false };
        std::atomic<bool> m_running{ false };
        //! Set while a Join waits: the worker leaves, even when it started itself again from its own calls.
        std::atomic<bool> m_joinRequested{ false };
        //! Held by Start until the handle is stored: the worker takes it before its first call into the derived
        //! class, which may ask (through Join) whether it runs on that very thread.
        std::mutex m_startMutex;
        //! The worker sleeps between updates on m_wake; Stop and Join change what it waits for and then wake it.
        std::mutex m_sleepMutex;
        std::condition_variable m_wake;
        //! Cleared when the object is destroyed by its own worker (an update that lets go of its owner): the
        //! worker holds its own share and leaves without touching the object again.
        std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    };
} // namespace VqNetworking
