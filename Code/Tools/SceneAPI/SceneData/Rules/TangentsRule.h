#pragma once
// The manifest rule that says how a group's tangents and bitangents are
// obtained: taken from the source scene, or generated with MikkT in one of its
// two variants. Its members change only through reflection (editor, serializer).

#include <SceneCore/DataTypes/IRule.h>
#include <SceneCore/DataTypes/TangentGenerationMethod.h>

#include <VqCore/Math/Crc.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneAPI::SceneData
{
    class TangentsRule : public DataTypes::IRule
    {
    public:
        VQ_RTTI(TangentsRule, "{4BD1CE13-D2EB-4CCF-AB21-4877EF69DE7D}", DataTypes::IRule);

        ~TangentsRule() override = default;

        DataTypes::TangentGenerationMethod GetGenerationMethod() const { return m_generationMethod; }
        DataTypes::MikkTSpaceMethod GetMikkTSpaceMethod() const { return m_tSpaceMethod; }
        //! The tangent-space choice is offered only while MikkT generation is selected.
        VQ::Crc32 GetSpaceMethodVisibility() const;

        static void Reflect(VQ::ReflectContext* context);

    protected:
        DataTypes::TangentGenerationMethod m_generationMethod = DataTypes::TangentGenerationMethod::MikkT;
        DataTypes::MikkTSpaceMethod m_tSpaceMethod = DataTypes::MikkTSpaceMethod::TSpace;
    };
} // namespace VQ::SceneAPI::SceneData
