#pragma once
// The shader system as the shader products see it: the global shader option
// values with their change event, and the name of the active supervariant.
// Get answers null until a shader system registers itself.

#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupLayout.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

namespace VQ::RPI
{
    class ShaderSystemInterface
    {
    public:
        VQ_RTTI(ShaderSystemInterface, "{53E2F8A1-52E6-4C0F-B3D3-7E25B9C4D0A7}")

        using GlobalShaderOptionMap = VQStd::unordered_map<VQ::Name, ShaderOptionValue>;
        using GlobalShaderOptionUpdatedEvent = VQ::Event<const VQ::Name&, ShaderOptionValue>;

        static ShaderSystemInterface* Get() { return VQ::Interface<ShaderSystemInterface>::Get(); }

        virtual ~ShaderSystemInterface() = default;

        virtual void SetGlobalShaderOption(const VQ::Name& shaderOptionName, ShaderOptionValue value) = 0;
        virtual ShaderOptionValue GetGlobalShaderOption(const VQ::Name& shaderOptionName) = 0;
        virtual const GlobalShaderOptionMap& GetGlobalShaderOptions() const = 0;
        virtual void Connect(GlobalShaderOptionUpdatedEvent::Handler& handler) = 0;
        virtual void SetSupervariantName(const VQ::Name& supervariantName) = 0;
        virtual const VQ::Name& GetSupervariantName() const = 0;
    };
} // namespace VQ::RPI
