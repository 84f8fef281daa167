#pragma once
// The base of every object a scene-graph node can carry (meshes, transforms,
// bones and the other graph data types). Nodes hold their content by shared
// pointer, so one object may sit in several graphs or script proxies at once.
// Casts between graph data types go by type id (RTTI_AddressOf), never through
// the language's own run-time type information.

#include <VqCore/RTTI/RTTI.h>

namespace VQ::SceneAPI::Utilities
{
    class DebugOutput;
}

namespace VQ::SceneAPI::DataTypes
{
    class IGraphObject
    {
    public:
        VQ_RTTI(IGraphObject, "{9A72266A-B308-4A74-9500-EF5C7B60AD8A}");

        virtual ~IGraphObject() = default;

        //! Copies this class's small settings (never its bulk lists) from a source of
        //! a matching type; a null source or one of another type changes nothing.
        virtual void CloneAttributesFrom([[maybe_unused]] const IGraphObject* sourceObject) {}
        //! Describes the object to a debug sink; writes nothing by default.
        virtual void GetDebugOutput([[maybe_unused]] ::VQ::SceneAPI::Utilities::DebugOutput& output) const {}
    };
} // namespace VQ::SceneAPI::DataTypes
