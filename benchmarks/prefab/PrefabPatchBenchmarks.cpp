// Prefab patches beside nlohmann's JSON Patch, in the same run and in turn, on
// templates of 10^2, 10^3 and 10^4 entities. Each patch renames every entity
// and changes one number in its transform (two operations an entity), as an
// edit of many selected entities sends to their template:
// - a template alone: the instance-to-template propagator's PatchTemplate
//   beside nlohmann's patch (which copies the document first) and its
//   patch_inplace;
// - a template nested two deep (C holds B, B holds A): PatchTemplate on A,
//   whose change climbs to B and C, beside patch_inplace on A followed by
//   copying A into B's nested instance and B into C's, as a program that
//   kept the three documents by hand would;
// - the core runtime's document patch (VQ::Dom::Patch) on the same document
//   and operations, beside both.
// Both sides must give the same documents: the program exits non-zero if not.

#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>

#include <VqCore/DOM/Backends/JSON/JsonBackend.h>
#include <VqCore/DOM/DomPatch.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <support/PairedTable.h>

#include <nlohmann/json.hpp>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::Prefab;

    std::string EntityAlias(std::size_t index) { return "Entity_[" + std::to_string(1000 + index) + "]"; }

    nlohmann::json TemplateJson(const std::string& source, std::size_t entities)
    {
        nlohmann::json document = { { "Source", source },
            { "ContainerEntity", { { "Id", "ContainerEntity" }, { "Name", source } } },
            { "Entities", nlohmann::json::object() },
            { "Instances", nlohmann::json::object() } };
        for (std::size_t index = 0; index < entities; ++index)
        {
            const std::string alias = EntityAlias(index);
            document["Entities"][alias] = { { "Id", alias },
                { "Name", "part " + std::to_string(index) },
                { "Components",
                    { { "Transform",
                        { { "$type", "TransformComponent" },
                            { "Id", 7000 + index },
                            { "Parent", "ContainerEntity" },
                            { "Translate", { 0.5 * double(index), 1.0, 2.0 } },
                            { "Scale", 1.0 } } } } } };
        }
        return document;
    }

    nlohmann::json EditOfEveryEntity(std::size_t entities)
    {
        nlohmann::json patch = nlohmann::json::array();
        for (std::size_t index = 0; index < entities; ++index)
        {
            const std::string entity = "/Entities/" + EntityAlias(index);
            patch.push_back({ { "op", "replace" }, { "path", entity + "/Name" }, { "value", "renamed " + std::to_string(index) } });
            patch.push_back({ { "op", "replace" }, { "path", entity + "/Components/Transform/Scale" }, { "value", 2.5 } });
        }
        return patch;
    }

    PrefabDom ToPrefabDom(const nlohmann::json& json)
    {
        PrefabDom dom;
        dom.Parse(json.dump().c_str());
        return dom;
    }

    nlohmann::json ToJson(const rapidjson::Value& value)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        return nlohmann::json::parse(buffer.GetString());
    }

    VQ::Dom::Value ToDomValue(const nlohmann::json& json)
    {
        VQ::Dom::JsonBackend<> backend;
        return VQ::Dom::Utils::SerializedStringToValue(backend, json.dump(), VQ::Dom::Lifetime::Temporary).GetValue();
    }

    nlohmann::json DomValueToJson(const VQ::Dom::Value& value)
    {
        VQ::Dom::JsonBackend<> backend;
        VQStd::string text;
        VQ::Dom::Utils::ValueToSerializedString(backend, value, text);
        return nlohmann::json::parse(std::string(text.data(), text.size()));
    }

    //! What the instance DOMs of a nested template hold beside their source's document.
    nlohmann::json WithoutLinkFields(nlohmann::json instance)
    {
        instance.erase("LinkId");
        instance.erase("Source");
        return instance;
    }

    //! A nesting template's copy of its source: everything but the source's own "Source".
    void CopyIntoNestedInstance(const nlohmann::json& source, nlohmann::json& instance)
    {
        for (const auto& [key, value] : source.items())
        {
            if (key != "Source")
            {
                instance[key] = value;
            }
        }
    }

    bool Report(bool same, const char* what, std::size_t entities)
    {
        if (!same)
        {
            std::fprintf(stderr, "%s differs from the peer's at %zu entities\n", what, entities);
        }
        return same;
    }

    //! The prefab system as the editor runs it, with the settings it reads on activation.
    struct PrefabWorld
    {
        PrefabWorld()
        {
            VQ::Interface<VQ::SettingsRegistryInterface>::Register(&m_settings);
            // The loader resolves template paths against a project; nothing here is read from or written to it.
            m_settings.Set("/ZENO/Runtime/FilePaths/SourceProjectPath", VQStd::string_view("/tmp"));
            m_system.Activate();
        }
        ~PrefabWorld()
        {
            m_system.RemoveAllTemplates();
            m_system.Deactivate();
            VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&m_settings);
        }
        PrefabWorld(const PrefabWorld&) = delete;
        PrefabWorld& operator=(const PrefabWorld&) = delete;

        VQ::SettingsRegistryImpl m_settings;
        PrefabSystemComponent m_system;
    };

    //! One size: every table's rows for it; false when a result differs from its peer's.
    bool MeasureSize(std::size_t entities, std::vector<VqBenchmark::PairedRow>& rows)
    {
        const int rounds = entities >= 10000 ? 5 : 9;
        const nlohmann::json original = TemplateJson("a.prefab", entities);
        const nlohmann::json patch = EditOfEveryEntity(entities);
        const nlohmann::json expected = original.patch(patch);
        const PrefabDom originalDom = ToPrefabDom(original);
        const PrefabDom patchDom = ToPrefabDom(patch);
        bool same = true;

        PrefabWorld world;
        PrefabSystemComponent& system = world.m_system;
        InstanceToTemplateInterface* propagator = VQ::Interface<InstanceToTemplateInterface>::Get();
        if (!propagator)
        {
            std::fprintf(stderr, "no instance-to-template propagator\n");
            return false;
        }

        // A template alone.
        {
            const TemplateId alone = system.AddTemplate(VQ::IO::Path("alone.prefab"), ToPrefabDom(original));
            PrefabDom ourPatch;
            nlohmann::json copied;
            nlohmann::json inPlace;
            const auto prepare = [&]()
            {
                PrefabDom& dom = system.FindTemplateDom(alone);
                dom.CopyFrom(originalDom, dom.GetAllocator());
                ourPatch.CopyFrom(patchDom, ourPatch.GetAllocator());
                inPlace = original;
            };
            const auto ours = [&]() { propagator->PatchTemplate(ourPatch, alone); };
            rows.push_back(VqBenchmark::TimeInTurn("template alone", double(entities), rounds, prepare,
                { ours, [&]() { copied = original.patch(patch); }, [&]() { inPlace.patch_inplace(patch); } }));
            VqBenchmark::RunOnceMore(prepare, ours);
            inPlace.patch_inplace(patch);
            same &= Report(ToJson(system.FindTemplateDom(alone)) == expected && copied == expected && inPlace == expected,
                "the template patched alone", entities);
        }

        // A template nested two deep: its change climbs the chain.
        {
            const TemplateId a = system.AddTemplate(VQ::IO::Path("a.prefab"), ToPrefabDom(original));
            const TemplateId b = system.AddTemplate(VQ::IO::Path("b.prefab"), ToPrefabDom(TemplateJson("b.prefab", 0)));
            const TemplateId c = system.AddTemplate(VQ::IO::Path("c.prefab"), ToPrefabDom(TemplateJson("c.prefab", 0)));
            system.CreateLink(b, a, "InB", std::nullopt);
            system.CreateLink(c, b, "InC", std::nullopt);
            PrefabDom bBefore;
            bBefore.CopyFrom(system.FindTemplateDom(b), bBefore.GetAllocator());
            PrefabDom cBefore;
            cBefore.CopyFrom(system.FindTemplateDom(c), cBefore.GetAllocator());
            const nlohmann::json bOriginal = ToJson(bBefore);
            const nlohmann::json cOriginal = ToJson(cBefore);

            PrefabDom ourPatch;
            nlohmann::json aByHand;
            nlohmann::json bByHand;
            nlohmann::json cByHand;
            const auto prepare = [&]()
            {
                for (const auto& [id, dom] : { std::pair<TemplateId, const PrefabDom*>{ a, &originalDom }, { b, &bBefore }, { c, &cBefore } })
                {
                    PrefabDom& target = system.FindTemplateDom(id);
                    target.CopyFrom(*dom, target.GetAllocator());
                }
                ourPatch.CopyFrom(patchDom, ourPatch.GetAllocator());
                aByHand = original;
                bByHand = bOriginal;
                cByHand = cOriginal;
            };
            const auto ours = [&]() { propagator->PatchTemplate(ourPatch, a); };
            const auto byHand = [&]()
            {
                aByHand.patch_inplace(patch);
                CopyIntoNestedInstance(aByHand, bByHand["Instances"]["InB"]);
                CopyIntoNestedInstance(bByHand, cByHand["Instances"]["InC"]);
            };
            rows.push_back(VqBenchmark::TimeInTurn("nested two deep", double(entities), rounds, prepare, { ours, byHand }));
            VqBenchmark::RunOnceMore(prepare, ours);
            byHand();
            const nlohmann::json ourC = ToJson(system.FindTemplateDom(c));
            same &= Report(ToJson(system.FindTemplateDom(a)) == expected && ourC == cByHand &&
                    WithoutLinkFields(ourC["Instances"]["InC"]["Instances"]["InB"]) == WithoutLinkFields(expected),
                "the nested templates", entities);
        }

        // The core runtime's document patch on the same operations.
        {
            const VQ::Dom::Value domOriginal = ToDomValue(original);
            auto domPatch = VQ::Dom::Patch::CreateFromDomRepresentation(ToDomValue(patch));
            if (!domPatch.IsSuccess())
            {
                std::fprintf(stderr, "the document patch does not read: %s\n", domPatch.GetError().c_str());
                return false;
            }
            VQ::Dom::Value target;
            nlohmann::json copied;
            nlohmann::json inPlace;
            bool applied = true;
            const auto prepare = [&]()
            {
                target = VQ::Dom::Utils::DeepCopy(domOriginal);
                inPlace = original;
            };
            const auto ours = [&]()
            { applied &= domPatch.GetValue().ApplyInPlace(target, VQ::Dom::PatchApplicationStrategy::HaltOnFailure).IsSuccess(); };
            rows.push_back(VqBenchmark::TimeInTurn("document patch", double(entities), rounds, prepare,
                { ours, [&]() { copied = original.patch(patch); }, [&]() { inPlace.patch_inplace(patch); } }));
            VqBenchmark::RunOnceMore(prepare, ours);
            inPlace.patch_inplace(patch);
            same &= Report(applied && DomValueToJson(target) == expected && copied == expected && inPlace == expected, "the document patch",
                entities);
        }
        return same;
    }
} // namespace

int main()
{
    VQ::NameDictionary::Create();
    std::vector<VqBenchmark::PairedRow> rows;
    bool same = true;
    for (const std::size_t entities : { std::size_t(100), std::size_t(1000), std::size_t(10000) })
    {
        same &= MeasureSize(entities, rows);
    }
    std::vector<VqBenchmark::PairedRow> alone;
    std::vector<VqBenchmark::PairedRow> nested;
    std::vector<VqBenchmark::PairedRow> dom;
    for (const VqBenchmark::PairedRow& row : rows)
    {
        (row.m_label == "template alone" ? alone : row.m_label == "nested two deep" ? nested : dom).push_back(row);
    }
    VqBenchmark::PrintTable("Renaming every entity of a template (median ms of runs in turn)",
        { "PatchTemplate", "json::patch", "json::patch_inplace" }, alone);
    VqBenchmark::PrintTable("The same patch on a template nested two deep (median ms of runs in turn)",
        { "PatchTemplate", "patch_inplace and two copies" }, nested);
    VqBenchmark::PrintTable("The same patch as a document patch (median ms of runs in turn)",
        { "Dom::Patch", "json::patch", "json::patch_inplace" }, dom);
    VQ::NameDictionary::Destroy();
    return same ? EXIT_SUCCESS : EXIT_FAILURE;
}
