/*
 * Turns pass class names into newly built passes. Creators are registered under a class name in
 * two parallel lists, and a name resolves to a position in them, from which CreatePassFromIndex
 * calls the creator. The class, template and request entry points all lead there; the latter two
 * read the class name from a template, which is handed in or looked up in the PassLibrary. Init
 * comes first, since it supplies that library and registers the built-in creators. A name that
 * cannot be resolved is reported and yields null.
 */
#include <Lumora/RPI.Public/Pass/PassFactory.h>

#include <Lumora/RPI.Public/Pass/ComputePass.h>
#include <Lumora/RPI.Public/Pass/CopyPass.h>
#include <Lumora/RPI.Public/Pass/Specific/DownsampleMipChainPass.h>
#include <Lumora/RPI.Public/Pass/Specific/DownsampleSinglePassLuminancePass.h>
#include <Lumora/RPI.Public/Pass/Specific/EnvironmentCubeMapPass.h>
#include <Lumora/RPI.Public/Pass/FullscreenTrianglePass.h>
#include <Lumora/RPI.Public/Pass/Specific/MSAAResolveFullScreenPass.h>
#include <Lumora/RPI.Public/Pass/MSAAResolvePass.h>
#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/Pass/RasterPass.h>
#include <Lumora/RPI.Public/Pass/Specific/RenderToTexturePass.h>
#include <Lumora/RPI.Public/Pass/Specific/SelectorPass.h>
#include <Lumora/RPI.Public/Pass/SlowClearPass.h>
#include <Lumora/RPI.Public/Pass/PassLibrary.h>

#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    void PassFactory::Init(PassLibrary* passLibrary)
    {
        // Stored ahead of the early return below, so a repeated Init can still point the factory
        // at another library.
        m_passLibrary = passLibrary;
        // A second Init without Shutdown keeps the one set of core creators, and whatever was registered since.
        if (m_corePassesAdded)
        {
            return;
        }
        AddCorePasses();
        m_corePassesAdded = true;
    }

    void PassFactory::Shutdown()
    {
        // Both lists are emptied together, because a position found in the names is used to read
        // the creators.
        m_creatorNames.clear();
        m_creators.clear();
        // Lets the next Init register the core creators again; left set, Init would return early
        // and the lists would stay without them.
        m_corePassesAdded = false;
    }

    // These names are what a template's m_passClass is matched against: the library's
    // CopyPassTemplate, for instance, asks for "CopyPass" and is built by the creator registered
    // here. Once they are in, a later creator under one of these names is refused.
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

    // Both checks return before either list grows, so a refused registration leaves names and
    // creators the same length.
    void PassFactory::AddPassCreator(const VQ::Name& passClassName, PassCreator passCreator)
    {
        // Kept, a creator without a function would throw out of whichever pass build first names its class.
        if (!passCreator)
        {
            VQ_Assert(false, "The Pass Factory was given an empty creator for the class name %s", passClassName.GetCStr());
            return;
        }
        // The first registration is the one found; a second entry under the name could never be reached.
        if (FindCreatorIndex(passClassName).IsValid())
        {
            VQ_Assert(false, "The Pass Factory already has a creator for the class name %s", passClassName.GetCStr());
            return;
        }
        // The two pushes put name and creator at the same position: starting from empty lists,
        // "ParentPass" gets 0 and "RasterPass" gets 1.
        m_creatorNames.push_back(passClassName);
        m_creators.push_back(std::move(passCreator));
    }

    // Scans the names in order of registration. Entries are only appended, so a position found
    // here keeps its meaning until Shutdown.
    CreatorIndex PassFactory::FindCreatorIndex(const VQ::Name& passClassName) const
    {
        for (std::size_t index = 0; index < m_creatorNames.size(); ++index)
        {
            if (m_creatorNames[index] == passClassName)
            {
                return CreatorIndex(index);
            }
        }
        // The unset index means "not found": AddPassCreator takes it as a free name,
        // CreatePassFromIndex as a failure.
        return CreatorIndex();
    }

    bool PassFactory::HasCreatorForClass(const VQ::Name& passClassName) const
    {
        return FindCreatorIndex(passClassName).IsValid();
    }

    Ptr<Pass> PassFactory::CreatePassFromIndex(CreatorIndex index, const VQ::Name& passName,
        const std::shared_ptr<const PassTemplate>& passTemplate, const PassRequest* passRequest) const
    {
        // The null test comes first, so the number is read only from an index that is set. With
        // just the 13 core creators registered, 0 to 12 are accepted and 13 is refused.
        if (index.IsNull() || index.GetIndex() >= m_creators.size())
        {
            VQ_Error("PassFactory", false, "FAILED TO CREATE PASS [%s].", passName.GetCStr());
            return nullptr;
        }
        // A copy, so that a creator which registers further creators cannot pull the callee from under itself.
        const PassCreator creator = m_creators[index.GetIndex()];
        return creator(PassDescriptor(passName, passTemplate, passRequest));
    }

    // The descriptor carries neither template nor request here. An unregistered class becomes a
    // null index, which CreatePassFromIndex reports.
    Ptr<Pass> PassFactory::CreatePassFromClass(const VQ::Name& passClassName, const VQ::Name& passName) const
    {
        return CreatePassFromIndex(FindCreatorIndex(passClassName), passName, nullptr, nullptr);
    }

    Ptr<Pass> PassFactory::CreatePassFromTemplate(const std::shared_ptr<const PassTemplate>& passTemplate, const VQ::Name& passName) const
    {
        if (!passTemplate)
        {
            VQ_Assert(false, "PassFactory::CreatePassFromTemplate() was handed a null PassTemplate!");
            return nullptr;
        }
        return CreatePassFromIndex(FindCreatorIndex(passTemplate->m_passClass), passName, passTemplate, nullptr);
    }

    Ptr<Pass> PassFactory::CreatePassFromTemplate(const VQ::Name& templateName, const VQ::Name& passName) const
    {
        // The shared pointer keeps the template alive for the whole call, even if the library
        // drops its entry while the pass is being built. With no library set, the result is null
        // and takes the same error path as an unknown template name.
        std::shared_ptr<const PassTemplate> passTemplate = m_passLibrary ? m_passLibrary->GetPassTemplate(templateName) : nullptr;
        if (!passTemplate)
        {
            VQ_Error("PassFactory", false, "FAILED TO CREATE PASS [%s]. Could not find pass template [%s]", passName.GetCStr(),
                templateName.GetCStr());
            return nullptr;
        }
        return CreatePassFromTemplate(passTemplate, passName);
    }

    // The request supplies both the template name and the pass name, and is itself handed on to
    // the creator as a raw pointer, so it must outlive this call.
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
        const CreatorIndex index = FindCreatorIndex(passTemplate->m_passClass);
        // CreatePassFromIndex would refuse a null index too, but its message knows only the pass
        // name; here the missing class can be named as well.
        if (index.IsNull())
        {
            VQ_Error("PassFactory", false, "FAILED TO CREATE PASS [%s]. Could not find pass class [%s]", passRequest->m_passName.GetCStr(),
                passTemplate->m_passClass.GetCStr());
            return nullptr;
        }
        return CreatePassFromIndex(index, passRequest->m_passName, passTemplate, passRequest);
    }
} // namespace VQ::RPI
