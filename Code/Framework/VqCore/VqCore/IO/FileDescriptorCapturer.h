#pragma once
// Diverts everything written to a descriptor (standard output, say) through a
// pipe into a callback. The callback runs on the capturer's reader thread, or
// on whoever calls Flush, never assumed to be the owner's thread; one Flush
// delivers at a time, so the pieces arrive in the order they were written.
// Bytes still in the pipe when Reset runs are dropped: call Flush first to
// keep them.
// The callback may end the capture, or destroy the capturer, from inside: the
// flush delivering to it goes on with what it is reading, and the reader thread
// finishes on its own and lets go of the callback after it.

#include <VqCore/std/containers.h>
#include <VqCore/std/parallel/thread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <span>

namespace VQ::IO
{
    class FileDescriptorCapturer
    {
    public:
        using OutputRedirectCallback = VQStd::function<void(std::span<const std::byte>)>;

        explicit FileDescriptorCapturer(int sourceDescriptor);
        ~FileDescriptorCapturer();
        FileDescriptorCapturer(const FileDescriptorCapturer&) = delete;
        FileDescriptorCapturer& operator=(const FileDescriptorCapturer&) = delete;

        //! Starts capturing once; a second Start before Reset does nothing. A start that
        //! fails (no descriptor, or no pipe, duplicate or epoll instance to be had) leaves
        //! the capturer idle and the descriptor as it was. pipeSize is not used on this platform.
        void Start(OutputRedirectCallback callback, int waitTimeMilliseconds, int pipeSize = 0);
        //! Hands everything waiting in the pipe to the callback; true when any byte was handed on.
        bool Flush();
        //! Ends a capture and puts the descriptor back; nothing happens when idle.
        void Reset();
        void Stop() { Reset(); }
        //! Writes to where the descriptor pointed before the capture; returns what write returns.
        int WriteBypassingCapture(const void* data, unsigned int size);

    private:
        enum State : std::uint8_t
        {
            Capturing = 0,
            Stopping = 64,
            StopReader = 128,
            Idle = 255,
        };

        //! What the reader thread and a flush use. Shared with the reader thread, so that
        //! a capturer destroyed from inside its callback leaves the reader, and the flush
        //! that is delivering, whole until they are done.
        struct Reading
        {
            int m_pipeReadEnd = -1;
            int m_epollDescriptor = -1;
            //! Signalled by Reset: the pipe alone cannot wake the reader while a copy of the
            //! captured descriptor (one a child process inherited) still holds it open.
            int m_wakeDescriptor = -1;
            std::atomic<std::uint8_t> m_state{ Idle };
            //! Held from a Flush's first read to its last delivery: a piece read by one
            //! flusher must reach the callback before a later piece read by another.
            std::mutex m_flushMutex;
            //! The thread whose flush holds m_flushMutex: a callback that flushes again finds its
            //! own thread here and is not made to wait for itself.
            std::atomic<std::thread::id> m_flushingThread{};
            OutputRedirectCallback m_callback;
            //! Set by a Reset from inside the callback: the reader thread releases the
            //! reading side when it ends, since the callback (and its flush) still use it.
            std::atomic<bool> m_readerReleases{ false };

            bool Flush();
            //! Closes the pipe's read end, the wake signal and the epoll instance and drops the callback.
            void Release();
        };

        static void ReaderLoop(const std::shared_ptr<Reading>& reading, int waitTimeMilliseconds);

        int m_sourceDescriptor = -1;
        int m_dupSourceDescriptor = -1;
        int m_pipeWriteEnd = -1;
        VQStd::thread m_readerThread;
        std::shared_ptr<Reading> m_reading;
    };
} // namespace VQ::IO
