/*
 * Ties a shared library's entry points to a counted token in the environment, so that handles of
 * one path share a single initialisation. Load opens the library, looks the token up by path, and
 * creates it and calls the entry point when none is found. Unload gives the token back, calling
 * the closing entry point first if no other handle holds it, and only then closes the library.
 */
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Module/DynamicModuleHandle.h>

#include <cstdio>

namespace VQ
{
    namespace
    {
        constexpr const char* InitializeEntry = "InitializeDynamicModule";
        constexpr const char* UninitializeEntry = "UninitializeDynamicModule";

        using EntryFunction = void (*)();
    } // namespace

    bool DynamicModuleHandle::Load(bool isInitializeFunctionRequired, bool globalSymbols)
    {
        // The flag values combine to a u32, so this picks the flags overload and does not call
        // itself: (true, true) gives 1 | 2 = 3.
        return Load((isInitializeFunctionRequired ? RequireInitializeEntry : None) | (globalSymbols ? ExportSymbolsGlobally : None));
    }

    bool DynamicModuleHandle::Load(u32 loadFlags)
    {
        const bool wasOpen = IsOpen();
        if (OpenLibrary(loadFlags) == LoadStatus::LoadFailure)
        {
            return false;
        }
        if (auto initialize = GetFunction<EntryFunction>(InitializeEntry))
        {
            char token[1100];
            std::snprintf(token, sizeof(token), "module_init_token: %s", m_fileName.c_str());
            const u32 tokenId = Crc32(token, std::char_traits<char>::length(token), true);
            m_initialized = Environment::FindVariable<bool>(tokenId);
            if (!m_initialized.IsConstructed())
            {
                // The token exists before the entry point runs, so a Load of the same path from
                // inside it finds the token and does not initialise again.
                m_initialized = Environment::CreateVariable<bool>(tokenId, true);
                initialize();
            }
            return true;
        }
        if (!(loadFlags & RequireInitializeEntry))
        {
            return true;
        }
        VQ_Error("Module", false, "Unable to locate required entry point '%s' within module '%s'.", InitializeEntry, m_fileName.c_str());
        // Only what this call opened is closed again: an earlier load of the handle still stands.
        if (!wasOpen)
        {
            // This path took no token, so Unload goes straight to closing the library.
            Unload();
        }
        return false;
    }

    bool DynamicModuleHandle::Unload()
    {
        if (!IsOpen())
        {
            return false;
        }
        if (m_initialized.IsConstructed())
        {
            // Every handle of the library holds its token; the library was initialised once, and
            // its initialisation ends with the last handle that lets go, while it is still open.
            if (m_initialized.IsSoleUse())
            {
                if (auto uninitialize = GetFunction<EntryFunction>(UninitializeEntry))
                {
                    uninitialize();
                }
                else
                {
                    // A missing closing entry point is reported but does not stop the unload.
                    VQ_Error("Module", false, "Unable to locate required entry point '%s' within module '%s'.", UninitializeEntry,
                        m_fileName.c_str());
                }
            }
            m_initialized.Reset();
        }
        if (!CloseLibrary())
        {
            VQ_Error("Module", false, "Failed to unload module at \"%s\".", m_fileName.c_str());
            return false;
        }
        return true;
    }
} // namespace VQ
