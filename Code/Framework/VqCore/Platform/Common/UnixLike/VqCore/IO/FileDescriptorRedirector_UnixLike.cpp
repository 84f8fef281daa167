#include <VqCore/IO/FileDescriptorRedirector.h>

#include <VqCore/std/string/fixed_string.h>

#include <fcntl.h>
#include <unistd.h>

namespace VQ::IO
{
    FileDescriptorRedirector::FileDescriptorRedirector(int sourceDescriptor)
        : m_sourceDescriptor(sourceDescriptor)
    {
    }

    FileDescriptorRedirector::~FileDescriptorRedirector()
    {
        Reset();
    }

    void FileDescriptorRedirector::RedirectTo(VQStd::string_view toFile, Mode mode)
    {
        if (m_sourceDescriptor == -1)
        {
            return;
        }
        Reset();

        // The previous destination is saved first: a descriptor that is not open has none, and
        // opening the file first would hand it the descriptor's own number (the lowest free
        // one), which the reset would then leave open on the file.
        m_dupSourceDescriptor = dup(m_sourceDescriptor);
        if (m_dupSourceDescriptor == -1)
        {
            return;
        }
        // open needs a terminated path; one too long is refused by the fixed string and the open fails.
        const VQStd::fixed_string<1024> path(toFile);
        const int flags = mode == Mode::Create ? (O_WRONLY | O_CREAT | O_TRUNC) : (O_WRONLY | O_APPEND);
        m_redirectionFileDescriptor = open(path.c_str(), flags, 0600);
        if (m_redirectionFileDescriptor == -1 || dup2(m_redirectionFileDescriptor, m_sourceDescriptor) == -1)
        {
            if (m_redirectionFileDescriptor != -1)
            {
                close(m_redirectionFileDescriptor);
            }
            close(m_dupSourceDescriptor);
            m_redirectionFileDescriptor = -1;
            m_dupSourceDescriptor = -1;
        }
    }

    void FileDescriptorRedirector::Reset()
    {
        if (m_redirectionFileDescriptor == -1)
        {
            return;
        }
        close(m_redirectionFileDescriptor);
        dup2(m_dupSourceDescriptor, m_sourceDescriptor);
        close(m_dupSourceDescriptor);
        m_redirectionFileDescriptor = -1;
        m_dupSourceDescriptor = -1;
    }

    int FileDescriptorRedirector::WriteBypassingRedirect(const void* data, unsigned int size)
    {
        const int target = m_dupSourceDescriptor != -1 ? m_dupSourceDescriptor : m_sourceDescriptor;
        return static_cast<int>(write(target, data, size));
    }
} // namespace VQ::IO
