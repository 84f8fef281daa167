#pragma once
// A mesh's vertex colours, one per vertex, told apart from other colour streams by name.

#include <SceneCore/DataTypes/IGraphObject.h>

#include <VqCore/Name/Name.h>

#include <cstddef>

namespace VQ::SceneAPI::DataTypes
{
    //! One vertex colour, four floats in this order.
    struct Color
    {
        float red = 0.0f;
        float green = 0.0f;
        float blue = 0.0f;
        float alpha = 0.0f;
    };

    class IMeshVertexColorData : public IGraphObject
    {
    public:
        VQ_RTTI(IMeshVertexColorData, "{27659F76-1245-4549-87A6-AF4E8B94CD51}", IGraphObject);

        ~IMeshVertexColorData() override = default;

        virtual const VQ::Name& GetCustomName() const = 0;
        virtual std::size_t GetCount() const = 0;
        virtual const Color& GetColor(std::size_t index) const = 0;
    };
} // namespace VQ::SceneAPI::DataTypes
