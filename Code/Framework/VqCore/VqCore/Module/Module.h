#pragma once
// A module: the unit through which a library contributes to the component
// application. It owns the descriptors of its component types (a derived
// class appends them in its constructor), registers them with the
// application, and names the system components it needs on its module
// entity. Static modules are made by the program; dynamic ones by the
// "CreateModuleClass" entry point of their shared library.

#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/RTTI/RTTI.h>

namespace VQ
{
    namespace Internal
    {
        //! Called as a descriptor is destroyed: every live module that lists it holds a null entry in its place.
        void ForgetDescriptorInModules(const ComponentDescriptor* descriptor);
    } // namespace Internal

    //! How far a module has come, or how far a load request is to bring it.
    enum class ModuleInitializationSteps : u8
    {
        Nothing = 0,
        LibraryLoaded = 1,
        ModuleCreated = 2,
        DescriptorsRegistered = 3,
        ModuleEntityActive = 4,
    };

    class Module
    {
    public:
        VQ_RTTI(Module, "{59682E0E-731F-4361-BC0B-039BC5376CA1}")

        Module();
        Module(const Module&) = delete;
        Module& operator=(const Module&) = delete;
        //! Releases every descriptor of the list.
        virtual ~Module();

        //! Type ids of the system components the module needs, in creation order.
        virtual VQStd::vector<Uuid> GetRequiredSystemComponents() const { return {}; }

        //! Hands every descriptor to the component application; null entries are skipped with a warning.
        void RegisterComponentDescriptors();
        const VQStd::vector<ComponentDescriptor*>& GetComponentDescriptors() const { return m_descriptors; }

    protected:
        VQStd::vector<ComponentDescriptor*> m_descriptors;

    private:
        friend void Internal::ForgetDescriptorInModules(const ComponentDescriptor* descriptor);
        void ForgetDescriptor(const ComponentDescriptor* descriptor);
    };

    //! Names one dynamic module: the path or bare name of its shared library.
    class DynamicModuleDescriptor
    {
    public:
        VQ_TYPE_INFO(DynamicModuleDescriptor, "{D2932FA3-9942-4FD2-A703-2E750F57C003}")

        static void Reflect(ReflectContext* context);

        VQStd::string m_dynamicLibraryPath;
    };

    namespace Internal
    {
        //! Prepares the platform's library search path for one module (nothing to do on Linux).
        class ModuleManagerSearchPathTool
        {
        public:
            void SetModuleSearchPath(const DynamicModuleDescriptor& descriptor);
            //! The resolved library path cut before its last '/'.
            VQStd::string GetModuleDirectory(const DynamicModuleDescriptor& descriptor);

        private:
            VQStd::string m_restorePath;
        };
    } // namespace Internal
} // namespace VQ
