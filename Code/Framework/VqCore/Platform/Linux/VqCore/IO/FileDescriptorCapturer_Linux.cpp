#include <VqCore/IO/FileDescriptorCapturer.h>

#include <VqCore/IO/Posix.h>

#include <climits>
#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace VQ::IO
{
    namespace
    {
        void CloseAndClear(int& descriptor)
        {
            if (descriptor != -1)
            {
                close(descriptor);
                descriptor = -1;
            }
        }

        //! The reading side whose callback the calling thread is running, if any.
        thread_local const void* t_delivering = nullptr;
    } // namespace

    FileDescriptorCapturer::FileDescriptorCapturer(int sourceDescriptor)
        : m_sourceDescriptor(sourceDescriptor)
        , m_reading(std::make_shared<Reading>())
    {
    }

    FileDescriptorCapturer::~FileDescriptorCapturer()
    {
        Reset();
        if (!m_readerThread.joinable())
        {
            return;
        }
        // Destroyed from inside the callback, the reader cannot be joined: on its own thread it
        // would wait for itself, and from a flush it may be waiting for that flush's lock. It
        // holds the reading side, finishes on its own and releases it; the system frees the
        // thread when it ends.
        if (m_readerThread.get_id() == VQStd::this_thread::get_id())
        {
            pthread_detach(m_readerThread.native_handle());
        }
        else if (t_delivering == m_reading.get())
        {
            m_readerThread.detach();
        }
        else
        {
            m_readerThread.join();
        }
    }

    int FileDescriptorCapturer::WriteBypassingCapture(const void* data, unsigned int size)
    {
        const int target = m_dupSourceDescriptor != -1 ? m_dupSourceDescriptor : m_sourceDescriptor;
        return static_cast<int>(write(target, data, size));
    }

    void FileDescriptorCapturer::Start(OutputRedirectCallback callback, int waitTimeMilliseconds, int pipeSize)
    {
        (void)pipeSize;
        // A capture ended from inside its callback is idle once its reader is done, which
        // is at once (the pipe is hung up): wait for it, unless this is that callback.
        if (m_reading->m_readerReleases.load() && t_delivering != m_reading.get() && m_readerThread.joinable() &&
            m_readerThread.get_id() != VQStd::this_thread::get_id())
        {
            m_readerThread.join();
        }
        std::uint8_t expected = Idle;
        if (!m_reading->m_state.compare_exchange_strong(expected, Capturing))
        {
            return;
        }
        // The reader of a capture ended from inside its callback has finished (it made
        // the capturer idle on its way out); its thread object still waits to be joined.
        if (m_readerThread.joinable())
        {
            m_readerThread.join();
        }
        // A start that fails leaves the capturer idle, so that a later Start can capture.
        if (m_sourceDescriptor == -1)
        {
            m_reading->m_state.store(Idle);
            return;
        }
        int pipeEnds[2];
        // Only the reader's end is non-blocking, so that a flush can read until the pipe is
        // empty. The writers' end stays blocking: they write to what they take for their
        // usual output and would lose the text of a write refused on a full pipe.
        if (pipe2(pipeEnds, 0) != 0)
        {
            m_reading->m_state.store(Idle);
            return;
        }
        const int readFlags = fcntl(pipeEnds[0], F_GETFL);
        if (readFlags == -1 || fcntl(pipeEnds[0], F_SETFL, readFlags | O_NONBLOCK) == -1)
        {
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            m_reading->m_state.store(Idle);
            return;
        }
        m_reading->m_pipeReadEnd = pipeEnds[0];
        m_pipeWriteEnd = pipeEnds[1];

        m_dupSourceDescriptor = PosixInternal::Dup(m_sourceDescriptor);
        if (m_dupSourceDescriptor == -1 || PosixInternal::Dup2(m_pipeWriteEnd, m_sourceDescriptor) == -1)
        {
            CloseAndClear(m_dupSourceDescriptor);
            CloseAndClear(m_reading->m_pipeReadEnd);
            CloseAndClear(m_pipeWriteEnd);
            m_reading->m_state.store(Idle);
            return;
        }

        m_reading->m_epollDescriptor = epoll_create1(0);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = m_reading->m_pipeReadEnd;
        if (m_reading->m_epollDescriptor == -1 || epoll_ctl(m_reading->m_epollDescriptor, EPOLL_CTL_ADD, m_reading->m_pipeReadEnd, &event) != 0)
        {
            Reset();
            return;
        }
        m_reading->m_wakeDescriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        epoll_event wake{};
        wake.events = EPOLLIN;
        wake.data.fd = m_reading->m_wakeDescriptor;
        if (m_reading->m_wakeDescriptor == -1 || epoll_ctl(m_reading->m_epollDescriptor, EPOLL_CTL_ADD, m_reading->m_wakeDescriptor, &wake) != 0)
        {
            Reset();
            return;
        }

        m_reading->m_callback = std::move(callback);
        m_readerThread = VQStd::thread(VQStd::thread_desc{}, [reading = m_reading, waitTimeMilliseconds]() { ReaderLoop(reading, waitTimeMilliseconds); });
    }

    void FileDescriptorCapturer::ReaderLoop(const std::shared_ptr<Reading>& reading, int waitTimeMilliseconds)
    {
        const int waitTime = waitTimeMilliseconds < 0 ? INT_MAX : waitTimeMilliseconds;
        do
        {
            epoll_event event{};
            if (epoll_wait(reading->m_epollDescriptor, &event, 1, waitTime) != 0)
            {
                reading->Flush();
            }
        } while ((reading->m_state.load() & StopReader) == 0);
        if (reading->m_readerReleases.load())
        {
            reading->Release();
            reading->m_state.store(Idle);
            // Cleared last: a Start that finds it clear finds the capturer idle.
            reading->m_readerReleases.store(false);
        }
    }

    void FileDescriptorCapturer::Reading::Release()
    {
        // Not while a flush on another thread still reads the pipe or runs the callback.
        std::lock_guard<std::mutex> lock(m_flushMutex);
        CloseAndClear(m_pipeReadEnd);
        m_callback = {};
        CloseAndClear(m_wakeDescriptor);
        CloseAndClear(m_epollDescriptor);
    }

    bool FileDescriptorCapturer::Flush()
    {
        // An idle capturer has no pipe to read. Answered before the shared state is
        // touched, so that a flush after a start refused for want of descriptors
        // needs none either.
        if (m_reading->m_state.load() == Idle)
        {
            return false;
        }
        // Kept alive here: the callback may destroy the capturer.
        const std::shared_ptr<Reading> reading = m_reading;
        return reading->Flush();
    }

    bool FileDescriptorCapturer::Reading::Flush()
    {
        constexpr std::size_t PieceSize = 65536;
        std::byte buffer[PieceSize];
        bool delivered = false;
        // Asked from inside the callback: the flush running it reads on until the pipe is empty.
        if (m_flushingThread.load(std::memory_order_acquire) == std::this_thread::get_id())
        {
            return false;
        }
        std::lock_guard<std::mutex> lock(m_flushMutex);
        m_flushingThread.store(std::this_thread::get_id(), std::memory_order_release);
        for (;;)
        {
            const ssize_t count = read(m_pipeReadEnd, buffer, sizeof(buffer));
            if (count <= 0)
            {
                break;
            }
            if (m_callback)
            {
                const void* const outer = std::exchange(t_delivering, this);
                m_callback(std::span<const std::byte>(buffer, static_cast<std::size_t>(count)));
                t_delivering = outer;
            }
            delivered = true;
        }
        m_flushingThread.store(std::thread::id(), std::memory_order_release);
        return delivered;
    }

    void FileDescriptorCapturer::Reset()
    {
        std::uint8_t expected = Capturing;
        if (!m_reading->m_state.compare_exchange_strong(expected, Stopping))
        {
            return;
        }
        // Called from inside the callback (on the reader thread, or in a flush the reader
        // may be waiting for), the callback is still running and the reader cannot be
        // joined: the reader, seeing the stop, releases the reading side and makes the
        // capturer idle; the next Start or the destructor joins it. Told before the stop,
        // so that the reader cannot end without knowing.
        const bool readerReleases = t_delivering == m_reading.get() && m_readerThread.joinable();
        m_reading->m_readerReleases.store(readerReleases);
        CloseAndClear(m_pipeWriteEnd);
        m_reading->m_state.store(StopReader);
        // Hanging up the pipe below wakes the reader only when no other copy of the captured
        // descriptor is left open; this wakes it in any case.
        if (m_reading->m_wakeDescriptor != -1)
        {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(m_reading->m_wakeDescriptor, &one, sizeof(one));
        }
        // The captured descriptor is the pipe's last write end: giving it back
        // hangs up the pipe, which wakes the reader at once instead of after
        // its wait time.
        if (m_dupSourceDescriptor != -1)
        {
            PosixInternal::Dup2(m_dupSourceDescriptor, m_sourceDescriptor);
            CloseAndClear(m_dupSourceDescriptor);
        }
        if (readerReleases)
        {
            return;
        }
        if (m_readerThread.joinable())
        {
            m_readerThread.join();
        }
        m_reading->Release();
        m_reading->m_state.store(Idle);
    }
} // namespace VQ::IO
