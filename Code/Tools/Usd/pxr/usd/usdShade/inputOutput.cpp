/*
 * Implements shading inputs and outputs as thin wrappers around one attribute, told apart by the
 * prefix of its name. Both classes share the helpers for testing the prefix, authoring a
 * connection and reading connections, so they behave alike. Connections are stored on the
 * attribute as paths; the wrapper itself keeps no other state.
 */
#include <pxr/usd/usdShade/input.h>
#include <pxr/usd/usdShade/output.h>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/usd/prim.h>

namespace pxr
{
    namespace
    {
        bool HasPrefix(const UsdAttribute& attr, const char* prefix)
        {
            const std::string base = attr.GetName().GetString();
            const std::size_t n = std::char_traits<char>::length(prefix);
            // The size must exceed the prefix: "inputs:" alone has 7 characters and is rejected,
            // while "inputs:a" passes.
            return attr.IsValid() && base.size() > n && base.compare(0, n, prefix) == 0;
        }

        bool Connect(const UsdAttribute& attr, const SdfPath& source)
        {
            // A source must name a property: </Mat/Tex.outputs:rgb> is accepted, the prim path
            // </Mat/Tex> is not. Only the form of the path is tested here, not whether the source
            // exists.
            if (!attr.IsValid() || !source.IsPropertyPath())
            {
                TfPostError("Cannot connect " + attr.GetPath().GetString() + " to <" + source.GetString() +
                            ">: not a property path");
                return false;
            }
            // A connection replaces the previous one, as shading networks expect.
            return attr.SetConnections({ source });
        }

        SdfPathVector Sources(const UsdAttribute& attr)
        {
            // Stays empty for an invalid attribute, so callers can't tell that case from an
            // unconnected one.
            SdfPathVector out;
            if (attr.IsValid())
            {
                attr.GetConnections(&out);
            }
            return out;
        }
    } // namespace

    // An attribute without the prefix is dropped and not wrapped, so the object tests false.
    UsdShadeInput::UsdShadeInput(const UsdAttribute& attr)
        : _attr(IsInput(attr) ? attr : UsdAttribute())
    {
    }

    bool UsdShadeInput::IsInput(const UsdAttribute& attr) { return HasPrefix(attr, "inputs:"); }

    UsdPrim UsdShadeInput::GetPrim() const { return _attr.GetPrim(); }

    // 7 is the length of "inputs:". Call this only on a defined input, as substr throws
    // std::out_of_range when the name is shorter.
    TfToken UsdShadeInput::GetBaseName() const { return TfToken(_attr.GetName().GetString().substr(7)); }

    bool UsdShadeInput::ConnectToSource(const UsdShadeOutput& source) const
    {
        return Connect(_attr, source.GetAttr().GetPath());
    }

    bool UsdShadeInput::ConnectToSource(const SdfPath& sourcePath) const { return Connect(_attr, sourcePath); }

    bool UsdShadeInput::HasConnectedSource() const { return !Sources(_attr).empty(); }

    SdfPathVector UsdShadeInput::GetRawConnectedSourcePaths() const { return Sources(_attr); }

    UsdShadeOutput::UsdShadeOutput(const UsdAttribute& attr)
        : _attr(IsOutput(attr) ? attr : UsdAttribute())
    {
    }

    bool UsdShadeOutput::IsOutput(const UsdAttribute& attr) { return HasPrefix(attr, "outputs:"); }

    UsdPrim UsdShadeOutput::GetPrim() const { return _attr.GetPrim(); }

    // 8 is the length of "outputs:"; the output must be defined here too.
    TfToken UsdShadeOutput::GetBaseName() const { return TfToken(_attr.GetName().GetString().substr(8)); }

    bool UsdShadeOutput::ConnectToSource(const UsdShadeOutput& source) const
    {
        return Connect(_attr, source.GetAttr().GetPath());
    }

    bool UsdShadeOutput::ConnectToSource(const SdfPath& sourcePath) const { return Connect(_attr, sourcePath); }

    bool UsdShadeOutput::HasConnectedSource() const { return !Sources(_attr).empty(); }

    SdfPathVector UsdShadeOutput::GetRawConnectedSourcePaths() const { return Sources(_attr); }
} // namespace pxr
