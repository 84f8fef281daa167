#pragma once
// The device-independent values pipeline states are compiled from, one kind
// per PipelineStateType: draw (vertex input, attachments, render states and up
// to three functions), dispatch (a compute function) and ray tracing (a
// library function). All share the pipeline layout and the specialisation
// constants. Copies share the layout and function objects.
//
// The hash is content-based and the pipeline-state cache keys on it; equality
// compares the layout and the functions by identity and the rest by value, so
// two descriptors built from distinct but equal layouts hash alike and compare
// unequal (the cache keeps both under one hash). Hashing needs the layout, and
// a dispatch descriptor its compute function: without them it asserts.

#include <Lumora/RHI/Ptr.h>
#include <Lumora/RHI/SpecializationConstant.h>

#include <Lumora/RHI.Reflect/InputStreamLayout.h>
#include <Lumora/RHI.Reflect/PipelineLayoutDescriptor.h>
#include <Lumora/RHI.Reflect/PipelineStateType.h>
#include <Lumora/RHI.Reflect/RenderAttachmentLayout.h>
#include <Lumora/RHI.Reflect/RenderStates.h>
#include <Lumora/RHI.Reflect/ShaderStageFunction.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RHI
{
    class PipelineStateDescriptor
    {
    public:
        VQ_RTTI(PipelineStateDescriptor, "{B334AE47-53CB-438C-B799-DCA542FF8D5D}");

        virtual ~PipelineStateDescriptor() = default;

        PipelineStateType GetType() const { return m_type; }

        //! The layout's hash, each specialisation constant's, then the kind's own part.
        HashValue64 GetHash() const;

        //! Same type and equal specialisation constants; the layout is not compared here.
        bool operator==(const PipelineStateDescriptor& other) const;

        Ptr<PipelineLayoutDescriptor> m_pipelineLayoutDescriptor;
        VQStd::vector<SpecializationConstant> m_specializationData;

    protected:
        explicit PipelineStateDescriptor(PipelineStateType type);
        PipelineStateDescriptor(const PipelineStateDescriptor&) = default;
        PipelineStateDescriptor& operator=(const PipelineStateDescriptor&) = default;

        bool SameSpecializationData(const PipelineStateDescriptor& other) const;

    private:
        virtual HashValue64 GetHashInternal() const = 0;

        PipelineStateType m_type;
    };

    class PipelineStateDescriptorForDraw final : public PipelineStateDescriptor
    {
    public:
        VQ_RTTI(PipelineStateDescriptorForDraw, "{7121C45A-8102-42CE-827D-AB5199701CB2}", PipelineStateDescriptor);

        PipelineStateDescriptorForDraw();
        PipelineStateDescriptorForDraw(const PipelineStateDescriptorForDraw&) = default;
        PipelineStateDescriptorForDraw& operator=(const PipelineStateDescriptorForDraw&) = default;

        bool operator==(const PipelineStateDescriptorForDraw& other) const;
        bool operator!=(const PipelineStateDescriptorForDraw& other) const { return !(*this == other); }

        Ptr<ShaderStageFunction> m_vertexFunction;
        Ptr<ShaderStageFunction> m_geometryFunction;
        Ptr<ShaderStageFunction> m_fragmentFunction;
        InputStreamLayout m_inputStreamLayout;
        RenderAttachmentConfiguration m_renderAttachmentConfiguration;
        RenderStates m_renderStates;

    private:
        HashValue64 GetHashInternal() const override;
    };

    class PipelineStateDescriptorForDispatch final : public PipelineStateDescriptor
    {
    public:
        VQ_RTTI(PipelineStateDescriptorForDispatch, "{78E775AD-DCA8-4408-9A42-CF78DEB1E640}", PipelineStateDescriptor);

        PipelineStateDescriptorForDispatch();
        PipelineStateDescriptorForDispatch(const PipelineStateDescriptorForDispatch&) = default;
        PipelineStateDescriptorForDispatch& operator=(const PipelineStateDescriptorForDispatch&) = default;

        bool operator==(const PipelineStateDescriptorForDispatch& other) const;
        bool operator!=(const PipelineStateDescriptorForDispatch& other) const { return !(*this == other); }

        Ptr<ShaderStageFunction> m_computeFunction;

    private:
        HashValue64 GetHashInternal() const override;
    };

    class PipelineStateDescriptorForRayTracing final : public PipelineStateDescriptor
    {
    public:
        VQ_RTTI(PipelineStateDescriptorForRayTracing, "{1B55AD28-A56E-4BCD-92EE-22C2F89ABBE5}", PipelineStateDescriptor);

        PipelineStateDescriptorForRayTracing();
        PipelineStateDescriptorForRayTracing(const PipelineStateDescriptorForRayTracing&) = default;
        PipelineStateDescriptorForRayTracing& operator=(const PipelineStateDescriptorForRayTracing&) = default;

        bool operator==(const PipelineStateDescriptorForRayTracing& other) const;
        bool operator!=(const PipelineStateDescriptorForRayTracing& other) const { return !(*this == other); }

        Ptr<ShaderStageFunction> m_rayTracingFunction;

    private:
        HashValue64 GetHashInternal() const override;
    };
} // namespace VQ::RHI
