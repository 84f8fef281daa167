#pragma once
// Makes feature processors by name for scenes. A processor class is
// registered under its RTTI type name, optionally with the interface it
// implements, so that a scene can refuse a second implementation of one
// interface. Between Init and Shutdown the factory is the registered one
// (Get). Registration and creation run on the thread that ticks the
// pipeline system.

#include <Lumora/RPI.Public/FeatureProcessor.h>

#include <VqCore/Math/Uuid.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VQ::RPI
{
    class Scene;

    class FeatureProcessorFactory
    {
    public:
        VQ_RTTI(FeatureProcessorFactory, "{6B1A5A2E-6F4D-4E3C-8A7B-2E3D4C5B6A71}")

        using CreateFunction = VQStd::function<std::unique_ptr<FeatureProcessor>()>;

        //! The registered factory, or null.
        static FeatureProcessorFactory* Get();

        void Init();
        void Shutdown();

        template<class T>
        void RegisterFeatureProcessor()
        {
            RegisterFeatureProcessor(VQ::Name(T::RTTI_TypeName()), VQ::Uuid(), [] { return std::make_unique<T>(); });
        }
        template<class T, class InterfaceType>
        void RegisterFeatureProcessorWithInterface()
        {
            RegisterFeatureProcessor(VQ::Name(T::RTTI_TypeName()), InterfaceType::RTTI_Type(), [] { return std::make_unique<T>(); });
        }
        //! A name already registered is replaced.
        void RegisterFeatureProcessor(const FeatureProcessorId& id, const VQ::Uuid& interfaceTypeId, CreateFunction create);
        void UnregisterFeatureProcessor(const FeatureProcessorId& id);

        //! The interface registered with the processor, null when none.
        VQ::Uuid GetFeatureProcessorInterfaceTypeId(const FeatureProcessorId& id) const;
        //! A new processor, or null (warned) when nothing is registered under the name.
        std::unique_ptr<FeatureProcessor> CreateFeatureProcessor(const FeatureProcessorId& id) const;
        //! Creates every registered processor, in registration order, and adds it to the scene.
        void EnableAllForScene(Scene* scene) const;

    private:
        struct Entry
        {
            FeatureProcessorId m_id;
            VQ::Uuid m_interfaceTypeId;
            CreateFunction m_create;
        };
        const Entry* Find(const FeatureProcessorId& id) const;

        VQStd::vector<Entry> m_entries;
        bool m_registered = false;
    };
} // namespace VQ::RPI
