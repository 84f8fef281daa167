#pragma once
// The base of every entry of a scene manifest: the groups that say which
// products to build and the rules that modify them. Entries are held by shared
// pointer and serialized polymorphically, so a stored entry names its concrete type.

#include <VqCore/RTTI/RTTI.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneAPI::DataTypes
{
    class IManifestObject
    {
    public:
        VQ_RTTI(IManifestObject, "{3B839407-1884-4FF4-ABEA-CA9D347E83F7}");

        virtual ~IManifestObject() = default;

        //! Declares the class (version 0, no fields) to a serialize context.
        static void Reflect(VQ::ReflectContext* context);

        //! Hooks for the owner of a manifest around editing; nothing to do by default.
        virtual void OnUserAdded() {}
        virtual void OnUserRemoved() const {}
        virtual void OnUserChanged() {}
    };
} // namespace VQ::SceneAPI::DataTypes
