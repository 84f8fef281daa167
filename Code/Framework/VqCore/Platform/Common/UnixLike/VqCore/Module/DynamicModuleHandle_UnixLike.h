#pragma once
// A shared library opened through the dynamic loader. Construction settles
// which file is meant: with name correction a bare module name becomes a
// library file name ("Foo" -> "libFoo.so"), then the file is looked for in the
// current folder, next to the executable and in the project and installed
// binary folders the settings registry names; when none of them has it, the
// loader's own search applies at open time. A missing library is not an error
// until the library is opened.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/base.h>

namespace VQ
{
    class DynamicModuleHandleUnixLike
    {
    public:
        //! Bit values of the load flags.
        enum LoadFlags : u32
        {
            None = 0,
            RequireInitializeEntry = 1, //!< checked by the loading sequence above the platform
            ExportSymbolsGlobally = 2, //!< the library's symbols serve libraries opened later
            OnlyIfAlreadyOpen = 4, //!< only find a library the process already has; never load it
        };

        //! Results of OpenLibrary.
        enum class LoadStatus : int
        {
            LoadSuccess = 0,
            LoadFailure = 1,
        };

        DynamicModuleHandleUnixLike(const char* fileFullName, bool correctModuleName);
        //! Closes the library when it is still open.
        ~DynamicModuleHandleUnixLike();

        DynamicModuleHandleUnixLike(const DynamicModuleHandleUnixLike&) = delete;
        DynamicModuleHandleUnixLike& operator=(const DynamicModuleHandleUnixLike&) = delete;

        bool IsOpen() const;
        //! Prints each step in window "Module".
        LoadStatus OpenLibrary(u32 loadFlags);
        //! False when nothing was open or the loader refused to close.
        bool CloseLibrary();
        //! The symbol's address; a closed handle searches the process's global scope.
        void* FindSymbol(const char* symbolName) const;

        const char* GetFilename() const { return m_fileName.c_str(); }

    private:
        IO::FixedMaxPath m_fileName;
        void* m_handle = nullptr;
    };
} // namespace VQ
