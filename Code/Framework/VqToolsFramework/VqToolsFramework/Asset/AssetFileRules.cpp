/*
 * Checks paths before bundling files are loaded or saved; the two file checks look again at the
 * file system on each call and keep no result.
 */
#include <VqToolsFramework/Asset/AssetFileRules.h>

#include <VqCore/IO/FileIO.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <filesystem>
#include <system_error>

namespace VqToolsFramework
{
    VQ::Outcome<void, VQStd::string> ValidateFileExtension(const VQStd::string& path, const char* extension, const char* failureFormat)
    {
        if (VQ::StringFunc::EndsWith(path, extension))
        {
            return VQ::Outcome<void, VQStd::string>::Success();
        }
        return VQ::Outcome<void, VQStd::string>::Failure(VQStd::string::format(failureFormat, path.c_str(), extension));
    }

    bool IsExistingReadOnlyFile(const VQStd::string& path)
    {
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        // Without a file IO instance the answer is false, so a caller goes on as if the file were
        // writable.
        return fileIO != nullptr && fileIO->Exists(path.c_str()) && fileIO->IsReadOnly(path.c_str());
    }

    bool IsRegularFileOrNothing(const VQStd::string& path)
    {
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        const auto resolved = fileIO ? fileIO->ResolvePath(VQ::IO::PathView(path)) : std::nullopt;
        // With an error code, status does not throw: a missing file counts as nothing and passes,
        // while a directory fails. Links are followed, so a link to a regular file passes.
        std::error_code error;
        const std::filesystem::file_status status =
            std::filesystem::status(resolved ? std::string(resolved->c_str()) : std::string(path.c_str()), error);
        return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
    }
} // namespace VqToolsFramework
