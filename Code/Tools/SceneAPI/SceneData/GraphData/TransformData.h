#pragma once
// A node's transform matrix and whether it is a world transform. A default
// transform holds the identity until a matrix is given.

#include <SceneCore/DataTypes/ITransform.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneData::GraphData
{
    class TransformData : public VQ::SceneAPI::DataTypes::ITransform
    {
    public:
        VQ_RTTI(TransformData, "{EA86343D-8DB4-4907-8CA8-E6BAB8961914}", VQ::SceneAPI::DataTypes::ITransform);

        static void Reflect(VQ::ReflectContext* context);

        TransformData() = default;
        explicit TransformData(const VQ::Matrix3x4& transform);
        ~TransformData() override = default;

        //! Writes the description listed in GraphDataDebugOutput.cpp.
        void GetDebugOutput(VQ::SceneAPI::Utilities::DebugOutput& output) const override;

        VQ::Matrix3x4& GetMatrix() override { return m_transform; }
        const VQ::Matrix3x4& GetMatrix() const override { return m_transform; }
        bool IsWorldTransform() const override { return m_isWorldTransform; }
        virtual void SetMatrix(const VQ::Matrix3x4& transform) { m_transform = transform; }
        virtual void SetAsWorldTransform(bool isWorldTransform) { m_isWorldTransform = isWorldTransform; }

    protected:
        VQ::Matrix3x4 m_transform = VQ::Matrix3x4::CreateIdentity();
        bool m_isWorldTransform = false;
    };
} // namespace VQ::SceneData::GraphData
