#pragma once
// The process-wide catalogue of feature-processor classes. Feature packages
// enter their classes under an identifier (normally the class's type name),
// optionally with the interface the class implements so that a scene can
// refuse a second processor of one interface; scenes then ask for processors
// by identifier. Processors are made through the application's serialize
// context, so every processor class must be reflected there with a factory;
// a reflected processor class can be made by its class name even without an
// entry. Between Init and Shutdown the factory is the registered one (Get).
// No lock: entries are added and looked up on the thread that ticks the
// pipeline system. Failures are warnings in the window
// "FeatureProcessorFactory" and leave the registry unchanged.

#include <Lumora/RPI.Public/FeatureProcessor.h>

#include <VqCore/Math/Uuid.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VQ::RPI
{
    class Scene;

    using FeatureProcessorPtr = std::unique_ptr<FeatureProcessor>;

    class FeatureProcessorFactory
    {
    public:
        VQ_RTTI(FeatureProcessorFactory, "{6B1A5A2E-6F4D-4E3C-8A7B-2E3D4C5B6A71}")
        VQ_CLASS_ALLOCATOR(FeatureProcessorFactory, VQ::SystemAllocator)

        struct FeatureProcessorEntry
        {
            FeatureProcessorId m_featureProcessorId;
            VQ::Uuid m_typeId;
            FeatureProcessorId m_interfaceId;
            VQ::Uuid m_interfaceTypeId;
        };
        using FeatureProcessorEntries = VQStd::vector<FeatureProcessorEntry>;

        //! The registered factory, or null.
        static FeatureProcessorFactory* Get();

        virtual ~FeatureProcessorFactory();

        void Init();
        void Shutdown();

        //! Enters the class under its type name, implementing no separate interface.
        template<class T>
        void RegisterFeatureProcessor()
        {
            RegisterFeatureProcessor({ VQ::Name(T::RTTI_TypeName()), T::RTTI_Type(), FeatureProcessorId(), VQ::Uuid() });
        }
        //! Enters the class under its type name as the implementation of the interface.
        template<class T, class InterfaceType>
        void RegisterFeatureProcessorWithInterface()
        {
            RegisterFeatureProcessor(
                { VQ::Name(T::RTTI_TypeName()), T::RTTI_Type(), VQ::Name(InterfaceType::RTTI_TypeName()), InterfaceType::RTTI_Type() });
        }
        //! Appended: with two entries of one identifier, lookups find the first.
        void RegisterFeatureProcessor(const FeatureProcessorEntry& entry);
        //! Removes every entry of the identifier.
        void UnregisterFeatureProcessor(const FeatureProcessorId& id);

        //! The first entry of the identifier, or the end of the entries.
        FeatureProcessorEntries::const_iterator GetEntry(const FeatureProcessorId& id) const;
        const FeatureProcessorEntries& GetEntries() const { return m_registry; }
        //! Null when no entry has the identifier.
        VQ::Uuid GetFeatureProcessorTypeId(const FeatureProcessorId& id) const;
        VQ::Uuid GetFeatureProcessorInterfaceTypeId(const FeatureProcessorId& id) const;

        //! A new processor attached to no scene: of the entry's class, else of the reflected class of that name.
        //! Null, with a warning, when the class cannot be made or is no feature processor.
        FeatureProcessorPtr CreateFeatureProcessor(FeatureProcessorId id) const;
        //! One processor of every entry, in entry order, handed to the scene (which refuses duplicates).
        void EnableAllForScene(Scene* scene) const;

    private:
        FeatureProcessorEntries m_registry;
        bool m_registered = false;
    };
} // namespace VQ::RPI
