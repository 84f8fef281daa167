#pragma once
// One bone of a skeleton and the world transform it contributes.

#include <SceneCore/DataTypes/IGraphObject.h>

#include <VqCore/Math/Matrix3x4.h>

namespace VQ::SceneAPI::DataTypes
{
    class IBoneData : public IGraphObject
    {
    public:
        VQ_RTTI(IBoneData, "{9DC2BC55-BF0A-4849-9367-2138340768DE}", IGraphObject);

        ~IBoneData() override = default;

        virtual const VQ::Matrix3x4& GetWorldTransform() const = 0;
    };
} // namespace VQ::SceneAPI::DataTypes
