/*
 * Keeps a mutex-guarded list of live modules so that a destroyed descriptor can be struck from
 * each one that lists it. A module joins on construction; on destruction it leaves first, then
 * releases the descriptors it still holds. Registration passes the non-null entries to the
 * component application. The rest reflects the dynamic module descriptor and derives a library's
 * directory.
 */
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Module/Module.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <mutex>

namespace VQ
{
    namespace
    {
        // The application's teardown ends every use of the descriptors still registered, also of those a module
        // that a host holds lists. Such a module is told, so that its own destruction later releases nothing twice.
        std::mutex& LiveModulesMutex()
        {
            // Built on first use, so a module constructed during static initialization finds it
            // ready, and it outlives that module.
            static std::mutex mutex;
            return mutex;
        }

        VQStd::vector<Module*>& LiveModules()
        {
            static VQStd::vector<Module*> modules;
            return modules;
        }
    } // namespace

    Module::Module()
    {
        const std::lock_guard lock(LiveModulesMutex());
        LiveModules().push_back(this);
    }

    void Internal::ForgetDescriptorInModules(const ComponentDescriptor* descriptor)
    {
        const std::lock_guard lock(LiveModulesMutex());
        for (Module* module : LiveModules())
        {
            module->ForgetDescriptor(descriptor);
        }
    }

    void Module::ForgetDescriptor(const ComponentDescriptor* descriptor)
    {
        // Nulls every matching entry but keeps the slots, so the list's size and order stay. Both
        // casts give std::replace one common value type.
        std::replace(m_descriptors.begin(), m_descriptors.end(), const_cast<ComponentDescriptor*>(descriptor), static_cast<ComponentDescriptor*>(nullptr));
    }

    Module::~Module()
    {
        {
            // The lock covers only the removal. Releasing a descriptor may destroy it and call
            // ForgetDescriptorInModules, which takes this non-recursive mutex; having left the
            // list, this module's entries are also not rewritten during the loop below.
            const std::lock_guard lock(LiveModulesMutex());
            VQStd::vector<Module*>& modules = LiveModules();
            modules.erase(std::remove(modules.begin(), modules.end(), this), modules.end());
        }
        for (ComponentDescriptor* descriptor : m_descriptors)
        {
            if (descriptor != nullptr)
            {
                descriptor->ReleaseDescriptor();
            }
        }
    }

    void Module::RegisterComponentDescriptors()
    {
        for (const ComponentDescriptor* descriptor : m_descriptors)
        {
            if (descriptor == nullptr)
            {
                VQ_Warning("VQ::Module", false, "Null module descriptor is being skipped (%s)", RTTI_GetType().ToString().c_str());
                continue;
            }
            ComponentApplicationBus::Broadcast(&ComponentApplicationRequests::RegisterComponentDescriptor, descriptor);
        }
    }

    void DynamicModuleDescriptor::Reflect(ReflectContext* context)
    {
        auto* serialize = RttiCast<SerializeContext>(context);
        // The application descriptor and the module manager both reflect it; the first one does.
        const bool reflected = serialize && serialize->FindClassData(VqTypeInfo<DynamicModuleDescriptor>::Uuid()) != nullptr;
        // Goes on only when there is work: adding while unregistered (false, false) or removing
        // while registered (true, true). A second add (true, false) or second removal (false,
        // true) returns here.
        if (serialize && reflected != serialize->IsRemovingReflection())
        {
            return;
        }
        if (serialize)
        {
            serialize->Class<DynamicModuleDescriptor>()->Field("dynamicLibraryPath", &DynamicModuleDescriptor::m_dynamicLibraryPath);
            if (EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<DynamicModuleDescriptor>("Dynamic Module descriptor", "Describes a dynamic module (DLL) used by the application")
                    ->DataElement(0, &DynamicModuleDescriptor::m_dynamicLibraryPath, "Dynamic library path", "Path to DLL.");
            }
        }
    }

    namespace Internal
    {
        void ModuleManagerSearchPathTool::SetModuleSearchPath(const DynamicModuleDescriptor& descriptor)
        {
            VQ_UNUSED(descriptor); // the dynamic loader needs no preparation on this platform
        }

        VQStd::string ModuleManagerSearchPathTool::GetModuleDirectory(const DynamicModuleDescriptor& descriptor)
        {
            VQStd::string path = descriptor.m_dynamicLibraryPath;
            ComponentApplicationBus::Broadcast(&ComponentApplicationRequests::ResolveModulePath, path);
            // A resolved "/opt/lib/libA.so" has its last slash at 8 and gives "/opt/lib";
            // "libA.so" has none and comes back whole, and "/libA.so" gives an empty string.
            const std::size_t slash = path.rfind('/');
            return slash == VQStd::string::npos ? path : path.substr(0, slash);
        }
    } // namespace Internal
} // namespace VQ
