/*
 * Builds and edits the tree of specs in a layer: prims own their children and properties through
 * shared handles, while a property points back at its prim with a raw pointer. The New functions
 * check owner and name, construct the spec and then add it, returning null if a step refuses. A
 * property takes its path and layer from its owner until _Detach copies both into its Rare part,
 * which happens on removal or when the prim spec is destroyed first. Adding or removing a child
 * prim is also reported to the composition revision.
 */
#include <pxr/usd/sdf/primSpec.h>

#include <pxr/usd/sdf/compositionRevision.h>
#include <pxr/usd/sdf/layer.h>

namespace pxr
{
    namespace
    {
        std::shared_ptr<SdfLayer> HandleOf(SdfLayer* layer)
        {
            return layer ? layer->weak_from_this().lock() : nullptr;
        }
    } // namespace

    std::shared_ptr<SdfLayer> SdfPrimSpec::GetLayer() const { return HandleOf(_layer); }

    SdfPropertySpec::~SdfPropertySpec() = default;

    std::shared_ptr<SdfLayer> SdfPropertySpec::GetLayer() const
    {
        return HandleOf(_Layer());
    }

    SdfLayer* SdfPropertySpec::_Layer() const
    {
        // Gives the owner's layer while attached, the saved one once detached, otherwise null. A
        // Rare part alone does not mean detached, as time samples create one too.
        return _owner ? _owner->_layer : _rare && _rare->detached ? _rare->layer : nullptr;
    }

    const SdfPath& SdfPropertySpec::_PrimPath() const
    {
        return _owner ? _owner->_path : _rare && _rare->detached ? _rare->primPath : SdfPath::EmptyPath();
    }

    SdfPath SdfPropertySpec::GetPath() const
    {
        const SdfPath& prim = _PrimPath();
        return prim.IsEmpty() ? SdfPath() : prim.AppendProperty(_name);
    }

    bool SdfPropertySpec::IsAtPath(const SdfPath& path) const
    {
        // The path's text is the prim path's, a '.', then the name.
        const std::string& text = path.GetString();
        const std::string& prim = _PrimPath().GetString();
        const std::string& name = _name.GetString();
        // For /World/body.physics:mass the sizes are 11 + 1 + 12 = 24. The size test comes before
        // the comparisons, so text[prim.size()] is in range when it is read.
        return path.IsPropertyPath() && !prim.empty() && text.size() == prim.size() + 1 + name.size() &&
               text.compare(0, prim.size(), prim) == 0 && text[prim.size()] == '.' &&
               text.compare(prim.size() + 1, name.size(), name) == 0;
    }

    void SdfPropertySpec::_Detach()
    {
        if (_owner)
        {
            // Path and layer must be copied while _owner is still set, so it is cleared last; a
            // second call then finds no owner and changes nothing.
            Rare& rare = _RareForWriting();
            rare.detached = true;
            rare.primPath = _owner->_path;
            rare.layer = _owner->_layer;
            _owner = nullptr;
        }
    }

    SdfPrimSpecHandle SdfPrimSpec::New(const SdfPrimSpecHandle& parent, const std::string& name, SdfSpecifier specifier,
                                       const std::string& typeName)
    {
        if (!parent || !SdfPath::IsValidIdentifier(name))
        {
            return nullptr;
        }
        auto child = std::make_shared<SdfPrimSpec>(parent->_layer, parent->_path.AppendChild(TfToken(name)), specifier,
                                                   TfToken(typeName));
        return parent->_AddChild(child) ? child : nullptr;
    }

    SdfPrimSpec::~SdfPrimSpec()
    {
        // Properties held elsewhere keep the path this spec gave them.
        for (const SdfPropertySpecHandle& property : _properties.Items())
        {
            // The list's own handle counts as one, so a higher count means somebody else holds the
            // property. Its raw owner pointer would dangle after this destructor; the other
            // properties are left to die with the list.
            if (property.use_count() > 1)
            {
                property->_Detach();
            }
        }
    }

    SdfPrimSpecHandle SdfPrimSpec::GetChild(const TfToken& name) const
    {
        const std::size_t at = _children.Find(name);
        return at == _children.npos ? nullptr : _children.Items()[at];
    }

    bool SdfPrimSpec::RemoveNameChild(const TfToken& name)
    {
        if (!_children.Remove(name))
        {
            return false;
        }
        Sdf_BumpCompositionRevision();
        return true;
    }

    SdfPropertySpecHandle SdfPrimSpec::GetProperty(const TfToken& name) const
    {
        const std::size_t at = _properties.Find(name);
        return at == _properties.npos ? nullptr : _properties.Items()[at];
    }

    SdfAttributeSpecHandle SdfPrimSpec::GetAttribute(const TfToken& name) const
    {
        SdfPropertySpecHandle p = GetProperty(name);
        // The flag decides the cast, because without virtual functions a dynamic cast is not
        // possible.
        return p && p->IsAttribute() ? std::static_pointer_cast<SdfAttributeSpec>(p) : nullptr;
    }

    SdfRelationshipSpecHandle SdfPrimSpec::GetRelationship(const TfToken& name) const
    {
        SdfPropertySpecHandle p = GetProperty(name);
        return p && !p->IsAttribute() ? std::static_pointer_cast<SdfRelationshipSpec>(p) : nullptr;
    }

    bool SdfPrimSpec::RemoveProperty(const TfToken& name)
    {
        SdfPropertySpecHandle removed = _properties.Remove(name);
        if (!removed)
        {
            return false;
        }
        // Detached while this prim is alive to supply its path; a caller that still holds the
        // property can go on asking it for GetPath().
        removed->_Detach();
        return true;
    }

    bool SdfPrimSpec::_AddChild(const SdfPrimSpecHandle& child)
    {
        if (!_children.Add(child))
        {
            return false;
        }
        Sdf_NotePrimSpecAdded(_layer, child->GetPath());
        return true;
    }

    bool SdfPrimSpec::_AddProperty(const SdfPropertySpecHandle& property) { return _properties.Add(property); }

    SdfAttributeSpecHandle SdfAttributeSpec::New(const SdfPrimSpecHandle& owner, const std::string& name,
                                                 const SdfValueTypeName& typeName, SdfVariability variability, bool custom)
    {
        // The pseudo-root is refused as owner: the text writer outputs only its fields, sublayers
        // and child prims, so a property there would not be saved.
        if (!owner || owner->IsPseudoRoot() || !typeName || !SdfPath::IsValidNamespacedIdentifier(name))
        {
            return nullptr;
        }
        // The owner is passed as a raw pointer, which avoids a cycle, as the prim holds the
        // property by shared pointer.
        auto spec = std::make_shared<SdfAttributeSpec>(owner.get(), TfToken(name), typeName, variability, custom);
        return owner->_AddProperty(spec) ? spec : nullptr;
    }

    bool SdfAttributeSpec::_Accepts(const VtValue& value) const
    {
        // A value block fits every type; any other value must hold exactly the attribute's type,
        // with no conversion.
        return value.IsHolding<SdfValueBlock>() || value.GetType() == _typeName.GetType();
    }

    bool SdfAttributeSpec::SetDefaultValue(const VtValue& value)
    {
        if (!_Accepts(value))
        {
            return false;
        }
        _default = value;
        return true;
    }

    bool SdfAttributeSpec::SetTimeSample(double time, const VtValue& value)
    {
        if (!_Accepts(value))
        {
            return false;
        }
        _RareForWriting().samples[time] = value;
        return true;
    }

    const SdfPropertySpec::Rare& SdfPropertySpec::_Rare() const
    {
        // Shared by the properties without a Rare part, so that reading never allocates one.
        static const Rare none;
        return _rare ? *_rare : none;
    }

    SdfPropertySpec::Rare& SdfPropertySpec::_RareForWriting()
    {
        if (!_rare)
        {
            _rare = std::make_unique<Rare>();
        }
        return *_rare;
    }

    SdfRelationshipSpecHandle SdfRelationshipSpec::New(const SdfPrimSpecHandle& owner, const std::string& name,
                                                       bool custom, SdfVariability variability)
    {
        if (!owner || owner->IsPseudoRoot() || !SdfPath::IsValidNamespacedIdentifier(name))
        {
            return nullptr;
        }
        auto spec = std::make_shared<SdfRelationshipSpec>(owner.get(), TfToken(name), custom, variability);
        return owner->_AddProperty(spec) ? spec : nullptr;
    }
} // namespace pxr
