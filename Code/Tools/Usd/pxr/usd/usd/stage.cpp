#include <pxr/usd/usd/stage.h>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/sdf/valueTypeNames.h>

#include <filesystem>
#include <set>

namespace pxr
{
    namespace
    {
        // Resolves a sublayer or arc asset path against the layer that authors it.
        std::string AnchorPath(const SdfLayerHandle& anchor, const std::string& assetPath)
        {
            std::filesystem::path p(assetPath);
            if (p.is_absolute() || anchor->IsAnonymous())
            {
                return assetPath;
            }
            return (std::filesystem::path(anchor->GetRealPath()).parent_path() / p).lexically_normal().string();
        }
    } // namespace

    UsdStage::UsdStage(const SdfLayerHandle& rootLayer, InitialLoadSet load)
        : _rootLayer(rootLayer)
        , _loadSet(load)
    {
        _ComposeLayerStack();
    }

    void UsdStage::_ComposeLayerStack()
    {
        _layerStack.clear();
        std::set<SdfLayer*> seen;
        // Depth-first: a sublayer's own sublayers are weaker than it and
        // stronger than its next sibling.
        auto visit = [&](auto&& self, const SdfLayerHandle& layer) -> void {
            if (!seen.insert(layer.get()).second)
            {
                return; // a cycle or a repeated sublayer
            }
            _layerStack.push_back(layer);
            for (const std::string& sub : layer->GetSubLayerPaths())
            {
                SdfLayerHandle subLayer = SdfLayer::FindOrOpen(AnchorPath(layer, sub));
                if (!subLayer)
                {
                    TfPostError("Could not open sublayer '" + sub + "' of layer '" + layer->GetIdentifier() + "'");
                    continue;
                }
                self(self, subLayer);
            }
        };
        visit(visit, _rootLayer);
    }

    UsdStageRefPtr UsdStage::CreateNew(const std::string& identifier, InitialLoadSet load)
    {
        SdfLayerRefPtr layer = SdfLayer::CreateNew(identifier);
        if (!layer)
        {
            return nullptr;
        }
        return UsdStageRefPtr(new UsdStage(layer, load));
    }

    UsdStageRefPtr UsdStage::CreateInMemory(const std::string& identifier, InitialLoadSet load)
    {
        return UsdStageRefPtr(new UsdStage(SdfLayer::CreateAnonymous(identifier), load));
    }

    UsdStageRefPtr UsdStage::Open(const std::string& filePath, InitialLoadSet load)
    {
        SdfLayerRefPtr layer = SdfLayer::FindOrOpen(filePath);
        if (!layer)
        {
            return nullptr;
        }
        return UsdStageRefPtr(new UsdStage(layer, load));
    }

    UsdStageRefPtr UsdStage::Open(const SdfLayerHandle& rootLayer, InitialLoadSet load)
    {
        if (!rootLayer)
        {
            return nullptr;
        }
        return UsdStageRefPtr(new UsdStage(rootLayer, load));
    }

    std::vector<SdfPrimSpecHandle> UsdStage::_GetPrimSpecs(const SdfPath& path) const
    {
        std::vector<SdfPrimSpecHandle> specs;
        for (const SdfLayerHandle& layer : _layerStack)
        {
            if (SdfPrimSpecHandle spec = layer->GetPrimAtPath(path))
            {
                specs.push_back(spec);
            }
        }
        return specs;
    }

    std::vector<SdfPropertySpecHandle> UsdStage::_GetPropertySpecs(const SdfPath& path) const
    {
        std::vector<SdfPropertySpecHandle> specs;
        for (const SdfPrimSpecHandle& prim : _GetPrimSpecs(path.GetPrimPath()))
        {
            if (SdfPropertySpecHandle p = prim->GetProperty(path.GetNameToken()))
            {
                specs.push_back(p);
            }
        }
        return specs;
    }

    SdfPrimSpecHandle UsdStage::_GetOrCreateEditSpec(const SdfPath& path) const
    {
        if (path.IsAbsoluteRootPath())
        {
            return _rootLayer->GetPseudoRoot();
        }
        return SdfCreatePrimInLayer(_rootLayer, path);
    }

    UsdPrim UsdStage::GetPseudoRoot() const
    {
        return UsdPrim(std::const_pointer_cast<UsdStage>(shared_from_this()), SdfPath::AbsoluteRootPath());
    }

    UsdPrim UsdStage::GetPrimAtPath(const SdfPath& path) const
    {
        UsdPrim prim(std::const_pointer_cast<UsdStage>(shared_from_this()), path);
        return prim.IsValid() ? prim : UsdPrim();
    }

    UsdPrim UsdStage::DefinePrim(const SdfPath& path, const TfToken& typeName)
    {
        if (!path.IsAbsolutePath() || !path.IsPrimPath())
        {
            TfPostError("Cannot define a prim at '" + path.GetString() + "': not an absolute prim path");
            return UsdPrim();
        }
        // The prim and any ancestor that no layer defines become defs; the
        // ancestors stay typeless.
        for (const SdfPath& prefix : path.GetPrefixes())
        {
            const bool defined = UsdPrim(shared_from_this(), prefix).IsDefined();
            SdfPrimSpecHandle spec = _GetOrCreateEditSpec(prefix);
            if (!spec)
            {
                return UsdPrim();
            }
            if (!defined)
            {
                spec->SetSpecifier(SdfSpecifierDef);
            }
        }
        SdfPrimSpecHandle spec = _GetOrCreateEditSpec(path);
        if (!typeName.IsEmpty())
        {
            spec->SetTypeName(typeName.GetString());
        }
        return UsdPrim(shared_from_this(), path);
    }

    UsdPrim UsdStage::OverridePrim(const SdfPath& path)
    {
        if (!path.IsAbsolutePath() || !path.IsPrimPath() || !_GetOrCreateEditSpec(path))
        {
            return UsdPrim();
        }
        return UsdPrim(shared_from_this(), path);
    }

    bool UsdStage::RemovePrim(const SdfPath& path)
    {
        SdfPrimSpecHandle spec = _rootLayer->GetPrimAtPath(path);
        if (!spec)
        {
            return false;
        }
        SdfPrimSpecHandle parent = _rootLayer->GetPrimAtPath(path.GetParentPath());
        return parent && parent->RemoveNameChild(path.GetNameToken());
    }

    UsdPrim UsdStage::GetDefaultPrim() const
    {
        for (const SdfLayerHandle& layer : _layerStack)
        {
            const TfToken name = layer->GetDefaultPrim();
            if (!name.IsEmpty())
            {
                const SdfPath path = SdfPath::AbsoluteRootPath().AppendChild(name);
                return path.IsEmpty() ? UsdPrim() : GetPrimAtPath(path);
            }
        }
        return UsdPrim();
    }

    void UsdStage::SetDefaultPrim(const UsdPrim& prim)
    {
        _rootLayer->SetDefaultPrim(prim.GetPath().IsRootPrimPath() ? prim.GetName() : TfToken());
    }

    bool UsdStage::HasDefaultPrim() const { return !_rootLayer->GetDefaultPrim().IsEmpty(); }

    void UsdStage::ClearDefaultPrim() { _rootLayer->SetDefaultPrim(TfToken()); }

    bool UsdStage::GetMetadata(const TfToken& key, VtValue* value) const
    {
        // Stage metadata comes from the root layer only.
        if (!_rootLayer->HasField(key))
        {
            return false;
        }
        *value = _rootLayer->GetField(key);
        return true;
    }

    bool UsdStage::SetMetadata(const TfToken& key, const VtValue& value) const
    {
        _rootLayer->SetField(key, value);
        return true;
    }

    bool UsdStage::HasAuthoredMetadata(const TfToken& key) const { return _rootLayer->HasField(key); }

    UsdPrimRange UsdStage::Traverse() const { return UsdPrimRange::Stage(std::const_pointer_cast<UsdStage>(shared_from_this())); }

    UsdPrimRange UsdStage::TraverseAll() const { return UsdPrimRange::AllPrims(GetPseudoRoot()); }

    bool UsdStage::Save() const
    {
        bool ok = true;
        for (const SdfLayerHandle& layer : _layerStack)
        {
            // Sublayers opened from files are saved with the root; anonymous ones cannot be.
            if (!layer->IsAnonymous())
            {
                ok = layer->Save() && ok;
            }
        }
        return ok;
    }

    namespace
    {
        void FlattenPrim(const UsdPrim& prim, const SdfPrimSpecHandle& parentSpec);

        void FlattenProperties(const UsdPrim& prim, const SdfPrimSpecHandle& spec)
        {
            for (const UsdAttribute& attr : prim.GetAttributes())
            {
                SdfAttributeSpecHandle out =
                    SdfAttributeSpec::New(spec, attr.GetName().GetString(), attr.GetTypeName(), attr.GetVariability(),
                                          attr.IsCustom());
                if (!out)
                {
                    continue;
                }
                std::vector<SdfPropertySpecHandle> specs = prim.GetStage()->_GetPropertySpecs(attr.GetPath());
                // Metadata: strongest opinion per field.
                for (auto it = specs.rbegin(); it != specs.rend(); ++it)
                {
                    for (const auto& [key, value] : (*it)->GetFields())
                    {
                        out->SetField(key, value);
                    }
                }
                for (const SdfPropertySpecHandle& s : specs)
                {
                    const auto& a = static_cast<const SdfAttributeSpec&>(*s);
                    if (!a.IsAttribute())
                    {
                        continue;
                    }
                    if (!out->HasDefaultValue() && a.HasDefaultValue())
                    {
                        out->SetDefaultValue(a.GetDefaultValue());
                    }
                    if (out->GetTimeSampleMap().empty())
                    {
                        for (const auto& [t, v] : a.GetTimeSampleMap())
                        {
                            out->SetTimeSample(t, v);
                        }
                    }
                }
                SdfPathVector sources;
                if (attr.GetConnections(&sources) && !sources.empty())
                {
                    out->GetConnectionPathList().SetExplicitItems(sources);
                }
            }
            for (const UsdRelationship& rel : prim.GetRelationships())
            {
                SdfRelationshipSpecHandle out = SdfRelationshipSpec::New(spec, rel.GetName().GetString(), rel.IsCustom());
                if (!out)
                {
                    continue;
                }
                std::vector<SdfPropertySpecHandle> specs = prim.GetStage()->_GetPropertySpecs(rel.GetPath());
                for (auto it = specs.rbegin(); it != specs.rend(); ++it)
                {
                    for (const auto& [key, value] : (*it)->GetFields())
                    {
                        out->SetField(key, value);
                    }
                    out->SetVariability((*it)->GetVariability());
                }
                SdfPathVector targets;
                if (rel.HasAuthoredTargets() && rel.GetTargets(&targets))
                {
                    out->GetTargetPathList().SetExplicitItems(targets);
                }
            }
        }

        void FlattenPrim(const UsdPrim& prim, const SdfPrimSpecHandle& parentSpec)
        {
            SdfPrimSpecHandle spec =
                SdfPrimSpec::New(parentSpec, prim.GetName().GetString(), prim.GetSpecifier(), prim.GetTypeName().GetString());
            if (!spec)
            {
                return;
            }
            const std::vector<SdfPrimSpecHandle> stack = prim.GetPrimStack();
            for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            {
                for (const auto& [key, value] : (*it)->GetFields())
                {
                    spec->SetField(key, value);
                }
            }
            // The flattened layer holds the composed arcs' results, not the arcs.
            spec->ClearField(TfToken("references"));
            spec->ClearField(TfToken("payload"));
            spec->ClearField(TfToken("inherits"));
            spec->ClearField(TfToken("specializes"));
            const TfTokenVector schemas = prim.GetAppliedSchemas();
            spec->SetField(TfToken("apiSchemas"),
                           schemas.empty() ? VtValue() : VtValue(SdfTokenListOp::Create(schemas)));
            FlattenProperties(prim, spec);
            for (const UsdPrim& child : prim.GetAllChildren())
            {
                FlattenPrim(child, spec);
            }
        }
    } // namespace

    SdfLayerRefPtr UsdStage::Flatten(bool addSourceFileComment) const
    {
        SdfLayerRefPtr out = SdfLayer::CreateAnonymous("flattened.usda");
        SdfPrimSpecHandle root = out->GetPseudoRoot();
        for (const auto& [key, value] : _rootLayer->GetPseudoRoot()->GetFields())
        {
            root->SetField(key, value);
        }
        if (addSourceFileComment)
        {
            const std::string doc = _rootLayer->GetDocumentation();
            const std::string note = "Generated from Composed Stage of root layer " + _rootLayer->GetIdentifier();
            out->SetDocumentation(doc.empty() ? note : doc + "\n" + note);
        }
        for (const UsdPrim& child : GetPseudoRoot().GetAllChildren())
        {
            FlattenPrim(child, root);
        }
        return out;
    }

    bool UsdStage::Export(const std::string& filename, bool addSourceFileComment) const
    {
        return Flatten(addSourceFileComment)->Export(filename);
    }

    bool UsdStage::ExportToString(std::string* result, bool addSourceFileComment) const
    {
        return Flatten(addSourceFileComment)->ExportToString(result);
    }
} // namespace pxr
