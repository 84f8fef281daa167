#include <VqCore/Module/DynamicModuleHandle_UnixLike.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/Utils/AbsolutePath.h>
#include <VqCore/Utils/ExecutablePath.h>

#include <dlfcn.h>
#include <sys/stat.h>

namespace VQ
{
    namespace
    {
        constexpr VQStd::string_view LibraryPrefix = "lib";
        constexpr VQStd::string_view LibrarySuffix = ".so";

        bool FileExists(const IO::FixedMaxPath& path)
        {
            struct stat info;
            return !path.empty() && stat(path.c_str(), &info) == 0;
        }

        //! "Foo" -> "libFoo.so", "bin/Foo.so" -> "bin/libFoo.so"; a path without a file
        //! name stays, and so does one whose decorated form the fixed path refuses.
        void DecorateModuleName(IO::FixedMaxPath& path)
        {
            const VQStd::string_view text = path.Native();
            const std::size_t slash = text.rfind('/');
            const std::size_t nameStart = slash == VQStd::string_view::npos ? 0 : slash + 1;
            VQStd::string name(text.substr(nameStart));
            if (name.empty())
            {
                return;
            }
            if (!VQStd::string_view(name).starts_with(LibraryPrefix))
            {
                name.insert(0, LibraryPrefix);
            }
            if (!VQStd::string_view(name).ends_with(LibrarySuffix))
            {
                name.append(LibrarySuffix);
            }
            VQStd::string decorated(text.substr(0, nameStart));
            decorated += name;
            path = VQStd::string_view(decorated);
        }

        //! folder/path, or empty (and reported) when it does not fit a fixed path.
        IO::FixedMaxPath JoinPath(VQStd::string_view folder, const IO::FixedMaxPath& path)
        {
            IO::Path joined(folder, IO::PosixPathSeparator);
            joined /= path.Native();
            return IO::FixedMaxPath(VQStd::string_view(joined.Native()), IO::PosixPathSeparator);
        }
    } // namespace

    DynamicModuleHandleUnixLike::DynamicModuleHandleUnixLike(const char* fileFullName, bool correctModuleName)
    {
        const VQStd::string_view given = fileFullName ? fileFullName : "";
        // The fixed path reports a name past its capacity and stays empty.
        IO::FixedMaxPath path(given, IO::PosixPathSeparator);
        if (path.Native().size() != given.size())
        {
            return;
        }
        if (correctModuleName)
        {
            DecorateModuleName(path);
        }
        m_fileName = path;

        if (FileExists(path))
        {
            if (const auto absolute = Utils::ConvertToAbsolutePath(path))
            {
                m_fileName = *absolute;
            }
            return;
        }

        IO::FixedMaxPath candidate = JoinPath(Utils::GetExecutableDirectory().Native(), path);
        if (FileExists(candidate))
        {
            m_fileName = candidate;
            return;
        }
        if (SettingsRegistryInterface* registry = Interface<SettingsRegistryInterface>::Get())
        {
            SettingsRegistryInterface::FixedValueString folder;
            if (registry->Get(folder, "/ZENO/Runtime/FilePaths/ProjectConfigurationBinPath"))
            {
                candidate = JoinPath(VQStd::string_view(folder.data(), folder.size()), path);
                if (FileExists(candidate))
                {
                    m_fileName = candidate;
                    return;
                }
            }
            SettingsRegistryInterface::FixedValueString installedBinaries;
            SettingsRegistryInterface::FixedValueString engineRoot;
            if (registry->Get(installedBinaries, "/ZENO/Runtime/FilePaths/InstalledBinariesFolder") &&
                registry->Get(engineRoot, "/ZENO/Runtime/FilePaths/EngineRootFolder"))
            {
                IO::Path installed(VQStd::string_view(engineRoot.data(), engineRoot.size()), IO::PosixPathSeparator);
                installed /= VQStd::string_view(installedBinaries.data(), installedBinaries.size());
                candidate = JoinPath(installed.Native(), path);
                if (FileExists(candidate))
                {
                    m_fileName = candidate;
                    return;
                }
            }
        }
        // Otherwise the dynamic loader searches its own folders when the library is opened.
    }

    std::unique_ptr<DynamicModuleHandle> DynamicModuleHandle::Create(const char* fullFileName, bool correctModuleName)
    {
        return std::make_unique<DynamicModuleHandleUnixLike>(fullFileName, correctModuleName);
    }

    DynamicModuleHandleUnixLike::~DynamicModuleHandleUnixLike()
    {
        if (IsOpen())
        {
            Unload();
        }
    }

    bool DynamicModuleHandleUnixLike::IsOpen() const
    {
        return m_handle != nullptr;
    }

    DynamicModuleHandleUnixLike::LoadStatus DynamicModuleHandleUnixLike::OpenLibrary(u32 loadFlags)
    {
        VQ_Printf("Module", "Attempting to load module:%s\n", m_fileName.c_str());
        if (m_fileName.empty())
        {
            // The loader opens the main program for an empty name: a name refused at construction (too long for
            // the handle) would otherwise load as a success and answer with every symbol of the process.
            VQ_Printf("Module", "Failed with error:\n%s\n", "the handle has no module file name");
            return LoadStatus::LoadFailure;
        }
        if (IsOpen())
        {
            // A second reference would outlive the one close the handle makes: the library would stay loaded.
            VQ_Printf("Module", "Success! System already had it opened.\n");
            return LoadStatus::LoadSuccess;
        }
        const int visibility = (loadFlags & ExportSymbolsGlobally) ? RTLD_GLOBAL : 0;

        m_handle = dlopen(m_fileName.c_str(), RTLD_NOW | RTLD_NOLOAD | visibility);
        if (m_handle)
        {
            VQ_Printf("Module", "Success! System already had it opened.\n");
            return LoadStatus::LoadSuccess;
        }

        if (!(loadFlags & OnlyIfAlreadyOpen))
        {
            dlerror(); // the probe's error is no news; only the real attempt's counts
            m_handle = dlopen(m_fileName.c_str(), RTLD_NOW | visibility);
        }
        if (!m_handle)
        {
            const char* error = dlerror();
            VQ_Printf("Module", "Failed with error:\n%s\n", error ? error : "");
            return LoadStatus::LoadFailure;
        }
        VQ_Printf("Module", "Success!\n");
        return LoadStatus::LoadSuccess;
    }

    bool DynamicModuleHandleUnixLike::CloseLibrary()
    {
        if (!IsOpen())
        {
            return false;
        }
        const int result = dlclose(m_handle);
        m_handle = nullptr;
        return result == 0;
    }

    void* DynamicModuleHandleUnixLike::FindSymbol(const char* symbolName) const
    {
        // A null handle would make dlsym search the whole process, answering for a library that is not open with
        // whatever other library exports the name.
        return m_handle ? dlsym(m_handle, symbolName) : nullptr;
    }
} // namespace VQ
