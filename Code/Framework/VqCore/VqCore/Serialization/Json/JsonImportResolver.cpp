#include <VqCore/Serialization/Json/JsonImportResolver.h>

#include <VqCore/Serialization/Json/JsonDeepCopy.h>
#include <VqCore/Serialization/Json/JsonImporter.h>
#include <VqCore/Serialization/Json/JsonMerger.h>
#include <VqCore/Serialization/Json/JsonUtils.h>

#include <VqCore/Debug/Report.h>

#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace VQ
{
    using namespace JsonSerializationResult;
    using ImportPathStack = JsonImportResolver::ImportPathStack;

    namespace
    {
        ResultCode Success()
        {
            return ResultCode(Tasks::Import, Outcomes::Success);
        }

        bool IsCatastrophic(ResultCode code)
        {
            return code.GetOutcome() == Outcomes::Catastrophic;
        }

        bool IsContainer(const rapidjson::Value& value)
        {
            return value.IsObject() || value.IsArray();
        }

        VQStd::string_view NameOf(const rapidjson::Value::Member& member)
        {
            return VQStd::string_view(member.name.GetString(), member.name.GetStringLength());
        }

        rapidjson::Value::ConstMemberIterator FindMember(const rapidjson::Value& object, VQStd::string_view name)
        {
            const rapidjson::Value key(rapidjson::StringRef(name.data(), static_cast<rapidjson::SizeType>(name.size())));
            return object.FindMember(key);
        }

        rapidjson::Value::MemberIterator FindMember(rapidjson::Value& object, VQStd::string_view name)
        {
            const rapidjson::Value key(rapidjson::StringRef(name.data(), static_cast<rapidjson::SizeType>(name.size())));
            return object.FindMember(key);
        }

        rapidjson::Pointer PointerOf(const StackedString& element)
        {
            // The root's path is empty and may have no text at all, which the pointer parser cannot take.
            const VQStd::string_view path = element.Get();
            return path.empty() ? rapidjson::Pointer("") : rapidjson::Pointer(path.data(), path.size());
        }

        // Paths are compared in their normal form too: "./a.json" imported from a.json is the same file, and only a
        // cycle ends the nesting.
        bool IsInChain(const ImportPathStack& importPathStack, IO::PathView path)
        {
            const IO::FixedMaxPath normal = path.NormalizedCopy();
            return std::any_of(importPathStack.begin(), importPathStack.end(),
                               [&](const IO::FixedMaxPath& entry) { return entry == path || entry.NormalizedCopy() == normal; });
        }

        // Whether value is already the directive that imports importPath, as restoring puts it back.
        bool IsDirectiveFor(const rapidjson::Value& value, VQStd::string_view importPath)
        {
            if (!value.IsObject())
            {
                return false;
            }
            const auto directive = FindMember(value, JsonImportResolver::ImportDirectiveKey);
            if (directive == value.MemberEnd())
            {
                return false;
            }
            const rapidjson::Value* filename = &directive->value;
            if (filename->IsObject())
            {
                const auto member = FindMember(*filename, "filename");
                filename = member != filename->MemberEnd() ? &member->value : nullptr;
            }
            return filename && filename->IsString() && VQStd::string_view(filename->GetString(), filename->GetStringLength()) == importPath;
        }

        ResultCode ReportNoImporter(const JsonImportSettings& settings, const ImportPathStack& importPathStack, const char* message,
                                    const char* fileFormat, VQStd::string_view element)
        {
            VQStd::string text(message);
            if (!importPathStack.empty())
            {
                text += VQStd::string::format(fileFormat, importPathStack.back().c_str());
            }
            return Result(settings.m_issueCallback, text, Tasks::Import, Outcomes::Skipped, element);
        }

        ResultCode ReportNoFileNamed(const JsonImportSettings& settings, VQStd::string_view element)
        {
            return Result(settings.m_issueCallback,
                          "The import directive names no file: \"$import\" must hold a path, or an object with the path in \"filename\".",
                          Tasks::Import, Outcomes::Catastrophic, element);
        }

        ResultCode ReportCycle(const JsonImportSettings& settings, const VQStd::string& message, VQStd::string_view element)
        {
            return Result(settings.m_issueCallback, message, Tasks::Import, Outcomes::Catastrophic, element);
        }

        //! Files imported one inside the other: each level recurses, and a chain of distinct files has no cycle to stop it.
        constexpr std::size_t MaxImportDepth = 64;

        bool ImportsTooDeep(const JsonImportSettings& settings, const ImportPathStack& importPathStack, IO::PathView importPath,
                            VQStd::string_view element, ResultCode& code)
        {
            if (importPathStack.size() < MaxImportDepth)
            {
                return false;
            }
            const VQStd::string_view path = importPath.Native();
            code = Result(settings.m_issueCallback,
                          VQStd::string::format("\"%.*s\" would nest imports deeper than %zu files.", static_cast<int>(path.size()), path.data(),
                                                MaxImportDepth),
                          Tasks::Import, Outcomes::Catastrophic, element);
            return true;
        }

        // What the imports of one resolution have brought in, as values plus the bytes of their strings and names.
        // A file that imports the next one twice, which imports the one after twice, doubles the document with
        // every file: thirty small files asked for more than a machine holds. Like the size of a read file, the
        // content all imports of one resolution bring is bounded.
        constexpr std::size_t MaxImportedWeight = std::size_t(64) << 20;
        thread_local std::size_t t_importedWeight = 0;
        thread_local std::size_t t_resolutions = 0;

        // Open while a resolution runs on this thread; the outermost one starts the count of imported content.
        class Resolution
        {
        public:
            Resolution()
            {
                if (t_resolutions++ == 0)
                {
                    t_importedWeight = 0;
                }
            }
            ~Resolution() { --t_resolutions; }
            Resolution(const Resolution&) = delete;
            Resolution& operator=(const Resolution&) = delete;
        };

        std::size_t WeightOf(const rapidjson::Value& value)
        {
            std::size_t weight = 0;
            VQStd::vector<const rapidjson::Value*> pending{ &value };
            while (!pending.empty())
            {
                const rapidjson::Value& next = *pending.back();
                pending.pop_back();
                ++weight;
                if (next.IsString())
                {
                    weight += next.GetStringLength();
                }
                else if (next.IsArray())
                {
                    for (const rapidjson::Value& entry : next.GetArray())
                    {
                        pending.push_back(&entry);
                    }
                }
                else if (next.IsObject())
                {
                    for (const auto& member : next.GetObject())
                    {
                        weight += member.name.GetStringLength();
                        pending.push_back(&member.value);
                    }
                }
            }
            return weight;
        }

        bool ImportsTooLarge(const JsonIssueCallback& issueCallback, const rapidjson::Value& imported, IO::PathView importPath,
                             VQStd::string_view element, ResultCode& code)
        {
            t_importedWeight += WeightOf(imported);
            if (t_importedWeight <= MaxImportedWeight)
            {
                return false;
            }
            const VQStd::string_view path = importPath.Native();
            code = Result(issueCallback,
                          VQStd::string::format("\"%.*s\" would bring the content imported into the document past %zu values and bytes.",
                                                static_cast<int>(path.size()), path.data(), MaxImportedWeight),
                          Tasks::Import, Outcomes::Catastrophic, element);
            return true;
        }

        // How many containers deep the walks of this thread stand in the document being built. Each file is read
        // only if it is shallow enough, but a file can hold its import far down, and the next file as well: the
        // resolved document then grows deeper with every file, and the walks, which recurse once per level, ran
        // out of stack. The rest of the JSON code (writing, patching) refuses documents deeper than
        // JsonMerger::MaxNestingDepth, so resolution stops at that depth too.
        thread_local size_t t_walkLevels = 0;

        class WalkLevel
        {
        public:
            WalkLevel() { ++t_walkLevels; }
            ~WalkLevel() { --t_walkLevels; }
            WalkLevel(const WalkLevel&) = delete;
            WalkLevel& operator=(const WalkLevel&) = delete;
        };

        // A nested walk starts at the value the outer walk already counted.
        class SameLevel
        {
        public:
            SameLevel() { --t_walkLevels; }
            ~SameLevel() { ++t_walkLevels; }
            SameLevel(const SameLevel&) = delete;
            SameLevel& operator=(const SameLevel&) = delete;
        };

        bool NestedTooDeeply(const JsonImportSettings& settings, VQStd::string_view element, ResultCode& code)
        {
            // The root is the first level; a value at depth MaxNestingDepth below it is still allowed.
            if (t_walkLevels <= JsonMerger::MaxNestingDepth + 1)
            {
                return false;
            }
            code = Result(settings.m_issueCallback,
                          VQStd::string::format("The imported content is nested too deeply: the resolved document would be more than %zu levels deep.",
                                                JsonMerger::MaxNestingDepth),
                          Tasks::Import, Outcomes::Catastrophic, element);
            return true;
        }

        // The settings of a walk over imported content: directives in there are never recorded, so that restoring
        // works on the outermost directives only.
        JsonImportSettings NestedSettings(const JsonImportSettings& settings, JsonImportTracking trackingFlags)
        {
            JsonImportSettings nested;
            nested.m_issueCallback = settings.m_issueCallback;
            nested.m_jsonImporter = settings.m_jsonImporter;
            nested.m_trackingFlags = trackingFlags;
            nested.m_resolveNested = true;
            return nested;
        }

        void Record(JsonImportSettings& settings, const StackedString& element, const IO::FixedMaxPath& importPath,
                    const IO::FixedMaxPath& resolvedPath)
        {
            if (HasTracking(settings.m_trackingFlags, JsonImportTracking::ImportDirectives))
            {
                settings.m_jsonImporter->AddImportDirective(PointerOf(element), IO::Path(IO::PathView(importPath)), IO::Path(IO::PathView(resolvedPath)));
            }
            if (HasTracking(settings.m_trackingFlags, JsonImportTracking::ImportedFiles))
            {
                settings.m_jsonImporter->AddImportedFile(IO::Path(IO::PathView(resolvedPath)));
            }
        }

        // The import steps hold two fixed paths (2 KiB) on the stack: kept out of line, so that the walks, which
        // recurse once per level of the document, do not carry them in every frame.
        [[gnu::noinline]] ResultCode ReplaceByImport(rapidjson::Value& holder, const rapidjson::Value& directive, rapidjson::Document::AllocatorType& allocator,
                                   ImportPathStack& importPathStack, JsonImportSettings& settings, StackedString& element)
        {
            const auto [resolvedPath, importPath] = JsonImportResolver::GetImportPaths(directive, importPathStack);
            if (importPath.empty())
            {
                return ReportNoFileNamed(settings, element);
            }
            BaseJsonImporter& importer = *settings.m_jsonImporter;
            rapidjson::Value patch;
            // Afterwards holder is the imported document and directive, which lived in it, is gone.
            const ResultCode imported = importer.ResolveImport(&holder, patch, directive, resolvedPath, allocator, settings);
            if (IsCatastrophic(imported))
            {
                return imported;
            }
            if (imported.GetOutcome() != Outcomes::Success)
            {
                // Nothing was imported and the callback let the walk go on: the directive stays as written.
                return Success();
            }
            if (ResultCode tooLarge = Success(); ImportsTooLarge(settings.m_issueCallback, holder, resolvedPath, element, tooLarge))
            {
                return tooLarge;
            }
            Record(settings, element, importPath, resolvedPath);
            if (settings.m_resolveNested)
            {
                const ResultCode nested = JsonImportResolver::ResolveNestedImports(holder, allocator, importPathStack, settings, resolvedPath, element);
                if (IsCatastrophic(nested))
                {
                    return nested;
                }
            }
            importer.ApplyPatch(holder, patch, allocator);
            return Success();
        }

        [[gnu::noinline]] ResultCode StoreDirective(const rapidjson::Value& holder, const rapidjson::Value& directive, ImportPathStack& importPathStack,
                                  JsonImportSettings& settings, StackedString& element)
        {
            const auto [resolvedPath, importPath] = JsonImportResolver::GetImportPaths(directive, importPathStack);
            if (importPath.empty())
            {
                return ReportNoFileNamed(settings, element);
            }
            if (HasTracking(settings.m_trackingFlags, JsonImportTracking::ImportDirectives))
            {
                settings.m_jsonImporter->AddImportDirective(PointerOf(element), IO::Path(IO::PathView(importPath)), IO::Path(IO::PathView(resolvedPath)));
            }
            if (HasTracking(settings.m_trackingFlags, JsonImportTracking::ImportedFiles))
            {
                settings.m_jsonImporter->StoreImport(resolvedPath);
            }
            if (settings.m_resolveNested)
            {
                const ResultCode nested = JsonImportResolver::StoreNestedImports(holder, importPathStack, settings, resolvedPath, element);
                if (IsCatastrophic(nested))
                {
                    return nested;
                }
            }
            return Success();
        }
    } // namespace

    namespace
    {
        ResultCode MergeImportInOrder(rapidjson::Value& built, rapidjson::Document::AllocatorType& allocator, const rapidjson::Value& directive,
                                      ImportPathStack& importPathStack, JsonImportSettings& settings, StackedString& element);
    } // namespace

    ResultCode JsonImportResolver::ResolveImports(rapidjson::Value& jsonDoc, Allocator& allocator, ImportPathStack& importPathStack,
                                                  JsonImportSettings& settings, StackedString& element)
    {
        if (!settings.m_jsonImporter)
        {
            return ReportNoImporter(settings, importPathStack, "Json Importer is nullptr for ResolveImports.",
                                    " Skipping resolving imports for file '%s'.", element);
        }
        const Resolution resolution;
        const WalkLevel level;
        if (IsContainer(jsonDoc))
        {
            if (ResultCode tooDeep = Success(); NestedTooDeeply(settings, element, tooDeep))
            {
                return tooDeep;
            }
        }
        if (jsonDoc.IsArray())
        {
            for (rapidjson::SizeType index = 0; index < jsonDoc.Size(); ++index)
            {
                rapidjson::Value& entry = jsonDoc[index];
                if (IsContainer(entry))
                {
                    const ScopedStackedString scope(element, index);
                    const ResultCode code = ResolveImports(entry, allocator, importPathStack, settings, element);
                    if (IsCatastrophic(code))
                    {
                        return code;
                    }
                }
            }
        }
        else if (jsonDoc.IsObject())
        {
            // The object holding a directive is replaced as a whole, so its other members are never part of the
            // result: walking them would only read files and record directives for places that no longer exist.
            const auto directive = FindMember(jsonDoc, ImportDirectiveKey);
            if (directive != jsonDoc.MemberEnd())
            {
                return ReplaceByImport(jsonDoc, directive->value, allocator, importPathStack, settings, element);
            }
            for (auto member = jsonDoc.MemberBegin(); member != jsonDoc.MemberEnd(); ++member)
            {
                if (IsContainer(member->value))
                {
                    const ScopedStackedString scope(element, NameOf(*member));
                    const ResultCode code = ResolveImports(member->value, allocator, importPathStack, settings, element);
                    if (IsCatastrophic(code))
                    {
                        return code;
                    }
                }
            }
        }
        return Success();
    }

    ResultCode JsonImportResolver::ResolveNestedImports(rapidjson::Value& jsonDoc, Allocator& allocator, ImportPathStack& importPathStack,
                                                        JsonImportSettings& settings, const IO::FixedMaxPath& importPath, StackedString& element)
    {
        if (IsInChain(importPathStack, importPath))
        {
            return ReportCycle(settings,
                               VQStd::string::format("'%s' was already imported in this chain. This indicates a cyclic dependency.", importPath.c_str()),
                               element);
        }
        if (ResultCode tooDeep = Success(); ImportsTooDeep(settings, importPathStack, importPath, element, tooDeep))
        {
            return tooDeep;
        }
        importPathStack.push_back(importPath);
        JsonImportSettings nested = NestedSettings(settings, JsonImportTracking::ImportedFiles);
        StackedString nestedElement(StackedString::Format::JsonPointer);
        const SameLevel sameLevel;
        const ResultCode code = ResolveImports(jsonDoc, allocator, importPathStack, nested, nestedElement);
        importPathStack.pop_back();
        return IsCatastrophic(code) ? code : Success();
    }

    ResultCode JsonImportResolver::ResolveImportsInOrder(rapidjson::Value& output, Allocator& allocator, const rapidjson::Value& source,
                                                         ImportPathStack& importPathStack, JsonImportSettings& settings, StackedString& element)
    {
        if (!settings.m_jsonImporter)
        {
            return ReportNoImporter(settings, importPathStack, "Json Importer is nullptr for ResolveImportsInOrder.",
                                    " Cannot resolve imports in field order for file \"%s\".", element);
        }
        const Resolution resolution;
        if (!IsContainer(source))
        {
            if (&output != &source)
            {
                JsonDeepCopy(output, source, allocator);
            }
            return Success();
        }

        const WalkLevel level;
        if (ResultCode tooDeep = Success(); NestedTooDeeply(settings, element, tooDeep))
        {
            return tooDeep;
        }
        // Built aside: source may be output itself, and a failed walk leaves output as it was.
        rapidjson::Value built(source.IsObject() ? rapidjson::kObjectType : rapidjson::kArrayType);
        ResultCode running = Success();
        if (source.IsObject())
        {
            for (auto member = source.MemberBegin(); member != source.MemberEnd(); ++member)
            {
                const VQStd::string_view key = NameOf(*member);
                if (key != ImportDirectiveKey)
                {
                    const ResultCode field = PatchField(built, allocator, source, key, member->value, importPathStack, settings, element);
                    if (IsCatastrophic(field))
                    {
                        return field;
                    }
                    running.Combine(field);
                    continue;
                }
                const ResultCode merged = MergeImportInOrder(built, allocator, member->value, importPathStack, settings, element);
                if (IsCatastrophic(merged))
                {
                    return merged;
                }
            }
        }
        else
        {
            for (rapidjson::SizeType index = 0; index < source.Size(); ++index)
            {
                char key[16];
                const int length = snprintf(key, sizeof(key), "%u", static_cast<unsigned>(index));
                const ResultCode field = PatchField(built, allocator, source, VQStd::string_view(key, static_cast<size_t>(length)), source[index],
                                                    importPathStack, settings, element);
                if (IsCatastrophic(field))
                {
                    return field;
                }
                running.Combine(field);
            }
        }

        if (running.GetProcessing() >= Processing::Altered)
        {
            return running;
        }
        output = std::move(built);
        return Success();
    }

    ResultCode JsonImportResolver::ResolveNestedImportsInOrder(rapidjson::Value& output, Allocator& allocator, const rapidjson::Value& source,
                                                               ImportPathStack& importPathStack, JsonImportSettings& settings, StackedString& element,
                                                               IO::PathView importPath)
    {
        if (IsInChain(importPathStack, importPath))
        {
            const VQStd::string_view path = importPath.Native();
            return ReportCycle(settings,
                               VQStd::string::format("\"%.*s\" was already imported in this chain. This indicates a cyclic dependency.",
                                                     static_cast<int>(path.size()), path.data()),
                               element);
        }
        if (ResultCode tooDeep = Success(); ImportsTooDeep(settings, importPathStack, importPath, element, tooDeep))
        {
            return tooDeep;
        }
        importPathStack.push_back(IO::FixedMaxPath(importPath));
        JsonImportSettings nested = NestedSettings(settings, JsonImportTracking::ImportedFiles);
        StackedString nestedElement(StackedString::Format::JsonPointer);
        const SameLevel sameLevel;
        const ResultCode code = ResolveImportsInOrder(output, allocator, source, importPathStack, nested, nestedElement);
        importPathStack.pop_back();
        return IsCatastrophic(code) ? code : Success();
    }

    namespace
    {
        // One "$import" of the field-order walk, out of line for the same reason as ReplaceByImport. Only a
        // catastrophic code stops the walk.
        [[gnu::noinline]] ResultCode MergeImportInOrder(rapidjson::Value& built, rapidjson::Document::AllocatorType& allocator,
                                                        const rapidjson::Value& directive, ImportPathStack& importPathStack,
                                                        JsonImportSettings& settings, StackedString& element)
        {
            const auto [resolvedPath, importPath] = JsonImportResolver::GetImportPaths(directive, importPathStack);
            if (importPath.empty())
            {
                return ReportNoFileNamed(settings, element);
            }
            const ResultCode merged =
                JsonImportResolver::LoadAndMergeImportFile(built, allocator, directive, resolvedPath, element, settings.m_issueCallback);
            if (IsCatastrophic(merged))
            {
                return merged;
            }
            Record(settings, element, importPath, resolvedPath);
            if (settings.m_resolveNested)
            {
                // The merged content is walked again with the imported file innermost, which resolves the
                // directives that file brought along relative to its own directory.
                const ResultCode nested =
                    JsonImportResolver::ResolveNestedImportsInOrder(built, allocator, built, importPathStack, settings, element, resolvedPath);
                if (IsCatastrophic(nested))
                {
                    return nested;
                }
            }
            return Success();
        }
    } // namespace

    VQStd::pair<IO::FixedMaxPath, IO::FixedMaxPath> JsonImportResolver::GetImportPaths(const rapidjson::Value& importDirective,
                                                                                       const ImportPathStack& importPathStack)
    {
        const rapidjson::Value* filename = &importDirective;
        if (importDirective.IsObject())
        {
            const auto member = FindMember(importDirective, "filename");
            filename = member != importDirective.MemberEnd() ? &member->value : nullptr;
        }
        if (!filename || !filename->IsString() || filename->GetStringLength() == 0)
        {
            return {};
        }
        // A text longer than a fixed path trips the fixed string's capacity check and leaves the path empty.
        const IO::FixedMaxPath written(VQStd::string_view(filename->GetString(), filename->GetStringLength()));
        IO::FixedMaxPath importPath = JsonImportInternal::ReplaceAliases(written);
        VQ_Assert(!importPathStack.empty(), "The import path stack needs the file being resolved.");
        IO::FixedMaxPath resolvedPath(importPathStack.empty() ? IO::PathView() : importPathStack.back().ParentPath());
        resolvedPath /= importPath;
        return {std::move(resolvedPath), std::move(importPath)};
    }

    ResultCode JsonImportResolver::PatchField(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& source, VQStd::string_view key,
                                              const rapidjson::Value& field, ImportPathStack& importPathStack, JsonImportSettings& settings,
                                              StackedString& element)
    {
        // An imported file can turn the container being built into another kind; what follows the directive then
        // overrides that, as a merge patch of an object does with a value that is not one.
        if (source.IsObject() && !target.IsObject())
        {
            target.SetObject();
        }
        else if (source.IsArray() && !target.IsArray())
        {
            target.SetArray();
        }
        const auto copyOfKey = [&] { return rapidjson::Value(key.data(), static_cast<rapidjson::SizeType>(key.size()), allocator); };

        rapidjson::Value* existing = nullptr;
        if (target.IsObject())
        {
            const auto member = FindMember(target, key);
            existing = member != target.MemberEnd() ? &member->value : nullptr;
        }
        if (!IsContainer(field))
        {
            if (existing)
            {
                JsonDeepCopy(*existing, field, allocator);
            }
            else if (source.IsObject())
            {
                target.AddMember(copyOfKey(), JsonDeepCopy(field, allocator), allocator);
            }
            else
            {
                target.PushBack(JsonDeepCopy(field, allocator), allocator);
            }
            return Success();
        }
        if (!existing)
        {
            rapidjson::Value fresh(field.IsObject() ? rapidjson::kObjectType : rapidjson::kArrayType);
            if (source.IsObject())
            {
                target.AddMember(copyOfKey(), fresh, allocator);
                existing = &(target.MemberEnd() - 1)->value;
            }
            else
            {
                target.PushBack(fresh, allocator);
                existing = &target[target.Size() - 1];
            }
        }
        // An earlier value of the member, say from an import before it, is replaced, not merged.
        ResultCode result = Success();
        return result.Combine(ResolveImportsInOrder(*existing, allocator, field, importPathStack, settings, element));
    }

    ResultCode JsonImportResolver::LoadAndMergeImportFile(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& importDirective,
                                                          IO::PathView importPath, const StackedString& element,
                                                          const JsonIssueCallback& issueCallback)
    {
        // Called on its own, the merge is a resolution of its own: without one, what it brought would count
        // against every later import on this thread, until all of them were refused.
        const Resolution resolution;
        const VQStd::string_view path = importPath.Native();
        const int pathLength = static_cast<int>(path.size());
        const JsonSerializationUtils::ReadOutcome read = JsonSerializationUtils::ReadJsonFile(path, std::numeric_limits<size_t>::max());
        if (!read)
        {
            return Result(issueCallback,
                          VQStd::string::format("Failed to import file \"%.*s\". Reason: \"%s\"", pathLength, path.data(), read.GetError().c_str()),
                          Tasks::Import, Outcomes::Catastrophic, element);
        }

        JsonApplyPatchSettings patchSettings{issueCallback};
        if (ResultCode tooLarge = Success(); ImportsTooLarge(issueCallback, read.GetValue(), importPath, element, tooLarge))
        {
            return tooLarge;
        }
        const rapidjson::Value* imported = &read.GetValue();
        rapidjson::Document patched;
        if (importDirective.IsObject())
        {
            const auto patch = FindMember(importDirective, "patch");
            if (patch != importDirective.MemberEnd())
            {
                JsonSerialization::ApplyPatch(patched, patched.GetAllocator(), *imported, patch->value, JsonMergeApproach::JsonMergePatch, patchSettings);
                imported = &patched;
            }
        }

        const IO::PathView extension = importPath.Extension();
        const JsonMergeApproach approach = extension == IO::PathView(".jsonpatch") || extension == IO::PathView(".setregpatch")
            ? JsonMergeApproach::JsonPatch
            : JsonMergeApproach::JsonMergePatch;
        const ResultCode merged = JsonSerialization::ApplyPatch(target, allocator, *imported, approach, patchSettings);
        const VQStd::string message = merged.GetProcessing() >= Processing::Altered
            ? VQStd::string::format("Patching the imported JSON file \"%.*s\" into the target JSON document has failed.", pathLength, path.data())
            : VQStd::string::format("Successfully merged imported JSON file \"%.*s into the target JSON document\".", pathLength, path.data());
        return Result(issueCallback, message, merged, element);
    }

    ResultCode JsonImportResolver::StoreImports(const rapidjson::Value& jsonDoc, ImportPathStack& importPathStack, JsonImportSettings& settings,
                                                StackedString& element)
    {
        if (!settings.m_jsonImporter)
        {
            return ReportNoImporter(settings, importPathStack, "Json Importer is nullptr for StoreImports.", " Skipping storing imports for file '%s'.",
                                    element);
        }
        if (jsonDoc.IsArray())
        {
            for (rapidjson::SizeType index = 0; index < jsonDoc.Size(); ++index)
            {
                const rapidjson::Value& entry = jsonDoc[index];
                if (IsContainer(entry))
                {
                    const ScopedStackedString scope(element, index);
                    const ResultCode code = StoreImports(entry, importPathStack, settings, element);
                    if (IsCatastrophic(code))
                    {
                        return code;
                    }
                }
            }
        }
        else if (jsonDoc.IsObject())
        {
            // As in ResolveImports: an object holding a directive resolves to the imported document alone.
            const auto directive = FindMember(jsonDoc, ImportDirectiveKey);
            if (directive != jsonDoc.MemberEnd())
            {
                return StoreDirective(jsonDoc, directive->value, importPathStack, settings, element);
            }
            for (auto member = jsonDoc.MemberBegin(); member != jsonDoc.MemberEnd(); ++member)
            {
                if (IsContainer(member->value))
                {
                    const ScopedStackedString scope(element, NameOf(*member));
                    const ResultCode code = StoreImports(member->value, importPathStack, settings, element);
                    if (IsCatastrophic(code))
                    {
                        return code;
                    }
                }
            }
        }
        return Success();
    }

    ResultCode JsonImportResolver::StoreNestedImports(const rapidjson::Value& jsonDoc, ImportPathStack& importPathStack, JsonImportSettings& settings,
                                                      const IO::FixedMaxPath& importPath, StackedString& element)
    {
        // The directives inside the imported file are in that file, which recording does not read; walking jsonDoc
        // again would only meet the same directive once more, read relative to the wrong directory. What remains
        // to check is the chain: a document importing its own file.
        VQ_UNUSED(jsonDoc);
        if (IsInChain(importPathStack, importPath))
        {
            return ReportCycle(settings,
                               VQStd::string::format("'%s' was already imported in this chain. This indicates a cyclic dependency.", importPath.c_str()),
                               element);
        }
        return Success();
    }

    ResultCode JsonImportResolver::RestoreImports(rapidjson::Value& jsonDoc, Allocator& allocator, JsonImportSettings& settings)
    {
        if (!settings.m_jsonImporter)
        {
            return Result(settings.m_issueCallback, "Json Importer is nullptr for RestoreImports.", Tasks::Import, Outcomes::Skipped, "");
        }
        if (!IsContainer(jsonDoc))
        {
            return Success();
        }
        BaseJsonImporter& importer = *settings.m_jsonImporter;
        // Resolving below must not record: the list of directives is walked meanwhile.
        JsonImportSettings resolving = settings;
        resolving.m_trackingFlags = JsonImportTracking::None;
        for (size_t index = 0; index < importer.GetImportDirectives().size(); ++index)
        {
            // A copy: a derived importer may still record while it resolves, which would move the list.
            const JsonImportDirective directive = importer.GetImportDirectives()[index];
            rapidjson::Value* current = directive.m_jsonPointer.Get(jsonDoc);
            if (!current)
            {
                // The document was edited so that the place is gone: there is nothing left to put the directive on.
                rapidjson::StringBuffer pointerText;
                directive.m_jsonPointer.Stringify(pointerText);
                Result(settings.m_issueCallback,
                       VQStd::string::format("The import of '%s' was not restored: its place is no longer in the document.", directive.m_importPath.c_str()),
                       Tasks::Import, Outcomes::Skipped, VQStd::string_view(pointerText.GetString(), pointerText.GetSize()));
                continue;
            }

            const VQStd::string_view importPath = directive.m_importPath.Native();
            if (IsDirectiveFor(*current, importPath))
            {
                // Restored before (the records outlive a restore): a patch made against the directive itself would
                // nest the directive inside its own patch.
                continue;
            }
            rapidjson::Value imported(rapidjson::kObjectType);
            imported.AddMember(rapidjson::StringRef(ImportDirectiveKey.data(), ImportDirectiveKey.size()),
                               rapidjson::Value(importPath.data(), static_cast<rapidjson::SizeType>(importPath.size()), allocator), allocator);
            const ResultCode code = JsonSerialization::ResolveImports(imported, allocator, resolving);
            if (IsCatastrophic(code))
            {
                return code;
            }
            rapidjson::Value patch;
            importer.CreatePatch(patch, imported, *current, allocator);
            importer.RestoreImport(current, patch, allocator, directive.m_importPath);
        }
        return Success();
    }
} // namespace VQ
