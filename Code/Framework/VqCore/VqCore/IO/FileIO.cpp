/*
 * Keeps the two process-wide file IO pointers in named environment variables and builds on them
 * the wildcard matcher, a stream and a reader. FileIOStream looks up the global instance again on
 * every operation, so a handle has meaning only while the file IO that issued it stays installed.
 * FileReader instead remembers the file IO it was opened with, or holds a native file when given
 * none. Both treat handle 0 as closed. The stream reports its failures and remembers path and mode
 * across Close, which is what ReOpen and RetryOpenStream depend on; the reader forgets everything
 * on Close.
 */
#include <VqCore/IO/FileIO.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Module/Environment.h>
#include <VqCore/StringFunc/AsciiCase.h>

#include <chrono>
#include <thread>

namespace VQ::IO
{
    namespace
    {
        using InstanceVariable = EnvironmentVariable<FileIOBase*>;

        constexpr const char* GlobalInstanceName = "EngineFileIO";
        constexpr const char* DirectInstanceName = "DirectFileIO";

        // Each module keeps its own counted reference on the shared slot.
        InstanceVariable& GlobalSlot()
        {
            // Built on first use, so a file IO call made during another object's static
            // initialization still finds a usable slot.
            static InstanceVariable slot;
            return slot;
        }
        InstanceVariable& DirectSlot()
        {
            static InstanceVariable slot;
            return slot;
        }

        // Looks the variable up by name only until it is found; from then on the module's own
        // reference answers. A failed lookup is not remembered, so a slot that another module
        // creates later is picked up by the next call.
        bool FindSlot(InstanceVariable& slot, const char* name)
        {
            if (!slot.IsConstructed())
            {
                InstanceVariable found = Environment::FindVariable<FileIOBase*>(name);
                if (found.IsConstructed())
                {
                    slot = std::move(found);
                }
            }
            return slot.IsConstructed();
        }

        // Stores the pointer whether or not the replacement is reported, and takes no ownership of
        // it. Installing the same non-null instance twice is reported as well, because the check
        // only asks whether both pointers are non-null. Passing null clears the slot but leaves it
        // in existence.
        void StoreInSlot(InstanceVariable& slot, const char* name, FileIOBase* instance, const char* replaceMessage)
        {
            if (!FindSlot(slot, name))
            {
                // Created holding null, so the dereference in the check below reads a real value
                // even the first time.
                slot = Environment::CreateVariable<FileIOBase*>(name, nullptr);
            }
            VQ_Error("FileIO", instance == nullptr || *slot == nullptr, "%s", replaceMessage);
            *slot = instance;
        }

        //! '*' matches any run of characters, '?' any one. After a mismatch only the last '*' seen takes one
        //! character more: an earlier star could only cover what the later one covers anyway, so a filter of
        //! many stars takes time in proportion to the name times the filter, not to every way of splitting
        //! the name among the stars.
        bool MatchFrom(const char* name, const char* nameEnd, const char* filter, const char* filterEnd, bool caseSensitive)
        {
            const auto same = [caseSensitive](char left, char right)
            {
                return caseSensitive ? left == right : VQ::StringFunc::Ascii::EqualFolded(left, right);
            };
            // Where to resume after a mismatch: the filter position just behind the last star, and
            // the name position where the text behind that star was last tried. Null means no star
            // has been seen, so a mismatch is final.
            const char* afterStar = nullptr;
            const char* starName = nullptr;
            while (name != nameEnd)
            {
                // The star is tested before the literal comparison, so a '*' in the filter is a
                // wildcard even where the name itself contains '*'. It covers nothing at first and
                // grows only on a mismatch.
                if (filter != filterEnd && *filter == '*')
                {
                    afterStar = ++filter;
                    starName = name;
                }
                else if (filter != filterEnd && (*filter == '?' || same(*filter, *name)))
                {
                    ++filter;
                    ++name;
                }
                else if (afterStar)
                {
                    // With name "abcbd" and filter "a*bd", the star first covers nothing and "bd"
                    // is tried at "bcbd". That fails at 'c', then "bd" fails at "cbd", and the
                    // third try at "bd" matches to the end. This branch also runs when the filter
                    // is used up with name left over.
                    filter = afterStar;
                    name = ++starName;
                }
                else
                {
                    return false;
                }
            }
            // The name is used up, so what remains of the filter may only be stars, each covering
            // nothing: "abc" matches "abc**" but not "abc?". An empty name matches "*" and an
            // empty filter.
            while (filter != filterEnd && *filter == '*')
            {
                ++filter;
            }
            return filter == filterEnd;
        }
    } // namespace

    SeekType GetSeekTypeFromFSeekMode(int whence)
    {
        switch (whence)
        {
        case 2:
            return SeekType::SeekFromEnd;
        case 1:
            return SeekType::SeekFromCurrent;
        default:
            return SeekType::SeekFromStart;
        }
    }

    // Inverse of GetSeekTypeFromFSeekMode for 0, 1 and 2. FileReader::Seek casts the number to the
    // native file's seek mode, so these values must stay in step with that enum.
    int GetFSeekModeFromSeekType(SeekType type)
    {
        switch (type)
        {
        case SeekType::SeekFromEnd:
            return 2;
        case SeekType::SeekFromCurrent:
            return 1;
        default:
            return 0;
        }
    }

    bool NameMatchesFilter(VQStd::string_view name, VQStd::string_view filter, bool caseSensitive)
    {
        // The views are passed as begin and end pointers, so neither needs a terminating zero.
        return MatchFrom(name.data(), name.data() + name.size(), filter.data(), filter.data() + filter.size(), caseSensitive);
    }

    FileIOBase* FileIOBase::GetInstance()
    {
        // The pointer is read from the shared slot at each call, so an instance installed by one
        // module is seen by the others without any notification.
        return FindSlot(GlobalSlot(), GlobalInstanceName) ? *GlobalSlot() : nullptr;
    }

    void FileIOBase::SetInstance(FileIOBase* instance)
    {
        StoreInSlot(GlobalSlot(), GlobalInstanceName, instance,
            "FileIOBase::SetInstance was called without first destroying the old instance and setting it to nullptr");
    }

    FileIOBase* FileIOBase::GetDirectInstance()
    {
        return FindSlot(DirectSlot(), DirectInstanceName) ? *DirectSlot() : GetInstance();
    }

    void FileIOBase::SetDirectInstance(FileIOBase* instance)
    {
        StoreInSlot(DirectSlot(), DirectInstanceName, instance,
            "FileIOBase::SetDirectInstance was called without first destroying the old instance and setting it to nullptr");
    }

    // Turns the overload that fills a path and returns a flag into an optional. Whatever that
    // overload wrote before failing is dropped along with the local path.
    VQStd::optional<FixedMaxPath> FileIOBase::ConvertToAlias(const PathView& path) const
    {
        FixedMaxPath converted(PosixPathSeparator);
        if (ConvertToAlias(converted, path))
        {
            return converted;
        }
        return std::nullopt;
    }

    VQStd::optional<FixedMaxPath> FileIOBase::ResolvePath(const PathView& path) const
    {
        FixedMaxPath resolved(PosixPathSeparator);
        if (ResolvePath(resolved, path))
        {
            return resolved;
        }
        return std::nullopt;
    }

    namespace
    {
        // Common entry to the file IO for the stream's methods. Callers still test the result for
        // null, so they return quietly with a zero or false if execution goes on after the assert.
        FileIOBase* StreamFileIO()
        {
            FileIOBase* fileIO = FileIOBase::GetInstance();
            VQ_Assert(fileIO, "FileIO is not initialized.");
            return fileIO;
        }

        VQStd::string FilenameOf(FileIOBase& fileIO, HandleType handle)
        {
            // The zeroed buffer is announced one byte shorter than it is, so its last byte stays
            // zero and the string ends even if the name fills the space. The call's result is
            // ignored: a lookup that writes nothing gives an empty name.
            char name[MaxPathLength] = {};
            fileIO.GetFilename(handle, name, MaxPathLength - 1);
            return VQStd::string(name);
        }
    } // namespace

    FileIOStream::FileIOStream(HandleType fileHandle, OpenMode mode, bool ownsHandle)
        : m_handle(fileHandle)
        , m_mode(mode)
        , m_ownsHandle(ownsHandle)
    {
        if (FileIOBase* fileIO = StreamFileIO())
        {
            // The name is asked from the file IO because the caller supplies only a handle; ReOpen
            // later needs it as the path.
            m_filename = FilenameOf(*fileIO, fileHandle);
        }
    }

    FileIOStream::FileIOStream(const char* path, OpenMode mode, bool failOnFewerThanSizeBytesRead)
        : m_failOnFewerThanSizeBytesRead(failOnFewerThanSizeBytesRead)
    {
        Open(path, mode);
    }

    FileIOStream::~FileIOStream()
    {
        if (m_handle != InvalidHandle && m_ownsHandle)
        {
            Close();
        }
    }

    // Ends any earlier use of the stream before opening. Mode and path are stored even when the
    // file IO fails to open the file, so that a later ReOpen can try the same file again.
    bool FileIOStream::Open(const char* path, OpenMode mode)
    {
        Close();
        FileIOBase* fileIO = StreamFileIO();
        if (!fileIO)
        {
            return false;
        }
        const bool opened = static_cast<bool>(fileIO->Open(path, mode, m_handle));
        // Only a valid handle is owned. After the Close above, m_handle is InvalidHandle, so an
        // open that leaves it untouched counts as closed.
        m_ownsHandle = IsOpen();
        m_mode = mode;
        // On success the name is the one the file IO reports for the handle, which may differ from
        // the path given. On failure the given path is kept, with null stored as an empty string.
        m_filename = IsOpen() ? FilenameOf(*fileIO, m_handle) : VQStd::string(path ? path : "");
        return opened;
    }

    // Judged from the mode alone, so a closed stream still answers for the mode it was last opened
    // with. Update counts for both reading and writing.
    bool FileIOStream::CanRead() const
    {
        return AnyFlag(m_mode, OpenMode::Read | OpenMode::Update);
    }

    bool FileIOStream::CanWrite() const
    {
        return AnyFlag(m_mode, OpenMode::Write | OpenMode::Append | OpenMode::Update);
    }

    void FileIOStream::Seek(OffsetType bytes, SeekMode mode)
    {
        FileIOBase* fileIO = StreamFileIO();
        if (!fileIO)
        {
            return;
        }
        VQ_Assert(IsOpen(), "Cannot seek on a FileIOStream that is not open.");
        // SeekMode::Current has no case of its own; it is this initial value that survives the
        // switch.
        SeekType type = SeekType::SeekFromCurrent;
        switch (mode)
        {
        case SeekMode::Begin:
            type = SeekType::SeekFromStart;
            break;
        case SeekMode::End:
            type = SeekType::SeekFromEnd;
            break;
        default:
            break;
        }
        VQ_Error("FileIOStream", fileIO->Seek(m_handle, bytes, type), "Seek failed.");
    }

    SizeType FileIOStream::Read(SizeType bytes, void* buffer)
    {
        FileIOBase* fileIO = StreamFileIO();
        if (!fileIO)
        {
            return 0;
        }
        VQ_Assert(IsOpen(), "Cannot read from a FileIOStream that is not open.");
        // Starts at 0 so that a read which fails before storing a count returns 0. If the file IO
        // stores a count and then reports failure, as it may for a short read with
        // m_failOnFewerThanSizeBytesRead set, that count is still returned.
        u64 bytesRead = 0;
        VQ_Error("FileIOStream", fileIO->Read(m_handle, buffer, bytes, m_failOnFewerThanSizeBytesRead, &bytesRead), "Read failed in file %s.",
            m_filename.empty() ? "NULL" : m_filename.c_str());
        return bytesRead;
    }

    SizeType FileIOStream::Write(SizeType bytes, const void* buffer)
    {
        FileIOBase* fileIO = StreamFileIO();
        if (!fileIO)
        {
            return 0;
        }
        VQ_Assert(IsOpen(), "Cannot write to a FileIOStream that is not open.");
        u64 written = 0;
        VQ_Error("FileIOStream", fileIO->Write(m_handle, buffer, bytes, &written), "Write failed.");
        return written;
    }

    SizeType FileIOStream::GetCurPos() const
    {
        FileIOBase* fileIO = StreamFileIO();
        if (!fileIO)
        {
            return 0;
        }
        VQ_Assert(IsOpen(), "Cannot use a FileIOStream that is not open.");
        // A failed query is reported and yields 0 unless the file IO stored something, so the
        // return value alone does not tell failure from the start of the file.
        u64 position = 0;
        VQ_Error("FileIOStream", fileIO->Tell(m_handle, position), "GetCurPos failed.");
        return position;
    }

    SizeType FileIOStream::GetLength() const
    {
        FileIOBase* fileIO = StreamFileIO();
        if (!fileIO)
        {
            return 0;
        }
        VQ_Assert(IsOpen(), "Cannot use a FileIOStream that is not open.");
        u64 size = 0;
        VQ_Error("FileIOStream", fileIO->Size(m_handle, size), "GetLength failed.");
        return size;
    }

    // Does nothing on a closed stream, so repeated calls are harmless. Filename and mode are left
    // in place on purpose for ReOpen.
    void FileIOStream::Close()
    {
        if (m_handle == InvalidHandle)
        {
            return;
        }
        // A handle the stream was lent stays its lender's: closing it would leave the lender
        // with a handle that fails, or that names another file once the number is reused.
        FileIOBase* fileIO = StreamFileIO();
        if (m_ownsHandle && fileIO)
        {
            fileIO->Close(m_handle);
        }
        m_handle = InvalidHandle;
        m_ownsHandle = false;
    }

    // The stream is closed even when it has no valid mode and the call returns false. A stream
    // that was lent its handle drops it here and comes back with a handle of its own, opened by
    // name.
    bool FileIOStream::ReOpen()
    {
        Close();
        if (m_mode == OpenMode::Invalid)
        {
            return false;
        }
        // Open assigns m_filename, so the path is copied first instead of pointing into the string
        // being replaced.
        const VQStd::string path = m_filename;
        return Open(path.c_str(), m_mode);
    }

    void FileIOStream::Flush()
    {
        if (m_handle == InvalidHandle)
        {
            return;
        }
        if (FileIOBase* fileIO = StreamFileIO())
        {
            fileIO->Flush(m_handle);
        }
    }

    // Relies on the path and mode that a failed Open leaves in the stream. The wait comes before
    // the first try too: with retryCount 3 and delayMs 100, a file that never opens costs 300 ms
    // of sleep, while one that opens on the second try costs 200 ms. A zero or negative count just
    // returns the present state.
    bool RetryOpenStream(FileIOStream& stream, int retryCount, int delayMs)
    {
        if (stream.IsOpen() || retryCount <= 0)
        {
            return stream.IsOpen();
        }
        for (int attempt = 0; attempt < retryCount && !stream.IsOpen(); ++attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            stream.ReOpen();
        }
        return stream.IsOpen();
    }

    FileReader::FileReader(FileIOBase* fileIO, const char* filePath)
    {
        Open(fileIO, filePath);
    }

    // The source is emptied explicitly because a handle is a plain number: moving it would leave a
    // copy behind, and both readers would close the same file.
    FileReader::FileReader(FileReader&& other) noexcept
        : m_file(std::exchange(other.m_file, std::monostate{}))
        , m_fileIO(std::exchange(other.m_fileIO, nullptr))
    {
    }

    FileReader& FileReader::operator=(FileReader&& other) noexcept
    {
        if (this != &other)
        {
            // The file held so far is released before the members are overwritten; the
            // self-assignment test keeps this from closing the very file being moved.
            Close();
            m_file = std::exchange(other.m_file, std::monostate{});
            m_fileIO = std::exchange(other.m_fileIO, nullptr);
        }
        return *this;
    }

    FileReader::~FileReader()
    {
        Close();
    }

    FileReader FileReader::GetStdin()
    {
        FileReader reader;
        // m_fileIO stays null, which fits the rule that it is set only together with a handle.
        reader.m_file = SystemFile::GetStdin();
        return reader;
    }

    // Whatever was open is closed first, and stays closed if the new open fails. m_file is filled
    // only after success, so a failed open leaves the reader empty.
    bool FileReader::Open(FileIOBase* fileIO, const char* filePath)
    {
        Close();
        if (!fileIO)
        {
            SystemFile file;
            if (file.Open(filePath, SystemFile::OpenReadOnly))
            {
                m_file = std::move(file);
            }
        }
        else
        {
            HandleType handle = InvalidHandle;
            if (fileIO->Open(filePath, OpenMode::Read, handle) && handle != InvalidHandle)
            {
                // Handle and file IO are set together, and the other methods dereference m_fileIO
                // on the strength of that. The reader does not own the file IO, which must outlive
                // it because Close calls back into it.
                m_file = handle;
                m_fileIO = fileIO;
            }
        }
        return IsOpen();
    }

    void FileReader::Close()
    {
        if (const HandleType* handle = std::get_if<HandleType>(&m_file); handle && m_fileIO)
        {
            m_fileIO->Close(*handle);
        }
        // Replacing the alternative destroys a native file held here; a handle has no destructor,
        // which is why it is closed explicitly above.
        m_file = std::monostate{};
        m_fileIO = nullptr;
    }

    bool FileReader::IsOpen() const
    {
        if (const SystemFile* file = std::get_if<SystemFile>(&m_file))
        {
            return file->IsOpen();
        }
        const HandleType* handle = std::get_if<HandleType>(&m_file);
        return handle && *handle != InvalidHandle;
    }

    SizeType FileReader::Length() const
    {
        if (const SystemFile* file = std::get_if<SystemFile>(&m_file))
        {
            return file->Length();
        }
        u64 size = 0;
        // The order of the test matters: m_fileIO is touched only when a handle is present. An
        // empty reader, a failed query and an empty file all give 0.
        if (const HandleType* handle = std::get_if<HandleType>(&m_file); !handle || !m_fileIO->Size(*handle, size))
        {
            return 0;
        }
        return size;
    }

    SizeType FileReader::Read(SizeType size, void* buffer)
    {
        if (SystemFile* file = std::get_if<SystemFile>(&m_file))
        {
            return file->Read(size, buffer);
        }
        u64 bytesRead = 0;
        // The false argument lets a read near the end of the file succeed with fewer bytes. A read
        // that fails returns 0 even if a count was stored, unlike FileIOStream::Read.
        if (const HandleType* handle = std::get_if<HandleType>(&m_file); !handle || !m_fileIO->Read(*handle, buffer, size, false, &bytesRead))
        {
            return 0;
        }
        return bytesRead;
    }

    SizeType FileReader::Tell() const
    {
        if (const SystemFile* file = std::get_if<SystemFile>(&m_file))
        {
            return file->Tell();
        }
        u64 position = 0;
        if (const HandleType* handle = std::get_if<HandleType>(&m_file); !handle || !m_fileIO->Tell(*handle, position))
        {
            return 0;
        }
        return position;
    }

    bool FileReader::Seek(OffsetType offset, SeekType type)
    {
        if (SystemFile* file = std::get_if<SystemFile>(&m_file))
        {
            return file->Seek(offset, static_cast<SystemFile::SeekMode>(GetFSeekModeFromSeekType(type)));
        }
        const HandleType* handle = std::get_if<HandleType>(&m_file);
        return handle && m_fileIO->Seek(*handle, offset, type);
    }

    // An empty reader answers false, so a loop that runs until Eof needs its own check that the
    // reader is open.
    bool FileReader::Eof() const
    {
        if (const SystemFile* file = std::get_if<SystemFile>(&m_file))
        {
            return file->Eof();
        }
        const HandleType* handle = std::get_if<HandleType>(&m_file);
        return handle && m_fileIO->Eof(*handle);
    }

    bool FileReader::GetFilePath(FixedMaxPath& filePath) const
    {
        if (const SystemFile* file = std::get_if<SystemFile>(&m_file))
        {
            filePath = file->Name();
            return true;
        }
        const HandleType* handle = std::get_if<HandleType>(&m_file);
        if (!handle)
        {
            return false;
        }
        // One byte larger than the size passed on and zeroed, so the name is terminated even if it
        // fills MaxPathLength characters. filePath is not touched when the lookup fails.
        char name[MaxPathLength + 1] = {};
        if (!m_fileIO->GetFilename(*handle, name, MaxPathLength))
        {
            return false;
        }
        filePath = name;
        return true;
    }
} // namespace VQ::IO
