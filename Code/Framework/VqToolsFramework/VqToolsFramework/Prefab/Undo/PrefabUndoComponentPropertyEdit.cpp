#include <VqToolsFramework/Prefab/Undo/PrefabUndoComponentPropertyEdit.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUtils.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::Prefab
{
    PrefabUndoComponentPropertyEdit::PrefabUndoComponentPropertyEdit(const VQStd::string& undoOperationName)
        : PrefabUndoBase(undoOperationName)
    {
    }

    void PrefabUndoComponentPropertyEdit::Capture(
        Instance& owningInstance, const VQStd::string& pathToComponentProperty, const PrefabDomValue& afterStateOfComponentProperty, bool updateCache)
    {
        // Its patches hold one edit: a second would be appended to them, and its undo entry would apply to the
        // state after the first edit (a "remove" followed by a "replace" of what was removed fails whole).
        if (m_changed)
        {
            VQ_Assert(false, "PrefabUndoComponentPropertyEdit::Capture - The node holds an edit already; a second capture is refused.");
            return;
        }
        m_templateId = owningInstance.GetTemplateId();
        if (!m_prefabSystemComponentInterface || !m_instanceToTemplateInterface)
        {
            return;
        }
        const PrefabDom& templateDom = m_prefabSystemComponentInterface->FindTemplateDom(m_templateId);
        const PrefabDomPath propertyPath(pathToComponentProperty.c_str(), pathToComponentProperty.size());
        const PrefabDomValue* beforeState = propertyPath.IsValid() ? propertyPath.Get(templateDom) : nullptr;

        // A text that is no path names no place in the template (an empty one names the whole document, which is
        // always there): no patch could apply to it, so nothing is recorded for it.
        if (beforeState)
        {
            PrefabDom difference;
            m_instanceToTemplateInterface->GeneratePatch(difference, *beforeState, afterStateOfComponentProperty);
            m_changed = difference.IsArray() && !difference.Empty();
            if (m_changed)
            {
                PrefabUndoUtils::AppendUpdateValuePatch(m_redoPatch, afterStateOfComponentProperty, pathToComponentProperty, PatchType::Edit);
                PrefabUndoUtils::AppendUpdateValuePatch(m_undoPatch, *beforeState, pathToComponentProperty, PatchType::Edit);
            }
        }
        else if (propertyPath.IsValid() && propertyPath.GetTokenCount() > 0)
        {
            // A template leaves out objects that hold only defaults, and an "add" below a missing
            // object does not apply: the outermost missing step is added whole and removed whole.
            const PrefabUndoUtils::MissingStep step =
                PrefabUndoUtils::FindOutermostMissingStep(templateDom, propertyPath, 0, afterStateOfComponentProperty);
            // A template patch that cannot apply is refused without a word: recorded, the node would claim a change
            // and the cache would take a value the template never holds.
            if (!step.m_addable)
            {
                return;
            }
            m_changed = true;
            PrefabUndoUtils::AppendUpdateValuePatch(m_redoPatch, step.m_value, step.m_path, PatchType::Add);
            PrefabUndoUtils::AppendRemovePatch(m_undoPatch, step.m_path);
        }

        if (m_changed && updateCache)
        {
            if (PrefabDomReference cachedDom = owningInstance.GetCachedInstanceDom())
            {
                PrefabUndoUtils::UpdateValueInPrefabDom(cachedDom, afterStateOfComponentProperty, pathToComponentProperty);
            }
        }
    }

    void PrefabUndoComponentPropertyEdit::Undo()
    {
        if (m_changed && m_instanceToTemplateInterface)
        {
            m_instanceToTemplateInterface->PatchTemplate(m_undoPatch, m_templateId);
        }
    }

    void PrefabUndoComponentPropertyEdit::Redo()
    {
        Redo(std::nullopt);
    }

    void PrefabUndoComponentPropertyEdit::Redo(InstanceOptionalConstReference instanceToExclude)
    {
        if (m_changed && m_instanceToTemplateInterface)
        {
            m_instanceToTemplateInterface->PatchTemplate(m_redoPatch, m_templateId, instanceToExclude);
        }
    }
} // namespace VqToolsFramework::Prefab
