#include <VqCore/IO/SystemFile.h>

#include <VqCore/Debug/Report.h>

#include <cstring>

namespace VQ::IO
{
    SystemFile::SystemFile(const char* fileName, int mode, int platformFlags)
    {
        Open(fileName, mode, platformFlags);
    }

    SystemFile::~SystemFile()
    {
        if (IsOpen() && m_closeOnDestruction)
        {
            Close();
        }
    }

    SystemFile::SystemFile(SystemFile&& other) noexcept
        : m_handle(other.m_handle)
        , m_fileName(std::move(other.m_fileName))
        , m_closeOnDestruction(other.m_closeOnDestruction)
    {
        other.m_handle = -1;
        other.m_fileName.clear();
        other.m_closeOnDestruction = true;
    }

    SystemFile& SystemFile::operator=(SystemFile&& other) noexcept
    {
        if (this != &other)
        {
            // A descriptor this file was told not to close belongs to someone else (a standard stream, one
            // the caller keeps): closed here, its number would go to the next file opened, which would then
            // receive what its owner writes. It is let go instead.
            if (m_closeOnDestruction)
            {
                Close();
            }
            m_handle = other.m_handle;
            m_fileName = std::move(other.m_fileName);
            m_closeOnDestruction = other.m_closeOnDestruction;
            other.m_handle = -1;
            other.m_fileName.clear();
            other.m_closeOnDestruction = true;
        }
        return *this;
    }

    bool SystemFile::Open(const char* fileName, int mode, int platformFlags)
    {
        if (fileName)
        {
            const std::size_t length = std::strlen(fileName);
            if (length > MaxNameLength)
            {
                return false;
            }
            m_fileName.assign(fileName, length);
        }
        return OpenStoredName(mode, platformFlags);
    }

    bool SystemFile::ReOpen(int mode, int platformFlags)
    {
        VQ_Assert(!m_fileName.empty(), "Missing filename. You must call open first!");
        return OpenStoredName(mode, platformFlags);
    }

    bool SystemFile::OpenStoredName(int mode, int platformFlags)
    {
        if (IsOpen())
        {
            // Opening over an open descriptor would leak it: close it first.
            VQ_Assert(false, "This file (%s) is already open!", m_fileName.c_str());
            // Closed when it is this file's own; a descriptor it was told not to close is only let go.
            if (m_closeOnDestruction)
            {
                Close();
            }
            m_handle = -1;
        }
        m_closeOnDestruction = (mode & SkipCloseOnDestruction) == 0;
        return PlatformOpen(mode, platformFlags);
    }

    void SystemFile::Close()
    {
        if (IsOpen())
        {
            PlatformClose();
        }
        m_handle = -1;
    }
} // namespace VQ::IO
