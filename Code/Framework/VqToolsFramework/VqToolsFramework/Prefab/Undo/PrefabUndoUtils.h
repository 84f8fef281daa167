#pragma once
// Building prefab patch documents entry by entry, and mirroring an edit in an
// instance's cached document so that the next reload of the instance from its
// template finds nothing left to change. Every patch entry is an object with
// "op", "path" and, for "add" and "replace", "value", in that order, all
// copied into the patch document's own allocator.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverrideTypes.h>
#include <VqToolsFramework/Prefab/PrefabDomTypes.h>

#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VqToolsFramework::Prefab
{
    class Link;
    class PrefabSystemComponentInterface;

    namespace PrefabUndoUtils
    {
        // The patches must be an array; anything else is asserted.
        void AppendAddEntityPatch(PrefabDom& patches, const PrefabDomValue& entityDom, const VQStd::string& entityAliasPath);
        //! "add" for Add, "replace" for Edit; another type is asserted and the entry gets no "op".
        void AppendUpdateValuePatch(PrefabDom& patches, const PrefabDomValue& domValue, const VQStd::string& path, PatchType patchType);
        void AppendRemovePatch(PrefabDom& patches, const VQStd::string& path);
        //! The entries from the initial to the end state, each path behind the
        //! given one; nothing is appended when the states are equal.
        void GenerateAndAppendPatch(PrefabDom& patches, const PrefabDomValue& initialState, const PrefabDomValue& endState,
            const VQStd::string& pathToPrepend);

        // The document must be present; an empty path changes nothing.
        void UpdateEntityInPrefabDom(PrefabDomReference prefabDom, const PrefabDomValue& entityDom, const VQStd::string& entityAliasPath);
        //! Creates missing parents on the way, and replaces what was at the path.
        void UpdateValueInPrefabDom(PrefabDomReference prefabDom, const PrefabDomValue& domValue, const VQStd::string& path);
        void RemoveValueInPrefabDom(PrefabDomReference prefabDom, const VQStd::string& path);

        //! An "add" does not apply below an object the document lacks (a template leaves out what
        //! holds only defaults). The outermost step of the path that `dom` lacks, and the value to
        //! add there: the given value inside the objects (or arrays) still missing, shaped as
        //! UpdateValueInPrefabDom creates them. The first `fixedSteps` steps of the path lead to the
        //! patched document within `dom` and are left out of the returned path. The path must be
        //! valid, longer than `fixedSteps`, and name nothing in `dom`.
        struct MissingStep
        {
            VQStd::string m_path;
            PrefabDom m_value;
            //! Whether an "add" of the step applies: its parent is an object, or a list the step's index
            //! extends. Below a text, a number or past a list's end there is no place to add to.
            bool m_addable = false;
        };
        MissingStep FindOutermostMissingStep(
            const PrefabDomValue& dom, const PrefabDomPath& path, std::size_t fixedSteps, const PrefabDomValue& value);

        //! After a change of a link's overrides: the linked instance's document
        //! in the target template is rebuilt, the target marked changed and
        //! propagated to its instances but the one left out.
        void FinishLinkOverridesEdit(Link& link, PrefabSystemComponentInterface& prefabSystem,
            InstanceOptionalConstReference instanceToExclude = std::nullopt);
    } // namespace PrefabUndoUtils
} // namespace VqToolsFramework::Prefab
