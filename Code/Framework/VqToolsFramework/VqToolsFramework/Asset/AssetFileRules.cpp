#include <VqToolsFramework/Asset/AssetFileRules.h>

#include <VqCore/IO/FileIO.h>
#include <VqCore/StringFunc/StringFunc.h>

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
        return fileIO != nullptr && fileIO->Exists(path.c_str()) && fileIO->IsReadOnly(path.c_str());
    }
} // namespace VqToolsFramework
