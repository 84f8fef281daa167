#pragma once
// A node's transform: its local transform, or its world transform when flagged so.

#include <SceneCore/DataTypes/IGraphObject.h>

#include <VqCore/Math/Matrix3x4.h>

namespace VQ::SceneAPI::DataTypes
{
    class ITransform : public IGraphObject
    {
    public:
        VQ_RTTI(ITransform, "{C1A24A14-EDD4-422F-AB62-9566D744AF1B}", IGraphObject);

        ~ITransform() override = default;

        virtual VQ::Matrix3x4& GetMatrix() = 0;
        virtual const VQ::Matrix3x4& GetMatrix() const = 0;
        virtual bool IsWorldTransform() const = 0;
    };
} // namespace VQ::SceneAPI::DataTypes
