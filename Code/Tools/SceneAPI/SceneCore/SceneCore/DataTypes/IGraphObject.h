#pragma once
// The base of every object a scene-graph node can carry (meshes, transforms,
// bones and the other graph data types). Nodes hold their content by shared
// pointer, so one object may sit in several graphs or script proxies at once.

#include <VqCore/RTTI/RTTI.h>

namespace VQ::SceneAPI::DataTypes
{
    class IGraphObject
    {
    public:
        VQ_RTTI(IGraphObject, "{9A72266A-B308-4A74-9500-EF5C7B60AD8A}");

        virtual ~IGraphObject() = default;
    };
} // namespace VQ::SceneAPI::DataTypes
