/*
 * Describes which passes a caller wants and tests passes against that description. Criteria such
 * as name, template, ancestors, class, pipeline or scene sit in fields, and UpdateFilterOptions
 * condenses those that are set into a bit mask, which is why factories and setters finish by
 * rebuilding it. Matches tests the criteria whose bits it is given, and a pass must satisfy all of
 * them. PassLibrary::ForEachPass reads the same mask to choose which list to walk.
 */
#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/Pass/PassFilter.h>
#include <Lumora/RPI.Public/RenderPipeline.h>

#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    // An empty name or a null pointer means the criterion is not tested, so CreateWithPassName
    // with a null scene looks for the name in whatever scene it occurs.
    PassFilter PassFilter::Make(const VQ::Name& passName, const VQ::Name& templateName, const Scene* scene, const RenderPipeline* pipeline)
    {
        PassFilter filter;
        filter.m_passName = passName;
        filter.m_templateName = templateName;
        filter.m_ownerScene = scene;
        filter.m_ownerPipeline = pipeline;
        filter.UpdateFilterOptions();
        return filter;
    }

    PassFilter PassFilter::CreateWithPassName(const VQ::Name& passName, const Scene* scene)
    {
        return Make(passName, VQ::Name(), scene, nullptr);
    }

    PassFilter PassFilter::CreateWithPassName(const VQ::Name& passName, const RenderPipeline* renderPipeline)
    {
        return Make(passName, VQ::Name(), nullptr, renderPipeline);
    }

    PassFilter PassFilter::CreateWithTemplateName(const VQ::Name& templateName, const Scene* scene)
    {
        return Make(VQ::Name(), templateName, scene, nullptr);
    }

    PassFilter PassFilter::CreateWithTemplateName(const VQ::Name& templateName, const RenderPipeline* renderPipeline)
    {
        return Make(VQ::Name(), templateName, nullptr, renderPipeline);
    }

    // The last element names the pass itself, those before it its ancestors, outermost first:
    // {"Root", "Shadow", "Blur"} gives the pass name "Blur" and the ancestors {"Root", "Shadow"}.
    // A single element leaves no ancestors, and the filter then goes by name alone.
    PassFilter PassFilter::CreateWithPassHierarchy(const VQStd::vector<VQ::Name>& passHierarchy)
    {
        PassFilter filter;
        if (passHierarchy.empty())
        {
            VQ_Assert(false, "passHierarchy should have at least one element");
            // Without this flag the filter would have no criteria at all, and an empty mask
            // accepts every non-null pass.
            filter.m_namesNoPass = true;
            filter.UpdateFilterOptions();
            return filter;
        }
        filter.m_passName = passHierarchy.back();
        filter.m_ancestorNames.assign(passHierarchy.begin(), passHierarchy.end() - 1);
        // An empty last name sets no MatchPassName bit; unflagged, the filter would accept
        // whatever lies beneath the ancestors.
        filter.m_namesNoPass = filter.m_passName.IsEmpty();
        filter.UpdateFilterOptions();
        return filter;
    }

    PassFilter PassFilter::CreateWithPassHierarchy(const VQStd::vector<VQStd::string>& passHierarchy)
    {
        VQStd::vector<VQ::Name> names;
        names.reserve(passHierarchy.size());
        for (const VQStd::string& name : passHierarchy)
        {
            names.emplace_back(name);
        }
        return CreateWithPassHierarchy(names);
    }

    void PassFilter::SetOwnerScene(const Scene* scene)
    {
        m_ownerScene = scene;
        UpdateFilterOptions();
    }

    // Null lifts the pipeline criterion. A scene set earlier is still stored, and the rebuild
    // brings it back into force.
    void PassFilter::SetOwnerRenderPipeline(const RenderPipeline* renderPipeline)
    {
        m_ownerPipeline = renderPipeline;
        UpdateFilterOptions();
    }

    void PassFilter::SetPassName(const VQ::Name& passName)
    {
        m_passName = passName;
        UpdateFilterOptions();
    }

    void PassFilter::SetTemplateName(const VQ::Name& templateName)
    {
        m_templateName = templateName;
        UpdateFilterOptions();
    }

    void PassFilter::SetPassClass(const VQ::Uuid& passClassId)
    {
        m_passClassId = passClassId;
        UpdateFilterOptions();
    }

    void PassFilter::UpdateFilterOptions()
    {
        // Starting from nothing, rather than adding bits, is what lets a cleared field drop its
        // criterion.
        m_filterOptions = Empty;
        if (!m_passName.IsEmpty())
        {
            m_filterOptions |= MatchPassName;
        }
        if (!m_templateName.IsEmpty())
        {
            m_filterOptions |= MatchTemplateName;
        }
        if (!m_ancestorNames.empty())
        {
            m_filterOptions |= MatchHierarchy;
        }
        if (m_ownerPipeline)
        {
            m_filterOptions |= MatchOwnerPipeline;
        }
        // The pipeline outranks the scene, so its bit must be settled before this point. With both
        // set, only the pipeline is tested.
        if (m_ownerScene)
        {
            if (m_filterOptions & MatchOwnerPipeline)
            {
                VQ_Warning("RPI", m_ownerPipeline->GetScene() == m_ownerScene,
                    "The owner scene filter doesn't match owner render pipeline. It will be skipped.");
            }
            else
            {
                m_filterOptions |= MatchOwnerScene;
            }
        }
        if (!m_passClassId.IsNull())
        {
            m_filterOptions |= MatchPassClass;
        }
        // The flag counts only while the pass name is empty, so SetPassName with a real name makes
        // such a filter usable.
        if (m_namesNoPass && m_passName.IsEmpty())
        {
            m_filterOptions |= MatchNoPass;
        }
    }

    bool PassFilter::Matches(const Pass* pass) const
    {
        return Matches(pass, m_filterOptions);
    }

    // The caller may leave out bits it has already settled, as PassLibrary does after picking a
    // list by template or pass name.
    bool PassFilter::Matches(const Pass* pass, uint32_t options) const
    {
        // A bit outside the mask would test a field that was not set: MatchPassName with an empty
        // m_passName would turn down every named pass.
        VQ_Assert((options & ~m_filterOptions) == 0, "options should be a subset of m_filterOptions");
        if (!pass || (options & MatchNoPass))
        {
            return false;
        }
        if (options & MatchTemplateName)
        {
            const std::shared_ptr<const PassTemplate>& passTemplate = pass->GetPassTemplate();
            if (!passTemplate || passTemplate->m_name != m_templateName)
            {
                return false;
            }
        }
        if ((options & MatchPassName) && pass->GetName() != m_passName)
        {
            return false;
        }
        if ((options & MatchPassClass) && !pass->RTTI_IsTypeOf(m_passClassId))
        {
            return false;
        }
        // The mask holds this bit only for a non-null m_ownerPipeline, so a pass that has no
        // pipeline fails here.
        if ((options & MatchOwnerPipeline) && pass->GetRenderPipeline() != m_ownerPipeline)
        {
            return false;
        }
        if (options & MatchOwnerScene)
        {
            const RenderPipeline* pipeline = pass->GetRenderPipeline();
            if (!pipeline || pipeline->GetScene() != m_ownerScene)
            {
                return false;
            }
        }
        if (options & MatchHierarchy)
        {
            // The named ancestors must appear above the pass in this order; other passes may lie between.
            const Pass* current = pass;
            // Names are taken innermost first while climbing. For {"Root", "Shadow"} and a pass at
            // Root/Main/Shadow/Blur, the climb finds Shadow at once, then skips Main to reach
            // Root. Taking the nearest match is enough, as it leaves the most ancestors for the
            // remaining names.
            for (auto name = m_ancestorNames.rbegin(); name != m_ancestorNames.rend(); ++name)
            {
                const Pass* ancestor = current->GetParent();
                while (ancestor && ancestor->GetName() != *name)
                {
                    ancestor = ancestor->GetParent();
                }
                if (!ancestor)
                {
                    return false;
                }
                // The next search starts above this ancestor, so one pass cannot stand for two
                // names: {"Group", "Group"} needs two ancestors of that name.
                current = ancestor;
            }
        }
        return true;
    }
} // namespace VQ::RPI
