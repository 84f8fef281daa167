#include <VqCore/IO/FileIO.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Module/Environment.h>

#include <cctype>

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
            static InstanceVariable slot;
            return slot;
        }
        InstanceVariable& DirectSlot()
        {
            static InstanceVariable slot;
            return slot;
        }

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

        void StoreInSlot(InstanceVariable& slot, const char* name, FileIOBase* instance, const char* replaceMessage)
        {
            if (!FindSlot(slot, name))
            {
                slot = Environment::CreateVariable<FileIOBase*>(name, nullptr);
            }
            VQ_Error("FileIO", instance == nullptr || *slot == nullptr, "%s", replaceMessage);
            *slot = instance;
        }

        bool MatchFrom(const char* name, const char* nameEnd, const char* filter, const char* filterEnd)
        {
            while (filter != filterEnd)
            {
                if (*filter == '*')
                {
                    while (filter != filterEnd && *filter == '*')
                    {
                        ++filter;
                    }
                    if (filter == filterEnd)
                    {
                        return true;
                    }
                    for (const char* tryAt = nameEnd; tryAt >= name; --tryAt)
                    {
                        if (MatchFrom(tryAt, nameEnd, filter, filterEnd))
                        {
                            return true;
                        }
                    }
                    return false;
                }
                if (name == nameEnd)
                {
                    return false;
                }
                if (*filter != '?' && std::tolower(static_cast<unsigned char>(*filter)) != std::tolower(static_cast<unsigned char>(*name)))
                {
                    return false;
                }
                ++filter;
                ++name;
            }
            return name == nameEnd;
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

    bool NameMatchesFilter(VQStd::string_view name, VQStd::string_view filter)
    {
        return MatchFrom(name.data(), name.data() + name.size(), filter.data(), filter.data() + filter.size());
    }

    FileIOBase* FileIOBase::GetInstance()
    {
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
} // namespace VQ::IO
