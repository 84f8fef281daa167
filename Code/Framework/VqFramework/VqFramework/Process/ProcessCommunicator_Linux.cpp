/*
 * Carries a child process's standard streams over pipes, from the parent's side and from the
 * child's. The parent side creates three pipes, leaves the child's ends in the process data and
 * keeps its own ends in handles; the child side wraps the standard streams it was started with.
 * Both sides peek, read and write through the same helpers, which mark a handle broken once its
 * stream ends. Pipes must be created, or the streams attached, before anything can be transferred.
 * One shared epoll descriptor lets the parent wait for output and error together.
 */
#include <VqFramework/Process/ProcessCommunicator_Linux.h>

#include <VqFramework/Process/ProcessDescriptors_Linux.h>

#include <VqCore/Debug/Report.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace VqFramework
{
    namespace
    {
        // Level-triggered: data left unread is reported again by the next wait. Epoll also reports
        // a hang-up without being asked, so a closed writer wakes the waiter too. The descriptor
        // number travels in the event, which is how a wait on two streams tells them apart.
        bool WatchForInput(int epollDescriptor, int fileDescriptor)
        {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = fileDescriptor;
            return epoll_ctl(epollDescriptor, EPOLL_CTL_ADD, fileDescriptor, &event) == 0;
        }

        // Stricter than HandleIsValid: a broken handle still holds an open descriptor and so stays
        // valid, but nothing more is transferred through it. A closed handle holds -1, for which
        // fcntl fails with EBADF.
        bool IsUsable(const StdProcessCommunicatorHandle& handle)
        {
            if (!handle || handle->IsBroken())
            {
                return false;
            }
            return !(fcntl(handle->GetHandle(), F_GETFD) == -1 && errno == EBADF);
        }

        bool HandleIsValid(const StdProcessCommunicatorHandle& handle)
        {
            return handle && handle->IsValid();
        }

        //! A write to a pipe nobody reads any more raises SIGPIPE, which ends the process by default. The signal is
        //! held back on this thread for the write and the one it raised is taken away again, so the write just fails
        //! with EPIPE; a SIGPIPE that was already pending is left for its owner.
        ssize_t WriteWithoutBrokenPipeSignal(int descriptor, const void* buffer, std::size_t size)
        {
            sigset_t brokenPipe;
            sigemptyset(&brokenPipe);
            sigaddset(&brokenPipe, SIGPIPE);
            sigset_t pending;
            sigpending(&pending);
            // Asked before the write, because afterwards a signal raised by this write could not
            // be told from one that was already waiting.
            const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
            sigset_t previousMask;
            pthread_sigmask(SIG_BLOCK, &brokenPipe, &previousMask);

            const ssize_t written = write(descriptor, buffer, size);
            // Saved at once: the signal calls below may overwrite errno, and the caller chooses
            // its reaction by the value the write left.
            const int writeError = errno;
            if (written < 0 && writeError == EPIPE && !wasPending)
            {
                // A zero timeout takes the pending signal without waiting. This must come before
                // the old mask is restored, or an unblocked SIGPIPE would be delivered at that
                // moment.
                const timespec noWait{};
                while (sigtimedwait(&brokenPipe, nullptr, &noWait) == -1 && errno == EINTR)
                {
                }
            }
            pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
            errno = writeError;
            return written;
        }
    } // namespace

    // Stores the descriptor without closing the one held before; from then on Close, and so the
    // destructor, closes the new one. True with no epoll descriptor is a normal result: none was
    // asked for, there is nothing to watch, or epoll does not support this kind of file.
    bool CommunicatorHandleImpl::SetHandle(int fileDescriptor, bool createEpollHandle)
    {
        m_fileDescriptor = fileDescriptor;
        // The epoll descriptor is the handle's own, whatever the descriptor it watched: set again, it goes.
        int previousEpollDescriptor = m_epollDescriptor.exchange(-1);
        Internal::CloseFileDescriptor(previousEpollDescriptor);
        if (!createEpollHandle || fileDescriptor == -1)
        {
            return true;
        }
        const int epollDescriptor = epoll_create1(EPOLL_CLOEXEC);
        if (epollDescriptor == -1)
        {
            VQ_Assert(false, "Failed to create epoll handle. errno: %d", errno);
            return false;
        }
        if (!WatchForInput(epollDescriptor, fileDescriptor))
        {
            if (errno == EPERM)
            {
                // A regular file or a device such as /dev/null (a stream sent to a file, or to nothing): epoll
                // refuses what is always ready, so there is never anything to wait for.
                close(epollDescriptor);
                return true;
            }
            // Reported before the close below, which could change errno.
            VQ_Assert(false, "Unable to add a file descriptor to epoll. errno: %d", errno);
            close(epollDescriptor);
            return false;
        }
        // Published only once the watch is in place, so that a reader of this field never waits on
        // an epoll descriptor that watches nothing.
        m_epollDescriptor = epollDescriptor;
        return true;
    }

    bool CommunicatorHandleImpl::IsValid() const
    {
        // Loaded once, so both tests look at the same number even if another thread closes the
        // handle between them.
        const int fileDescriptor = m_fileDescriptor.load();
        return fileDescriptor != -1 && fcntl(fileDescriptor, F_GETFD) != -1;
    }

    void CommunicatorHandleImpl::Close()
    {
        // The exchange hands each descriptor to one caller only: a second or simultaneous Close
        // gets -1 and cannot close a number the system has since given to another file. Threads
        // asking IsValid see -1 before the descriptor is really closed.
        int fileDescriptor = m_fileDescriptor.exchange(-1);
        int epollDescriptor = m_epollDescriptor.exchange(-1);
        Internal::CloseFileDescriptor(fileDescriptor);
        Internal::CloseFileDescriptor(epollDescriptor);
    }

    // Returns the bytes that can be read without blocking. 0 does not mean the end: an idle pipe
    // and a finished one both give 0, and only a read tells them apart.
    VQ::u32 StdInOutCommunication::PeekHandle(StdProcessCommunicatorHandle& handle)
    {
        if (!IsUsable(handle))
        {
            return 0;
        }
        int bytesAvailable = 0;
        if (ioctl(handle->GetHandle(), FIONREAD, &bytesAvailable) == -1)
        {
            if (errno == EBADF)
            {
                handle->Break();
            }
            return 0;
        }
        return bytesAvailable > 0 ? static_cast<VQ::u32>(bytesAvailable) : 0;
    }

    // The pipes made here are blocking, so a read on an empty one waits for the writer; callers
    // that must not block peek first. A result of 0 may be the end, an error or an interruption;
    // IsBroken tells whether the stream is finished.
    VQ::u32 StdInOutCommunication::ReadDataFromHandle(StdProcessCommunicatorHandle& handle, void* readBuffer, VQ::u32 bufferSize)
    {
        if (!IsUsable(handle))
        {
            return 0;
        }
        if (bufferSize == 0)
        {
            // The wait has no time limit and ends on data or on a hang-up; a signal merely
            // restarts it. A handle without its own epoll descriptor returns at once.
            if (handle->GetEpollHandle() != -1)
            {
                epoll_event event{};
                while (epoll_wait(handle->GetEpollHandle(), &event, 1, -1) < 0 && errno == EINTR)
                {
                }
            }
            return 0;
        }
        const ssize_t bytesRead = read(handle->GetHandle(), readBuffer, bufferSize);
        if (bytesRead > 0)
        {
            return static_cast<VQ::u32>(bytesRead);
        }
        if (bytesRead == 0)
        {
            // A read of 0 bytes into a non-empty buffer means that every write end is closed and
            // the pipe is drained. Marking it here stops later waits from counting the stream as
            // ready.
            handle->Break();
            return 0;
        }
        switch (errno)
        {
        case EIO:
            VQ_Assert(false, "ReadFile performed unexpected async io. errno: %d", errno);
            break;
        case EINVAL:
        case EBADF:
            handle->Break();
            break;
        // Passing conditions: the handle stays usable and the caller may simply read again.
        case EINTR:
        case EAGAIN:
            break;
        default:
            VQ_Assert(false, "Unexpected error from ReadFile %d", errno);
            break;
        }
        return 0;
    }

    // Makes a single write and returns what it accepted, which can be less than asked; sending the
    // rest is up to the caller. The handle breaks only when the reader is gone (EPIPE).
    VQ::u32 StdInOutCommunication::WriteDataToHandle(StdProcessCommunicatorHandle& handle, const void* writeBuffer, VQ::u32 bytesToWrite)
    {
        if (!writeBuffer)
        {
            VQ_Assert(false, "Write buffer is null");
            return 0;
        }
        if (!IsUsable(handle))
        {
            return 0;
        }
        const ssize_t bytesWritten = WriteWithoutBrokenPipeSignal(handle->GetHandle(), writeBuffer, bytesToWrite);
        if (bytesWritten >= 0)
        {
            return static_cast<VQ::u32>(bytesWritten);
        }
        if (errno == EIO)
        {
            VQ_Assert(false, "Parent performed unexpected async io when trying to write to child process (errno=%d EIO).", errno);
        }
        else if (errno == EPIPE)
        {
            handle->Break();
        }
        else
        {
            VQ_Assert(false, "Unexpected error trying to write to child process. errno = %d", errno);
        }
        return 0;
    }

    // Replacing the object therefore also closes the epoll descriptor it held, which
    // CloseAllHandles relies on.
    StdInOutProcessCommunicatorData::~StdInOutProcessCommunicatorData()
    {
        Internal::CloseFileDescriptor(m_stdOutErrEpollHandle);
    }

    StdInOutProcessCommunicator::StdInOutProcessCommunicator()
        : m_stdInWrite(VQStd::make_unique<CommunicatorHandleImpl>())
        , m_stdOutRead(VQStd::make_unique<CommunicatorHandleImpl>())
        , m_stdErrRead(VQStd::make_unique<CommunicatorHandleImpl>())
        , m_communicatorData(VQStd::make_unique<StdInOutProcessCommunicatorData>())
    {
    }

    StdInOutProcessCommunicator::~StdInOutProcessCommunicator()
    {
        CloseAllHandles();
    }

    // One open pipe is enough, so closing the child's input leaves the communicator valid for
    // reading. Ended streams count as well until they are closed.
    bool StdInOutProcessCommunicator::IsValid() const
    {
        return m_initialized && (HandleIsValid(m_stdInWrite) || HandleIsValid(m_stdOutRead) || HandleIsValid(m_stdErrRead));
    }

    VQ::u32 StdInOutProcessCommunicator::ReadError(void* readBuffer, VQ::u32 bufferSize)
    {
        VQ_Assert(HandleIsValid(m_stdErrRead), "Error read handle is invalid, unable to read error stream");
        return ReadDataFromHandle(m_stdErrRead, readBuffer, bufferSize);
    }

    VQ::u32 StdInOutProcessCommunicator::PeekError()
    {
        VQ_Assert(HandleIsValid(m_stdErrRead), "Error read handle is invalid, unable to read error stream");
        return PeekHandle(m_stdErrRead);
    }

    VQ::u32 StdInOutProcessCommunicator::ReadOutput(void* readBuffer, VQ::u32 bufferSize)
    {
        VQ_Assert(HandleIsValid(m_stdOutRead), "Output read handle is invalid, unable to read output stream");
        return ReadDataFromHandle(m_stdOutRead, readBuffer, bufferSize);
    }

    VQ::u32 StdInOutProcessCommunicator::PeekOutput()
    {
        VQ_Assert(HandleIsValid(m_stdOutRead), "Output read handle is invalid, unable to read output stream");
        return PeekHandle(m_stdOutRead);
    }

    VQ::u32 StdInOutProcessCommunicator::WriteInput(const void* writeBuffer, VQ::u32 bytesToWrite)
    {
        VQ_Assert(HandleIsValid(m_stdInWrite), "Input write handle is invalid, unable to write input stream");
        return WriteDataToHandle(m_stdInWrite, writeBuffer, bytesToWrite);
    }

    // Closing the write end is how the child learns that its input is over; bytes already in the
    // pipe can still be read first. Output and error stay open.
    void StdInOutProcessCommunicator::CloseInput()
    {
        m_stdInWrite->Close();
    }

    // The device flags say which streams can still deliver, the data flags which one woke the
    // wait. Only one event is fetched, so at most one data flag is set per call. A timeout of 0
    // just polls, and -1 waits without limit.
    void StdInOutProcessCommunicator::WaitForReadyOutputsFor(OutputStatus& status, int timeoutMilliseconds)
    {
        status.outputDeviceReady = HandleIsValid(m_stdOutRead) && !m_stdOutRead->IsBroken();
        status.errorDeviceReady = HandleIsValid(m_stdErrRead) && !m_stdErrRead->IsBroken();
        status.outputHasData = false;
        status.errorHasData = false;
        if (!status.outputDeviceReady && !status.errorDeviceReady)
        {
            return;
        }
        const int epollDescriptor = m_communicatorData ? m_communicatorData->m_stdOutErrEpollHandle : -1;
        if (epollDescriptor == -1)
        {
            return;
        }
        // A stream that ended stays readable for epoll; without this the wait would keep waking for it.
        for (const StdProcessCommunicatorHandle* handle : { &m_stdOutRead, &m_stdErrRead })
        {
            if ((*handle)->IsBroken() && (*handle)->GetHandle() != -1)
            {
                // Repeated on each call while the handle is broken; once the descriptor is
                // removed, the call fails harmlessly and its result is ignored.
                epoll_ctl(epollDescriptor, EPOLL_CTL_DEL, (*handle)->GetHandle(), nullptr);
            }
        }
        epoll_event event{};
        int ready = 0;
        do
        {
            ready = epoll_wait(epollDescriptor, &event, 1, timeoutMilliseconds);
        } while (ready < 0 && errno == EINTR);
        if (ready == 1)
        {
            // Set on a hang-up too. If the child closes its output, this becomes true while
            // PeekOutput gives 0; ReadOutput then returns 0 and breaks the handle, and the next
            // call reports outputDeviceReady as false.
            status.outputHasData = event.data.fd == m_stdOutRead->GetHandle();
            status.errorHasData = event.data.fd == m_stdErrRead->GetHandle();
        }
    }

    // On success the child's ends are left open in the process data. The parent's copies of them
    // must be closed after the launch: a write end still open here would keep the output from ever
    // ending.
    bool StdInOutProcessCommunicator::CreatePipesForProcess(ProcessData* processData)
    {
        // A second set would take the place of the first unclosed: the first child's input would never end.
        if (m_initialized)
        {
            VQ_Assert(false, "Pipes for a process are already made; a communicator serves one process");
            return false;
        }
        // Every end is closed on exec from its creation: another thread may fork before this launch does,
        // and a child holding this launch's ends would keep its streams from ever reaching their end. The
        // launched child gets its own ends as its standard streams, which are not closed on exec.
        int stdInPipe[2];
        if (pipe2(stdInPipe, O_CLOEXEC) != 0)
        {
            VQ_Assert(false, "Failed to create pipe for std in pipe: errno = %d", errno);
            return false;
        }
        // Index 0 of a pipe is its read end and 1 its write end. If pipe2 gives 5 and 6, the child
        // reads its input from 5 and the parent writes to 6; for output and error the roles are
        // swapped.
        processData->m_stdInFileDescriptor = stdInPipe[0];
        m_stdInWrite->SetHandle(stdInPipe[1], false);

        // The shared way out once the first pipe exists: it gives up the ends of both sides and
        // leaves m_initialized false, so creation may be tried again.
        auto fail = [this, processData]()
        {
            Internal::CloseChildDescriptors(*processData);
            CloseAllHandles();
            return false;
        };

        int stdOutPipe[2];
        if (pipe2(stdOutPipe, O_CLOEXEC) != 0)
        {
            VQ_Assert(false, "Failed to create pipe for std out pipe: errno = %d", errno);
            return fail();
        }
        processData->m_stdOutFileDescriptor = stdOutPipe[1];
        // This epoll descriptor serves a size 0 read of this one stream; the shared one made below
        // serves waits on both.
        if (!m_stdOutRead->SetHandle(stdOutPipe[0], true))
        {
            close(stdOutPipe[0]);
            return fail();
        }

        int stdErrPipe[2];
        if (pipe2(stdErrPipe, O_CLOEXEC) != 0)
        {
            VQ_Assert(false, "Failed to create pipe for std err pipe: errno = %d", errno);
            return fail();
        }
        processData->m_stdErrFileDescriptor = stdErrPipe[1];
        if (!m_stdErrRead->SetHandle(stdErrPipe[0], true))
        {
            close(stdErrPipe[0]);
            return fail();
        }

        m_communicatorData = VQStd::make_unique<StdInOutProcessCommunicatorData>();
        m_communicatorData->m_stdOutErrEpollHandle = epoll_create1(EPOLL_CLOEXEC);
        if (m_communicatorData->m_stdOutErrEpollHandle == -1)
        {
            VQ_Assert(false, "Failed to create epoll handle to monitor output process, errno = %d", errno);
            return fail();
        }
        if (!WatchForInput(m_communicatorData->m_stdOutErrEpollHandle, m_stdOutRead->GetHandle()))
        {
            VQ_Assert(false, "Unable to add a file descriptor for stdOut to epoll, errno = %d", errno);
            return fail();
        }
        if (!WatchForInput(m_communicatorData->m_stdOutErrEpollHandle, m_stdErrRead->GetHandle()))
        {
            VQ_Assert(false, "Unable to add a file descriptor for stdErr to epoll, errno = %d", errno);
            return fail();
        }
        // Set last, so IsValid stays false until all the pipes and the shared watch are ready.
        m_initialized = true;
        return true;
    }

    // The handle objects stay, emptied, so later calls return 0 instead of meeting a null pointer.
    // The fresh data object holds -1, which makes a wait return without blocking.
    void StdInOutProcessCommunicator::CloseAllHandles()
    {
        m_stdInWrite->Close();
        m_stdOutRead->Close();
        m_stdErrRead->Close();
        m_communicatorData = VQStd::make_unique<StdInOutProcessCommunicatorData>();
        m_initialized = false;
    }

    StdInOutProcessCommunicatorForChildProcess::StdInOutProcessCommunicatorForChildProcess()
        : m_stdInRead(VQStd::make_unique<CommunicatorHandleImpl>())
        , m_stdOutWrite(VQStd::make_unique<CommunicatorHandleImpl>())
        , m_stdErrWrite(VQStd::make_unique<CommunicatorHandleImpl>())
    {
    }

    StdInOutProcessCommunicatorForChildProcess::~StdInOutProcessCommunicatorForChildProcess()
    {
        // The descriptors are this process's own standard streams: they stay open.
        for (CommunicatorHandleImpl* handle : { m_stdInRead.get(), m_stdOutWrite.get(), m_stdErrWrite.get() })
        {
            // The members are destroyed after this body and close what they still hold: with the
            // descriptor forgotten, that is just the epoll descriptor created for it.
            handle->Release();
        }
    }

    bool StdInOutProcessCommunicatorForChildProcess::IsValid() const
    {
        return m_initialized && (HandleIsValid(m_stdInRead) || HandleIsValid(m_stdOutWrite) || HandleIsValid(m_stdErrWrite));
    }

    VQ::u32 StdInOutProcessCommunicatorForChildProcess::WriteError(const void* writeBuffer, VQ::u32 bytesToWrite)
    {
        return WriteDataToHandle(m_stdErrWrite, writeBuffer, bytesToWrite);
    }

    VQ::u32 StdInOutProcessCommunicatorForChildProcess::WriteOutput(const void* writeBuffer, VQ::u32 bytesToWrite)
    {
        return WriteDataToHandle(m_stdOutWrite, writeBuffer, bytesToWrite);
    }

    VQ::u32 StdInOutProcessCommunicatorForChildProcess::PeekInput()
    {
        return PeekHandle(m_stdInRead);
    }

    VQ::u32 StdInOutProcessCommunicatorForChildProcess::ReadInput(void* readBuffer, VQ::u32 bufferSize)
    {
        return ReadDataFromHandle(m_stdInRead, readBuffer, bufferSize);
    }

    // Wraps descriptors 0, 1 and 2 of the current process. The flag is cleared first, so a failed
    // attempt leaves the communicator invalid even if an earlier one succeeded.
    bool StdInOutProcessCommunicatorForChildProcess::AttachToExistingPipes()
    {
        m_initialized = false;
        m_stdInRead->SetHandle(STDIN_FILENO, false);
        VQ_Assert(m_stdInRead->IsValid(), "In read handle is invalid");
        if (!m_stdOutWrite->SetHandle(STDOUT_FILENO, true))
        {
            return false;
        }
        VQ_Assert(m_stdOutWrite->IsValid(), "Output write handle is invalid");
        if (!m_stdErrWrite->SetHandle(STDERR_FILENO, true))
        {
            return false;
        }
        VQ_Assert(m_stdErrWrite->IsValid(), "Error write handle is invalid");
        // Attaching needs all three streams, whereas IsValid is afterwards content with any one of
        // them.
        m_initialized = m_stdInRead->IsValid() && m_stdOutWrite->IsValid() && m_stdErrWrite->IsValid();
        return m_initialized;
    }
} // namespace VqFramework
