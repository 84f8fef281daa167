#pragma once
// One opened shared library. Load opens it and runs its
// "InitializeDynamicModule" entry point once per process and library (an
// environment variable named after the library's path is the token that it
// ran); Unload runs "UninitializeDynamicModule" when this module's Load
// initialised it, then closes it. The platform part opens, closes and looks up.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Module/Environment.h>
#include <VqCore/base.h>

#include <memory>

namespace VQ
{
    class DynamicModuleHandle
    {
    public:
        //! Bit values of the load flags.
        enum LoadFlags : u32
        {
            None = 0,
            RequireInitializeEntry = 1, //!< the library must export "InitializeDynamicModule"
            ExportSymbolsGlobally = 2, //!< the library's symbols serve libraries opened later
            OnlyIfAlreadyOpen = 4, //!< only find a library the process already has; never load it
        };

        //! Results of OpenLibrary.
        enum class LoadStatus : int
        {
            LoadSuccess = 0,
            LoadFailure = 1,
        };

        //! The platform's handle; with name correction a bare name becomes a library file name.
        static std::unique_ptr<DynamicModuleHandle> Create(const char* fullFileName, bool correctModuleName = true);

        DynamicModuleHandle() = default;
        DynamicModuleHandle(const DynamicModuleHandle&) = delete;
        DynamicModuleHandle& operator=(const DynamicModuleHandle&) = delete;
        virtual ~DynamicModuleHandle() = default;

        virtual bool IsOpen() const = 0;
        virtual LoadStatus OpenLibrary(u32 loadFlags) = 0;
        //! False when nothing was open or the loader refused to close.
        virtual bool CloseLibrary() = 0;
        virtual void* FindSymbol(const char* symbolName) const = 0;

        bool Load(u32 loadFlags);
        bool Load(bool isInitializeFunctionRequired, bool globalSymbols = false);
        bool Unload();

        const char* GetFilename() const { return m_fileName.c_str(); }

        template<class Function>
        Function GetFunction(const char* functionName) const
        {
            return IsOpen() ? reinterpret_cast<Function>(FindSymbol(functionName)) : nullptr;
        }

    protected:
        IO::FixedMaxPath m_fileName;
        EnvironmentVariable<bool> m_initialized;
    };
} // namespace VQ
