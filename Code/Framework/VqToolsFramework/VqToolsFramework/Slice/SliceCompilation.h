#pragma once
// Compiles an editor slice into a runtime slice for a set of platforms: every
// entity keeps only runtime components (clones, what editor components build,
// or what a class's custom export callback hands over), components the
// platforms exclude are dropped, editor-only entities are removed after their
// handler repaired what hung on them, entities are ordered parents first, and
// every component's requirements are validated. The entry point of a slice
// builder outside this framework. The first failure ends the compilation with
// its text; the source slice is left as it was apart from initialising
// entities that were only constructed.

#include <VqToolsFramework/Slice/EditorOnlyEntityHandlers.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/Slice/SliceAsset.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class SerializeContext;
    using PlatformTagSet = VQStd::unordered_set<Crc32>;
}

namespace VqToolsFramework
{
    using EditorOnlyEntityHandlers = VQStd::vector<EditorOnlyEntityHandler*>;
    using SliceCompilationResult = VQ::Outcome<VQ::Data::Asset<VQ::SliceAsset>, VQStd::string>;

    //! Null handlers are skipped; the first that claims one of the entities handles the editor-only ones.
    SliceCompilationResult CompileEditorSlice(const VQ::Data::Asset<VQ::SliceAsset>& sourceSliceAsset, const VQ::PlatformTagSet& platformTags,
        VQ::SerializeContext& serializeContext, const EditorOnlyEntityHandlers& editorOnlyEntityHandlers);
} // namespace VqToolsFramework
