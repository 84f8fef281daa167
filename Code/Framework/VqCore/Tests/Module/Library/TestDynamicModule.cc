// A module library for the module tests. It knows nothing of the framework:
// the test hands it the functions that make and destroy the module object,
// and reads back how often the library's entry points ran.

namespace
{
    int s_initializeCount = 0;
    int s_uninitializeCount = 0;
    void* (*s_createModule)() = nullptr;
    void (*s_destroyModule)(void*) = nullptr;
} // namespace

extern "C"
{
    __attribute__((visibility("default"))) void InitializeDynamicModule()
    {
        ++s_initializeCount;
    }

    __attribute__((visibility("default"))) void UninitializeDynamicModule()
    {
        ++s_uninitializeCount;
    }

    __attribute__((visibility("default"))) void* CreateModuleClass()
    {
        return s_createModule ? s_createModule() : nullptr;
    }

    __attribute__((visibility("default"))) void DestroyModuleClass(void* module)
    {
        if (s_destroyModule)
        {
            s_destroyModule(module);
        }
    }

    __attribute__((visibility("default"))) void SetModuleFactory(void* (*createModule)(), void (*destroyModule)(void*))
    {
        s_createModule = createModule;
        s_destroyModule = destroyModule;
    }

    __attribute__((visibility("default"))) int GetInitializeCount()
    {
        return s_initializeCount;
    }

    __attribute__((visibility("default"))) int GetUninitializeCount()
    {
        return s_uninitializeCount;
    }
}
