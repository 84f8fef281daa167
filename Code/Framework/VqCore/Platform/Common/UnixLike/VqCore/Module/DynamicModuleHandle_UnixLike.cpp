#include <VqCore/Module/DynamicModuleHandle_UnixLike.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/AbsolutePath.h>
#include <VqCore/Utils/ExecutablePath.h>

#include <dlfcn.h>
#include <sys/stat.h>

namespace VQ
{
    namespace
    {
        constexpr std::size_t MaxFileNameLength = 1024;
        constexpr VQStd::string_view LibraryPrefix = "lib";
        constexpr VQStd::string_view LibrarySuffix = ".so";

        //! Whether text fits; a longer text is reported as the fixed string reports it.
        bool Fits(std::size_t length)
        {
            VQ_Assert(length <= MaxFileNameLength, "New string size of %zu cannot fit in a fixed_string of size %zu", length,
                MaxFileNameLength);
            return length <= MaxFileNameLength;
        }

        bool FileExists(const VQStd::string& path)
        {
            struct stat info;
            return !path.empty() && stat(path.c_str(), &info) == 0;
        }

        //! "Foo" -> "libFoo.so", "bin/Foo.so" -> "bin/libFoo.so"; a path without a file name stays.
        VQStd::string DecorateModuleName(VQStd::string_view path)
        {
            const std::size_t slash = path.rfind('/');
            const std::size_t nameStart = slash == VQStd::string_view::npos ? 0 : slash + 1;
            VQStd::string name(path.substr(nameStart));
            if (name.empty())
            {
                return VQStd::string(path);
            }
            if (name.size() < LibraryPrefix.size() || VQStd::string_view(name).substr(0, LibraryPrefix.size()) != LibraryPrefix)
            {
                name.insert(0, LibraryPrefix);
            }
            if (name.size() < LibrarySuffix.size() || VQStd::string_view(name).substr(name.size() - LibrarySuffix.size()) != LibrarySuffix)
            {
                name.append(LibrarySuffix);
            }
            VQStd::string decorated(path.substr(0, nameStart));
            decorated += name;
            return Fits(decorated.size()) ? decorated : VQStd::string(path);
        }

        VQStd::string JoinPath(VQStd::string_view folder, VQStd::string_view path)
        {
            VQStd::string joined(folder);
            if (!joined.empty() && joined.back() != '/')
            {
                joined += '/';
            }
            joined += path;
            return joined;
        }
    } // namespace

    DynamicModuleHandleUnixLike::DynamicModuleHandleUnixLike(const char* fileFullName, bool correctModuleName)
    {
        const VQStd::string_view given = fileFullName ? fileFullName : "";
        if (!Fits(given.size()))
        {
            return;
        }
        const VQStd::string path = correctModuleName ? DecorateModuleName(given) : VQStd::string(given);
        m_fileName = path;

        if (FileExists(path))
        {
            if (const auto absolute = Utils::ConvertToAbsolutePath(IO::PathView(path)))
            {
                m_fileName = absolute->Native();
            }
            return;
        }

        const VQStd::string besideExecutable = JoinPath(Utils::GetExecutableDirectory().Native(), path);
        if (besideExecutable.size() <= MaxFileNameLength && FileExists(besideExecutable))
        {
            m_fileName = besideExecutable;
            return;
        }
        // Otherwise the dynamic loader searches its own folders when the library is opened.
    }

    DynamicModuleHandleUnixLike::~DynamicModuleHandleUnixLike()
    {
        if (IsOpen())
        {
            CloseLibrary();
        }
    }

    bool DynamicModuleHandleUnixLike::IsOpen() const
    {
        return m_handle != nullptr;
    }

    DynamicModuleHandleUnixLike::LoadStatus DynamicModuleHandleUnixLike::OpenLibrary(u32 loadFlags)
    {
        VQ_Printf("Module", "Attempting to load module:%s\n", m_fileName.c_str());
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
        return dlsym(m_handle, symbolName);
    }
} // namespace VQ
