#pragma once
// The visibility system: the default scene, which exists for the system's
// whole life, and further named scenes made and destroyed by their owners.
// Reached through VQ::Interface<IVisibilitySystem> or its one-handler bus.

#include <VqFramework/Visibility/IVisibilityScene.h>

#include <VqCore/Console/ConsoleTypes.h>
#include <VqCore/EBus/EBus.h>

namespace VqFramework
{
    class IVisibilitySystem
    {
    public:
        VQ_RTTI(IVisibilitySystem, "{7C6C710F-ACDB-44CD-867D-A2C4B912ECF5}")

        virtual ~IVisibilitySystem() = default;

        virtual IVisibilityScene* GetDefaultVisibilityScene() = 0;
        //! A name already in use is reported and the scene is made all the same.
        virtual IVisibilityScene* CreateVisibilityScene(const VQ::Name& sceneName) = 0;
        //! A scene this system did not make (the default one included) is reported and left alone.
        virtual void DestroyVisibilityScene(IVisibilityScene* visScene) = 0;
        //! The first made scene of that name, never the default scene; null when none.
        virtual IVisibilityScene* FindVisibilityScene(const VQ::Name& sceneName) = 0;
        virtual void DumpStats(const VQ::ConsoleCommandContainer& arguments) = 0;
    };

    class IVisibilitySystemRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
    };

    using IVisibilitySystemRequestBus = VQ::EBus<IVisibilitySystem, IVisibilitySystemRequests>;
} // namespace VqFramework
