#pragma once
// The two forms of a prefab document. On disk a prefab holds no "Source" of its
// own and each nested instance is only its "Source" and "Patches"; in memory the
// template carries its own relative "Source" and every nested instance expanded.
// These helpers do the document half of moving between the two; loading nested
// prefabs and linking them stays with the caller.

#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework::Prefab
{
    class PrefabSystemComponentInterface;
    class Template;

    //! Not empty, none of > < | " ? * CR LF, and no trailing '/' or '\'. Used for
    //! file paths handed to the loader and for instance aliases, which become
    //! path segments.
    bool IsValidPrefabPath(VQStd::string_view path);

    //! "Prefab_[<fresh entity id>]", for prefabs that exist only in memory.
    VQ::IO::Path GeneratePrefabPath();

    using PrefabFileReadOutcome = VQ::Outcome<PrefabDom, VQStd::string>;

    //! Parses the file text into the template form's top level: "Source" becomes
    //! the given relative path whatever the file said, and a top-level "LinkId"
    //! is dropped. Text that is not a JSON object is refused.
    PrefabFileReadOutcome ReadPrefabFileText(VQStd::string_view text, VQStd::string_view relativeSourcePath);

    struct NestedPrefabReference
    {
        InstanceAlias m_alias;
        VQStd::string m_source;
    };

    //! The nested instances of a file-form document that can be loaded, in
    //! document order. Each one refused (bad alias, missing, empty or invalid
    //! "Source") adds a line to the errors and is left out; the rest still load.
    VQStd::vector<NestedPrefabReference> CollectNestedPrefabs(const PrefabDomValue& prefabDom, VQStd::vector<VQStd::string>& errors);

    //! Collapses every linked nested instance of the template form into its link
    //! document and removes the top-level "Source". Fails, leaving the document
    //! partly collapsed, when a link is missing or invalid or its instance is not
    //! in the document; a caller must then write nothing.
    VQ::Outcome<void, VQStd::string> CollapseToFileForm(
        PrefabDom& prefabDom, const Template& prefabTemplate, PrefabSystemComponentInterface& prefabSystem);
} // namespace VqToolsFramework::Prefab
