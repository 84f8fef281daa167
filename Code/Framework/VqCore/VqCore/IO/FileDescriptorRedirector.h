#pragma once
// Sends everything written to a descriptor (standard output, say) into a file
// until Reset, while the owner can still reach the previous destination with
// WriteBypassingRedirect. Failures to open or redirect leave the descriptor as
// it was and are not reported.

#include <VqCore/std/string/string.h>

namespace VQ::IO
{
    class FileDescriptorRedirector
    {
    public:
        enum class Mode
        {
            Create, //!< create the file or empty an existing one
            Append, //!< append to an existing file
        };

        explicit FileDescriptorRedirector(int sourceDescriptor);
        ~FileDescriptorRedirector();
        FileDescriptorRedirector(const FileDescriptorRedirector&) = delete;
        FileDescriptorRedirector& operator=(const FileDescriptorRedirector&) = delete;

        //! A second call first ends the redirection in place, so no descriptor is lost.
        void RedirectTo(VQStd::string_view toFile, Mode mode = Mode::Create);
        void Reset();
        //! Writes to the previous destination; returns what write returns.
        int WriteBypassingRedirect(const void* data, unsigned int size);
        bool IsRedirected() const { return m_redirectionFileDescriptor != -1; }

    private:
        int m_sourceDescriptor = -1;
        int m_dupSourceDescriptor = -1;
        int m_redirectionFileDescriptor = -1;
    };
} // namespace VQ::IO
