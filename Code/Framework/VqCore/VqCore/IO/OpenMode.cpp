/*
 * Converts open modes between fopen-style texts, OpenMode flags and SystemFile open bits. Both
 * text conversions pass read modes through UpdateOpenModeForReading, so text reading turns into
 * binary reading. The translation to SystemFile bits does not make that adjustment and may query
 * the file system.
 */
#include <VqCore/IO/OpenMode.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>

namespace VQ::IO
{
    OpenMode GetOpenModeFromStringMode(const char* mode)
    {
        OpenMode result = OpenMode::Invalid;
        for (const char* letter = mode; letter && *letter; ++letter)
        {
            switch (*letter)
            {
            case 'r': result |= OpenMode::Read; break;
            case 'w': result |= OpenMode::Write; break;
            case 'a': result |= OpenMode::Append; break;
            case 'b': result |= OpenMode::Binary; break;
            case 't': result |= OpenMode::Text; break;
            case '+': result |= OpenMode::Update; break;
            default: break;
            }
        }
        if (AnyFlag(result, OpenMode::Read))
        {
            // Runs after the loop because letters come in any order: "rt" and "tr" both end as
            // Read | Binary.
            UpdateOpenModeForReading(result);
        }
        return result;
    }

    void UpdateOpenModeForReading(OpenMode& mode)
    {
        if (!AnyFlag(mode, OpenMode::Read))
        {
            return;
        }
        if (AnyFlag(mode, OpenMode::Text))
        {
            // Rebuilds the mode instead of adding a flag, so Write and CreatePath are dropped too:
            // Read | Text | Update (0x31) becomes 0x29.
            mode = (mode & (OpenMode::Append | OpenMode::Update)) | OpenMode::Read | OpenMode::Binary;
        }
        else
        {
            mode |= OpenMode::Binary;
        }
    }

    const char* GetStringModeFromOpenMode(OpenMode mode)
    {
        UpdateOpenModeForReading(mode);
        // Columns: binary, text, neither; rows: without and with update.
        static const char* const appendModes[2][3] = {{"ab", "at", "a"}, {"a+b", "a+t", "a+"}};
        static const char* const writeModes[2][3] = {{"wb", "wt", "w"}, {"w+b", "w+t", "w+"}};
        static const char* const readModes[2][3] = {{"rb", "rt", "r"}, {"r+b", "r+t", "r+"}};
        const char* const(*table)[3] = nullptr;
        // Append outranks write and write outranks read, so Read | Write yields "wb".
        if (AnyFlag(mode, OpenMode::Append))
        {
            table = appendModes;
        }
        else if (AnyFlag(mode, OpenMode::Write))
        {
            table = writeModes;
        }
        else if (AnyFlag(mode, OpenMode::Read))
        {
            table = readModes;
        }
        if (!table)
        {
            VQ_Error("FileIO", false, "A bad open mode was sent to GetStringModeFromOpenMode()");
            return "";
        }
        // Read | Update has gained Binary above, so it picks row 1, column 0: "r+b".
        const int row = AnyFlag(mode, OpenMode::Update) ? 1 : 0;
        const int column = AnyFlag(mode, OpenMode::Binary) ? 0 : (AnyFlag(mode, OpenMode::Text) ? 1 : 2);
        return table[row][column];
    }

    int TranslateOpenModeToSystemFileMode(const char* path, OpenMode mode)
    {
        const OpenMode readUpdate = mode & (OpenMode::Read | OpenMode::Update);
        // Plain reading leaves here without touching the file system; a mode such as Binary alone
        // gives 0.
        if (!AnyFlag(mode, OpenMode::Write | OpenMode::Append | OpenMode::Update))
        {
            return AnyFlag(mode, OpenMode::Read) ? SystemFile::OpenReadOnly : 0;
        }
        int flags = 0;
        // "r+" opens an existing file only.
        if (readUpdate != (OpenMode::Read | OpenMode::Update) && (!path || !SystemFile::Exists(path)))
        {
            // A null path counts as missing, so it gets the create bit as well.
            flags |= SystemFile::OpenCreate;
        }
        if (AnyFlag(mode, OpenMode::CreatePath))
        {
            flags |= SystemFile::OpenCreatePath;
        }
        // Tested before Write so that Append | Write keeps the existing contents instead of
        // truncating them.
        if (AnyFlag(mode, OpenMode::Append))
        {
            flags |= SystemFile::OpenAppend;
        }
        else if (AnyFlag(mode, OpenMode::Write))
        {
            flags |= SystemFile::OpenTruncate;
        }
        // Either Read or Update is enough for read-write access: "w" opens write-only, "w+"
        // read-write.
        flags |= readUpdate != OpenMode::Invalid ? SystemFile::OpenReadWrite : SystemFile::OpenWriteOnly;
        return flags;
    }
} // namespace VQ::IO
