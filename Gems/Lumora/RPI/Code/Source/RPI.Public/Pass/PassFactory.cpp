#include <Lumora/RPI.Public/Pass/PassFactory.h>

#include <Lumora/RPI.Public/Pass/ComputePass.h>
#include <Lumora/RPI.Public/Pass/CopyPass.h>
#include <Lumora/RPI.Public/Pass/DownsampleMipChainPass.h>
#include <Lumora/RPI.Public/Pass/DownsampleSinglePassLuminancePass.h>
#include <Lumora/RPI.Public/Pass/EnvironmentCubeMapPass.h>
#include <Lumora/RPI.Public/Pass/FullscreenTrianglePass.h>
#include <Lumora/RPI.Public/Pass/MSAAResolveFullScreenPass.h>
#include <Lumora/RPI.Public/Pass/MSAAResolvePass.h>
#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/Pass/RasterPass.h>
#include <Lumora/RPI.Public/Pass/RenderToTexturePass.h>
#include <Lumora/RPI.Public/Pass/SelectorPass.h>
#include <Lumora/RPI.Public/Pass/SlowClearPass.h>
#include <Lumora/RPI.Public/Pass/PassLibrary.h>

#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    void PassFactory::Init(PassLibrary* passLibrary)
    {
        m_passLibrary = passLibrary;
        AddCorePasses();
    }

    void PassFactory::Shutdown()
    {
        m_passClassNames.clear();
        m_creators.clear();
    }

    void PassFactory::AddCorePasses()
    {
        AddPassCreator(VQ::Name("ParentPass"), MakePassCreator<ParentPass>());
        AddPassCreator(VQ::Name("RasterPass"), MakePassCreator<RasterPass>());
        AddPassCreator(VQ::Name("SlowClearPass"), MakePassCreator<SlowClearPass>());
        AddPassCreator(VQ::Name("CopyPass"), MakePassCreator<CopyPass>());
        // Pipelines name this class without its suffix; the short name is the one their files use.
        AddPassCreator(VQ::Name("FullScreenTriangle"), MakePassCreator<FullscreenTrianglePass>());
        AddPassCreator(VQ::Name("ComputePass"), MakePassCreator<ComputePass>());
        AddPassCreator(VQ::Name("MSAAResolvePass"), MakePassCreator<MSAAResolvePass>());
        AddPassCreator(VQ::Name("MSAAResolveFullScreenPass"), MakePassCreator<MSAAResolveFullScreenPass>());
        AddPassCreator(VQ::Name("DownsampleMipChainPass"), MakePassCreator<DownsampleMipChainPass>());
        AddPassCreator(VQ::Name("DownsampleSinglePassLuminancePass"), MakePassCreator<DownsampleSinglePassLuminancePass>());
        AddPassCreator(VQ::Name("EnvironmentCubeMapPass"), MakePassCreator<EnvironmentCubeMapPass>());
        AddPassCreator(VQ::Name("RenderToTexturePass"), MakePassCreator<RenderToTexturePass>());
        AddPassCreator(VQ::Name("SelectorPass"), MakePassCreator<SelectorPass>());
    }

    void PassFactory::AddPassCreator(const VQ::Name& passClassName, PassCreator passCreator)
    {
        VQ_Assert(FindCreatorIndex(passClassName) == NullCreatorIndex, "The Pass Factory already has a creator for the class name %s",
            passClassName.GetCStr());
        m_passClassNames.push_back(passClassName);
        m_creators.push_back(std::move(passCreator));
    }

    uint32_t PassFactory::FindCreatorIndex(const VQ::Name& passClassName) const
    {
        for (std::size_t index = 0; index < m_passClassNames.size(); ++index)
        {
            if (m_passClassNames[index] == passClassName)
            {
                return static_cast<uint32_t>(index);
            }
        }
        return NullCreatorIndex;
    }

    Ptr<Pass> PassFactory::CreatePassFromClass(const VQ::Name& passClassName, const PassDescriptor& descriptor) const
    {
        const uint32_t index = FindCreatorIndex(passClassName);
        if (index == NullCreatorIndex)
        {
            VQ_Error("PassFactory", false, "FAILED TO CREATE PASS [%s]. Could not find pass class [%s]", descriptor.m_name.GetCStr(),
                passClassName.GetCStr());
            return nullptr;
        }
        return m_creators[index](descriptor);
    }

    Ptr<Pass> PassFactory::CreatePassFromTemplate(const std::shared_ptr<const PassTemplate>& passTemplate, const VQ::Name& passName) const
    {
        if (!passTemplate)
        {
            VQ_Assert(false, "PassFactory::CreatePassFromTemplate() was handed a null PassTemplate!");
            return nullptr;
        }
        return CreatePassFromClass(passTemplate->m_passClass, PassDescriptor(passName, passTemplate, nullptr));
    }

    Ptr<Pass> PassFactory::CreatePassFromTemplate(const VQ::Name& templateName, const VQ::Name& passName) const
    {
        std::shared_ptr<const PassTemplate> passTemplate = m_passLibrary ? m_passLibrary->GetPassTemplate(templateName) : nullptr;
        if (!passTemplate)
        {
            VQ_Error("PassFactory", false, "FAILED TO CREATE PASS [%s]. Could not find pass template [%s]", passName.GetCStr(),
                templateName.GetCStr());
            return nullptr;
        }
        return CreatePassFromTemplate(passTemplate, passName);
    }

    Ptr<Pass> PassFactory::CreatePassFromRequest(const PassRequest* passRequest) const
    {
        if (!passRequest)
        {
            VQ_Assert(false, "PassFactory::CreatePassFromRequest() was handed a null PassRequest!");
            return nullptr;
        }
        std::shared_ptr<const PassTemplate> passTemplate =
            m_passLibrary ? m_passLibrary->GetPassTemplate(passRequest->m_templateName) : nullptr;
        if (!passTemplate)
        {
            VQ_Error("PassFactory", false, "FAILED TO CREATE PASS [%s]. Could not find pass template [%s]", passRequest->m_passName.GetCStr(),
                passRequest->m_templateName.GetCStr());
            return nullptr;
        }
        return CreatePassFromClass(passTemplate->m_passClass, PassDescriptor(passRequest->m_passName, passTemplate, passRequest));
    }
} // namespace VQ::RPI
