#pragma once
// The base of a back end's compiled shader for one stage. The hardware
// interface knows only the stage and a hash the back end assigns in its
// FinalizeInternal; pipeline-state descriptors fold that hash into theirs.

#include <Lumora/RHI.Reflect/ResultCode.h>
#include <Lumora/RHI.Reflect/ShaderStage.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

namespace VQ::RHI
{
    class ShaderStageFunction : public VQStd::intrusive_base
    {
    public:
        VQ_RTTI(ShaderStageFunction, "{D7D800D1-4A14-4C3F-A7E4-B2645137FAC6}")
        //! Stored data holds a back end's derived class; the base itself cannot be created.
        static void Reflect(VQ::ReflectContext* context);

        ~ShaderStageFunction() override = default;

        ShaderStage GetShaderStage() const { return m_shaderStage; }
        HashValue64 GetHash() const { return m_hash; }
        //! Called by the back end from FinalizeInternal.
        void SetHash(HashValue64 hash) { m_hash = hash; }

        //! Refuses the unknown stage; fails when the back end leaves the hash at 0.
        ResultCode Finalize();

    protected:
        ShaderStageFunction() = default;
        explicit ShaderStageFunction(ShaderStage shaderStage);

    private:
        virtual ResultCode FinalizeInternal() = 0;

        ShaderStage m_shaderStage = ShaderStage::Unknown;
        HashValue64 m_hash = 0;
    };
} // namespace VQ::RHI
