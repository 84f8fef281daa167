#pragma once
// The manifest rule that marks the group carrying it as not modifiable and
// says so at the start of the group's tooltip.

#include <SceneCore/DataTypes/SceneDataInterfaces.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneAPI::SceneData
{
    class UnmodifiableRule : public DataTypes::IUnmodifiableRule
    {
    public:
        VQ_RTTI(UnmodifiableRule, "{6527EBC2-60DF-4E5A-98B4-106F050A186C}", DataTypes::IUnmodifiableRule);

        ~UnmodifiableRule() override = default;

        //! Puts "This group is not modifiable. " before the tooltip; always answers true.
        bool ModifyTooltip(VQStd::string& tooltip) override;

        static void Reflect(VQ::ReflectContext* context);
    };
} // namespace VQ::SceneAPI::SceneData
