#include <VqFramework/IO/FileOperations.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace VQ::IO
{
    namespace
    {
        constexpr std::size_t PrintBufferSize = 1024;
        constexpr int TempFileNameAttempts = 16;

        FileIOBase* InstanceOrAssert(const char* message)
        {
            FileIOBase* fileIO = FileIOBase::GetInstance();
            VQ_Assert(fileIO, "%s", message);
            return fileIO;
        }
    } // namespace

    s64 Print(HandleType handle, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        const s64 result = PrintV(handle, format, args);
        va_end(args);
        return result;
    }

    s64 PrintV(HandleType handle, const char* format, va_list args)
    {
        FileIOBase* fileIO = InstanceOrAssert("VQ::IO::PrintV: No FileIO instance");
        if (!fileIO)
        {
            return -1;
        }
        char buffer[PrintBufferSize];
        const int length = Locale::FormatV(buffer, sizeof(buffer), format, args);
        if (length < 1)
        {
            return length;
        }
        if (static_cast<std::size_t>(length) >= sizeof(buffer))
        {
            // A cut line would be written as if it were whole; nothing is written instead.
            VQ_Assert(false, "VQ::IO::PrintV: required buffer size for vsnprintf is larger than working buffer");
            return -1;
        }
        if (!fileIO->Write(handle, buffer, static_cast<u64>(length)))
        {
            return -1;
        }
        return length;
    }

    Result Move(const char* sourceFilePath, const char* destinationFilePath)
    {
        FileIOBase* fileIO = InstanceOrAssert("VQ::IO::Move: No FileIO instance");
        if (!fileIO || !fileIO->Copy(sourceFilePath, destinationFilePath))
        {
            return ResultCode::Error;
        }
        return fileIO->Remove(sourceFilePath) ? ResultCode::Success : ResultCode::Error;
    }

    Result SmartMove(const char* sourceFilePath, const char* destinationFilePath)
    {
        FileIOBase* fileIO = InstanceOrAssert("VQ::IO::SmartMove: No FileIO instance");
        if (!fileIO)
        {
            return ResultCode::Error;
        }
        if (!fileIO->Exists(sourceFilePath))
        {
            VQ_Warning("VQ::IO::SmartMove", false, "Source file does not exist (%s)", sourceFilePath);
            return ResultCode::Error;
        }
        if (!fileIO->Exists(destinationFilePath))
        {
            return Move(sourceFilePath, destinationFilePath);
        }

        // An old destination that cannot be set aside stays where it is until the source replaces it: removed
        // first, it would be lost whenever the rename and the copy that follow both fail (another device, a
        // full disk). The file IO's rename and copy both replace a file in place.
        VQStd::string tempFile;
        const bool holdsOldDestination =
            CreateTempFileName(destinationFilePath, tempFile) && static_cast<bool>(fileIO->Rename(destinationFilePath, tempFile.c_str()));

        if (!fileIO->Rename(sourceFilePath, destinationFilePath))
        {
            if (!fileIO->Copy(sourceFilePath, destinationFilePath))
            {
                VQ_Warning("VQ::IO::SmartMove", false, "Unable to move/copy the source file (%s)", sourceFilePath);
                if (holdsOldDestination && !fileIO->Rename(tempFile.c_str(), destinationFilePath))
                {
                    VQ_Warning("VQ::IO::SmartMove", false, "Unable to rename back the destination file (%s)", destinationFilePath);
                }
                return ResultCode::Error;
            }
            VQ_Warning("VQ::IO::SmartMove", fileIO->Remove(sourceFilePath), "Unable to delete the source file (%s)", sourceFilePath);
        }

        // The source is in place by now: a copy of the old destination left behind is reported, and the move
        // still answers as done, so that no caller takes its file for unsaved.
        if (holdsOldDestination && !fileIO->Remove(tempFile.c_str()))
        {
            VQ_Warning("VQ::IO::SmartMove", false, "Unable to move/delete the destination file (%s)", destinationFilePath);
        }
        return ResultCode::Success;
    }

    bool CreateTempFileName(const char* file, VQStd::string& tempFile)
    {
        tempFile.clear();
        FileIOBase* fileIO = InstanceOrAssert("VQ::IO::CreateTempFileName: No FileIO instance");
        if (!fileIO)
        {
            return false;
        }
        VQStd::string folder;
        VQStd::string fileName;
        if (!StringFunc::Path::GetFullPath(file, folder) || !StringFunc::Path::GetFullFileName(file, fileName))
        {
            VQ_Warning("VQ::IO::CreateTempFileName", false, " Filepath needs to be an absolute path: '%s'", file);
            return false;
        }
        for (int attempt = 0; attempt < TempFileNameAttempts; ++attempt)
        {
            char tempName[PrintBufferSize];
            std::snprintf(tempName, sizeof(tempName), "$tmp%d_%s", std::rand(), fileName.c_str());
            StringFunc::Path::ConstructFull(folder.c_str(), tempName, tempFile, true);
            if (!fileIO->Exists(tempFile.c_str()))
            {
                return true;
            }
        }
        VQ_Warning("VQ::IO::CreateTempFileName", false,
            "Unable to create temp file for (%s). Please check the folder and clear any temp files.", file);
        tempFile.clear();
        return false;
    }

    int GetC(HandleType file)
    {
        FileIOBase* fileIO = InstanceOrAssert("VQ::IO::GetC: No FileIO instance");
        char character = 0;
        if (!fileIO || !fileIO->Read(file, &character, 1, true))
        {
            return -1;
        }
        // As the C library's: every byte value is data, and -1 is left to mean the end or a failure.
        return static_cast<int>(static_cast<unsigned char>(character));
    }

    int UnGetC(int character, HandleType file)
    {
        FileIOBase* fileIO = InstanceOrAssert("VQ::IO::UnGetC: No FileIO instance");
        if (!fileIO || character == -1)
        {
            return -1;
        }
        if (!fileIO->Seek(file, -1, SeekType::SeekFromCurrent))
        {
            return -1;
        }
        const char byte = static_cast<char>(character);
        if (!fileIO->Write(file, &byte, 1))
        {
            return -1;
        }
        // Like ungetc, the next read returns the character: step back over the byte just written.
        return fileIO->Seek(file, -1, SeekType::SeekFromCurrent) ? character : -1;
    }

    char* FGetS(char* buffer, u64 bufferSize, HandleType file)
    {
        FileIOBase* fileIO = InstanceOrAssert("VQ::IO::FGetS: No FileIO instance");
        if (!buffer || bufferSize == 0)
        {
            VQ_Assert(false, "VQ::IO::FGetS: Invalid buffer supplied");
            return nullptr;
        }
        if (!fileIO)
        {
            return nullptr;
        }
        std::memset(buffer, 0, bufferSize);
        u64 bytesRead = 0;
        fileIO->Read(file, buffer, bufferSize - 1, false, &bytesRead);
        if (bytesRead == 0)
        {
            return nullptr;
        }
        u64 lineEnd = 0;
        while (lineEnd < bytesRead && buffer[lineEnd] != '\n' && buffer[lineEnd] != '\r')
        {
            ++lineEnd;
        }
        u64 consumed = lineEnd;
        if (lineEnd < bytesRead)
        {
            consumed += (buffer[lineEnd] == '\r' && lineEnd + 1 < bytesRead && buffer[lineEnd + 1] == '\n') ? 2 : 1;
            if (buffer[lineEnd] == '\r' && lineEnd + 1 == bytesRead)
            {
                // The read ended on the "\r" of a "\r\n": its "\n" belongs to this line end, not to an empty next line.
                char next = 0;
                u64 nextRead = 0;
                if (fileIO->Read(file, &next, 1, false, &nextRead) && nextRead == 1 && next != '\n')
                {
                    fileIO->Seek(file, -1, SeekType::SeekFromCurrent);
                }
            }
            buffer[lineEnd] = '\0';
        }
        if (consumed < bytesRead)
        {
            fileIO->Seek(file, -static_cast<s64>(bytesRead - consumed), SeekType::SeekFromCurrent);
        }
        return buffer;
    }

    int FPutS(const char* buffer, HandleType file)
    {
        FileIOBase* fileIO = InstanceOrAssert("VQ::IO::FPutS: No FileIO instance");
        if (!fileIO || !buffer)
        {
            return -1;
        }
        return fileIO->Write(file, buffer, std::strlen(buffer)) ? 0 : -1;
    }
} // namespace VQ::IO
